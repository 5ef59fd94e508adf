// The text operators of the content interpreter: text state (BT, Tm, Td,
// spacing, rise ...) and text showing (Tj, TJ, ', "), which turns a string's
// codes into glyphs through the font and hands each to the device.
#include <algorithm>
#include <cmath>

#include "pdf/content/PDContentStream.h"
#include "pdf/content/PDExportDevice.h"
#include "pdf/core/PDSyntax.h"
#include "pdf/fonts/PDFont.h"

// ---- text state

void TvlPDContentStream::Op_BT(const TvlOperand*, int) {
  // BT resets the text matrix to identity and the line start to the origin. TextDirty makes the
  // next show operator send the font to the device before any glyph.
  State->TextMatrix = TvlPDMatrix();
  State->TextMoveTo(0, 0);
  FDevice->UpdateTextMatrix(*State);
  FDevice->UpdateTextPosition(*State);
  TextDirty = true;
}
// ET only tells the device. The text matrix and pen stay as they are until the next BT or Tm.
void TvlPDContentStream::Op_ET(const TvlOperand*, int) { FDevice->EndTextObject(*State); }
void TvlPDContentStream::Op_Tm(const TvlOperand* O, int) {
  // Tm replaces the text matrix outright rather than concatenating with it, and restarts the line
  // at the origin of the new matrix.
  State->TextMatrix.Set(O[0].Num, O[1].Num, O[2].Num, O[3].Num, O[4].Num, O[5].Num);
  State->TextMoveTo(0, 0);
  FDevice->UpdateTextMatrix(*State);
  FDevice->UpdateTextPosition(*State);
  TextDirty = true;
}
void TvlPDContentStream::Op_Td(const TvlOperand* O, int) {
  // Td offsets from the start of the current line, not from the pen. With the line at (10,700) and
  // the pen at (80,700), 0 -12 Td moves to (10,688).
  State->TextMoveTo(State->LineX + O[0].Num, State->LineY + O[1].Num);
  FDevice->UpdateTextPosition(*State);
}
void TvlPDContentStream::Op_TD(const TvlOperand* O, int) {
  // TD stores the negated ty as leading, so 0 -14 TD gives leading 14, which later T*, ' and "
  // reuse.
  State->SetLeading(-O[1].Num);
  Op_Td(O, 2);
}
// Only the state moves here; each caller sends UpdateTextPosition itself.
void TvlPDContentStream::NextLine() { State->TextMoveTo(State->LineX, State->LineY - State->Leading); }
void TvlPDContentStream::Op_TStar(const TvlOperand*, int) {
  NextLine();
  FDevice->UpdateTextPosition(*State);
}
void TvlPDContentStream::Op_Tc(const TvlOperand* O, int) {
  State->SetCharSpacing(O[0].Num);
  FDevice->UpdateCharSpacing(*State);
}
void TvlPDContentStream::Op_Tw(const TvlOperand* O, int) {
  State->SetWordSpacing(O[0].Num);
  FDevice->UpdateWordSpacing(*State);
}
void TvlPDContentStream::Op_Tz(const TvlOperand* O, int) {
  // The operand is a percentage: 50 becomes 0.5, which then scales every horizontal advance and TJ
  // shift.
  State->SetHorizontalScale(O[0].Num / 100);
  FDevice->UpdateHorizontalScale(*State);
  TextDirty = true;
}
// The device is not told of the leading; it only sees the positions that T*, ' and " produce from
// it.
void TvlPDContentStream::Op_TL(const TvlOperand* O, int) { State->SetLeading(O[0].Num); }
void TvlPDContentStream::Op_Tr(const TvlOperand* O, int) {
  State->SetRenderMode(O[0].Int);
  FDevice->UpdateRenderMode(*State);
}
void TvlPDContentStream::Op_Ts(const TvlOperand* O, int) {
  State->SetRise(O[0].Num);
  FDevice->UpdateTextRise(*State);
}

