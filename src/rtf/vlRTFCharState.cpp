/*
 * Tracks which character properties the RTF reader is known to hold, so runs emit only the control
 * words that change something. A state starts unknown or from ParagraphStart; MoveTo appends the
 * needed words and then knows everything; Holds tells whether MoveTo would write nothing.
 */
#include "rtf/vlRTFCharState.h"

#include "rtf/vlRTFHeader.h"
#include "rtf/vlRTFUtils.h"

using namespace vl::rtf;

TvlRTFCharState TvlRTFCharState::ParagraphStart() {
  TvlRTFCharState s;
  s.Known = kBold | kItalic | kUnderline | kStrike | kScale | kExpand;
  s.Value.Style = 0;
  s.Value.Scale = 100;
  s.Value.Expand = 0;
  return s;
}

bool TvlRTFCharState::Holds(const TvlRTFCharFormat& Want) const {
  // Every one of the nine properties must be known; matching values with any bit unknown still
  // count as not held.
  if (Known != kAll) return false;
  const TvlRTFCharFormat& v = Value;
  return v.Font == Want.Font && v.Color == Want.Color && v.HalfPoints == Want.HalfPoints &&
         v.Style == Want.Style && v.Scale == Want.Scale && v.Expand == Want.Expand;
}

void TvlRTFCharState::MoveTo(AnsiString& Text, const TvlRTFCharFormat& Want) {
  const size_t start = Text.size();
  TvlRTFCharFormat& v = Value;
  // A property is written when its Known bit is clear, whatever the stored value.
  auto differs = [this](uint16_t Bit, bool Same) { return !(Known & Bit) || !Same; };
  if (differs(kFont, v.Font == Want.Font)) AppendWord(Text, "\\f", Want.Font);
  if (differs(kColor, v.Color == Want.Color)) AppendWord(Text, "\\cf", Want.Color);
  if (differs(kSize, v.HalfPoints == Want.HalfPoints)) AppendWord(Text, "\\fs", Want.HalfPoints);
  // A switch is compared by its own bit of the style.
  auto sameBit = [&](uint8_t Bit) { return (v.Style & Bit) == (Want.Style & Bit); };
  if (differs(kBold, sameBit(vlfsBold))) Text.append((Want.Style & vlfsBold) ? "\\b" : "\\b0");
  if (differs(kItalic, sameBit(vlfsItalic))) Text.append((Want.Style & vlfsItalic) ? "\\i" : "\\i0");
  if (differs(kUnderline, sameBit(vlfsUnderline))) Text.append((Want.Style & vlfsUnderline) ? "\\ul" : "\\ulnone");
  if (differs(kStrike, sameBit(vlfsStrikeOut))) Text.append((Want.Style & vlfsStrikeOut) ? "\\strike" : "\\strike0");
  if (differs(kScale, v.Scale == Want.Scale)) AppendWord(Text, "\\charscalex", Want.Scale);
  if (differs(kExpand, v.Expand == Want.Expand)) AppendWord(Text, "\\expndtw", Want.Expand);
  // The trailing blank ends the last control word, so the run's text that follows is not read as
  // part of it.
  if (Text.size() != start) Text.push_back(' ');
  v = Want;
  Known = kAll;
}
