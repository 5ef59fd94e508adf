// The one place that knows the reader's character formatting while runs are
// written: a run writes only the words that change what the reader already
// holds.
#pragma once

#include <cstdint>

#include "platform/vlBase.h"

// The character formatting a run asks for.
struct TvlRTFCharFormat {
  int Font = 0;         // RTF font number
  int Color = 0;        // RTF colour number
  int64_t HalfPoints = 24;  // size in half points
  uint8_t Style = 0;    // bold 1, italic 2, underline 4, strike-out 8 (vlfs*)
  int Scale = 100;      // character width, percent
  int64_t Expand = 0;   // letter spacing, twips
};

// The reader's character formatting at the point being written, as far as
// the writer knows it: each property is known (and then holds a value) or
// unknown. RTF keeps character formatting per group and neither \pard nor
// \sectd touches it; \plain resets it. So the owner of a group copies the
// state before its "{" and assigns the copy back after its "}".
class TvlRTFCharState {
public:
  // Nothing known: every property is written.
  TvlRTFCharState() = default;

  // At the start of a paragraph's runs: the switches (bold, italic,
  // underline, strike-out, width scale, letter spacing) hold RTF's
  // defaults, since nothing outside a paragraph's own group sets them;
  // font, size and colour are unknown, since the paragraph's container (a
  // table's "{\fs2", a header, a text box) may set or reset them.
  static TvlRTFCharState ParagraphStart();

  // Forgets everything, e.g. after a word that may have set the formatting
  // in ways not tracked here (a style keyword).
  void Forget() { Known = 0; }

  // Appends the words that bring the reader from this state to Want, each
  // only when its property is unknown or differs, followed by one blank
  // when any was written; the state then holds Want.
  void MoveTo(AnsiString& Text, const TvlRTFCharFormat& Want);

  // Whether the reader is known to hold Want already (MoveTo writes nothing).
  bool Holds(const TvlRTFCharFormat& Want) const;

private:
  enum : uint16_t {
    kFont = 1 << 0,
    kColor = 1 << 1,
    kSize = 1 << 2,
    kBold = 1 << 3,
    kItalic = 1 << 4,
    kUnderline = 1 << 5,
    kStrike = 1 << 6,
    kScale = 1 << 7,
    kExpand = 1 << 8,
    kAll = (1 << 9) - 1,
  };
  uint16_t Known = 0;
  TvlRTFCharFormat Value;
};