// ---- text showing

void TvlPDContentStream::BeginShow() {
  // The font goes to the device once per change that set TextDirty (BT, Tm, Tz), not once per
  // show.
  if (TextDirty) {
    FDevice->UpdateFont(*State);
    TextDirty = false;
  }
}

void TvlPDContentStream::ShowOneString(const TvlOperand& S) {
  FDevice->BeginTextShow(*State);
  ShowText(S);
  FDevice->EndTextShow(*State);
}

void TvlPDContentStream::Op_Tj(const TvlOperand* O, int) {
  // ShowText and ShowCodes use the font without checking it, so each show operator returns here
  // when no font is set, leaving the pen unmoved.
  if (!State->Font) return;
  BeginShow();
  ShowOneString(O[0]);
}

void TvlPDContentStream::OpQuote(const TvlOperand* O, int) {
  if (!State->Font) return;
  BeginShow();
  NextLine();
  FDevice->UpdateTextPosition(*State);
  ShowOneString(O[0]);
}

void TvlPDContentStream::OpDoubleQuote(const TvlOperand* O, int) {
  if (!State->Font) return;
  BeginShow();
  // " sets word spacing, then character spacing, and then behaves as ' with its third operand.
  State->SetWordSpacing(O[0].Num);
  State->SetCharSpacing(O[1].Num);
  NextLine();
  FDevice->UpdateWordSpacing(*State);
  FDevice->UpdateCharSpacing(*State);
  FDevice->UpdateTextPosition(*State);
  ShowOneString(O[2]);
}

void TvlPDContentStream::Op_TJ(const TvlOperand* O, int) {
  if (!State->Font) return;
  BeginShow();
  FDevice->BeginTextShow(*State);
  // The whole array is one text show for the device. Numbers shift the pen, strings are shown, and
  // any other kind of element is skipped.
  const TvlOperand* e = Lexer.Elements(O[0]);
  for (uint32_t i = 0; i < O[0].Length; ++i) {
    if (e[i].IsNumber()) {
      // The adjustment moves along the writing direction: down in vertical
      // writing, where horizontal scaling does not apply.
      if (State->Font->GetWritingMode() == 1)
        State->TextShift(0, -e[i].Num * 0.001 * std::fabs(State->FontSize));
      else
        State->TextShift(-e[i].Num * 0.001 * std::fabs(State->FontSize) * State->HorizontalScale, 0);
      // The device also gets the raw adjustment in thousandths. For example, -250 at size 12 and
      // scale 1 has moved the pen right by 3.
      FDevice->ShiftText(*State, e[i].Num);
    } else if (e[i].Kind == TvlOperandKind::String) {
      ShowText(e[i]);
    }
  }
  FDevice->EndTextShow(*State);
}

namespace {
// A non-digit counts as 0.
unsigned Hex(char C) { return static_cast<unsigned>(std::max(vl::HexDigitValue(C), 0)); }
}  // namespace

void TvlPDContentStream::ShowText(const TvlOperand& S) {
  const std::string_view t = Text(S);
  // A literal string gives one code per byte.
  if (!S.Hex) {
    FCodes.assign(t.size(), 0);
    for (size_t i = 0; i < t.size(); ++i) FCodes[i] = static_cast<uint8_t>(t[i]);
    ShowCodes(t);
    return;
  }
  // An odd digit count gets its last digit in a high nibble with a zero low nibble, so "414" packs
  // to the bytes 0x41 and 0x40.
  if (State->Font->ReadsBytes()) {
    // The font finds where its codes end.
    std::string bytes((t.size() + 1) / 2, '\0');
    FCodes.assign(bytes.size(), 0);
    for (size_t i = 0; i < t.size(); ++i) {
      // Even positions fill the high nibble and odd positions the low one.
      const unsigned shift = i % 2 ? 0 : 4;
      bytes[i / 2] = static_cast<char>(static_cast<unsigned char>(bytes[i / 2]) | Hex(t[i]) << shift);
    }
    for (size_t i = 0; i < bytes.size(); ++i) FCodes[i] = static_cast<uint8_t>(bytes[i]);
    ShowCodes(bytes);
    return;
  }
  // Each code of a hexadecimal string is shown as a string of its own.
  const bool cid = State->Font->IsCIDFont();
  // For a CID font, "0041002" gives the codes 0x0041 and 0x0020 (padded). CID codes go to
  // ShowCodes as two big-endian bytes; other codes go as their single low byte.
  const size_t group = cid ? 4 : 2;
  for (size_t i = 0; i < t.size(); i += group) {
    // A short last group is padded with 0 digits.
    unsigned code = 0;
    for (size_t k = 0; k < group; ++k) code = code << 4 | (i + k < t.size() ? Hex(t[i + k]) : 0);
    char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    FCodes.assign(1, static_cast<WideChar>(code));
    ShowCodes(cid ? std::string_view(bytes, 2) : std::string_view(bytes + 1, 1));
  }
}

void TvlPDContentStream::ShowCodes(std::string_view Bytes) {
  TvlPDExportDevice& dev = *FDevice;
  TvlPDState& st = *State;
  TvlPDFont* font = st.Font;
  // BeginString and EndString are sent to glyph devices even when a Type 3 string is skipped.
  if (dev.DrawsGlyphs) dev.BeginString(st, Bytes);
  if (!(font->FontKind() == fkType3 && dev.SkipsType3Text)) {
    if (dev.DrawsGlyphs) {
      const int len = static_cast<int>(FCodes.size());
      const bool vertical = font->GetWritingMode() == 1;
      // p is a 1-based index into FCodes, and DecodeChar reports in codeLength how many elements
      // the code took.
      int p = 1;
      while (p <= len) {
        int codeLength = 1;
        uint16_t unicode = 0;
        std::string_view glyphName;
        double width = 0, r1 = 0, r2 = 0, r3 = 0;
        font->DecodeChar(FCodes, p, codeLength, unicode, glyphName, width, r1, r2, r3);
        st.GlyphWidth = width * st.FontSize;
        // The code itself: an element of its own, or the bytes it took.
        st.GlyphCode = 0;
        // With one element, the element itself is the code, so it may exceed a byte. Otherwise the
        // bytes are combined big-endian: 0x12 and 0x34 give 0x1234.
        const int used = std::clamp(codeLength, 1, len - p + 1);
        for (int k = 0; k < used; ++k)
          st.GlyphCode = used == 1 ? FCodes[p - 1] : (st.GlyphCode << 8) | (FCodes[p - 1 + k] & 0xFF);
        // Word spacing follows the decoded Unicode value, not the code byte.
        const double spacing = st.CharSpacing + (unicode == 32 ? st.WordSpacing : 0);
        if (vertical) {
          // The glyph hangs from the pen by its position vector; the pen
          // moves down.
          const double dy = r1 * st.FontSize + spacing;
          dev.DrawGlyph(st, unicode, st.CurX - r2 * st.FontSize * st.HorizontalScale, st.CurY - r3 * st.FontSize,
                        0, dy, glyphName);
          st.Advance(0, dy);
        } else {
          // For example, width 0.5, size 10, char spacing 1 and scale 0.5 give dx = (5 + 1) × 0.5
          // = 3.
          const double dx = (st.GlyphWidth + spacing) * st.HorizontalScale;
          dev.DrawGlyph(st, unicode, st.CurX, st.CurY, dx, 0, glyphName);
          st.Advance(dx, 0);
        }
        p += std::max(codeLength, 1);  // a code always consumes something
      }
    } else {
      // Devices that do not draw glyphs get the whole string at the pen, which is not advanced
      // here.
      dev.DrawString(st, Bytes, st.CurX, st.CurY);
    }
  }
  if (dev.DrawsGlyphs) dev.EndString(st);
}
