// Right-to-left text. A page hands its glyphs over where they stand: a line
// of Arabic or Hebrew arrives in visual order, left to right, as it is
// drawn. A reader of the RTF lays text out from its logical order (the
// order it is read and typed in) with the Unicode bidirectional algorithm,
// so such a line is written in logical order: its right-to-left stretches
// read from right to left, while numbers and Latin words inside them keep
// their left-to-right order. The reordering here is the inverse of the
// algorithm's for the cases real text has: it resolves the levels a reader
// would give the visual sequence (0 left to right, 1 right to left, 2 left
// to right inside right-to-left text) and reverses by them, which is its own
// inverse, so the reader shows the logical text as the page showed it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/vlBase.h"

namespace vlfmt {

// The classes of the bidirectional algorithm that the reordering tells
// apart: strong left to right, strong right to left (Hebrew's R and
// Arabic's AL alike), digits (European and Arabic-Indic), combining marks,
// and everything else (blanks, punctuation, symbols).
enum class TvlBidiClass : uint8_t { Ltr, Rtl, Digit, Mark, Neutral };

// The class of a code point (a surrogate pair read as one).
TvlBidiClass BidiClassOf(char32_t C);
// A strong right-to-left code unit: Hebrew, Arabic, Syriac, Thaana, NKo,
// Samaritan, Mandaic and their presentation forms (BMP only: a quick test
// for text that needs the reordering).
bool IsRtlChar(WideChar C);
bool HasRtl(const WideString& Text);

// Text in a script whose letters join (Arabic, Syriac, NKo, Mandaic): a
// reader shapes it, so its width is not the sum of its letters' widths as
// they are measured one by one.
bool HasJoiningScript(const WideString& Text);
// Logical Arabic text with each letter in the form it takes beside its
// neighbours (isolated, final, initial, medial presentation forms), for
// measuring it as a reader sets it. Letters without such forms stay.
WideString ArabicForms(const WideString& Logical);

// Strong characters of a text, for the direction of a paragraph.
struct TvlStrongCount {
  size_t Rtl = 0, Ltr = 0;
  void Add(const WideString& Text);
  // Right to left when most strong characters are.
  bool RightToLeft() const { return Rtl > Ltr; }
};

// The reordering of one visual line (or one stretch between tabs).
struct TvlBidiOrder {
  // Logical[k]: the index into the visual text of the k-th code unit in
  // logical order. A surrogate pair keeps its two units in order.
  std::vector<size_t> Logical;
  // Level of each code unit of the visual text: even left to right, odd
  // right to left.
  std::vector<uint8_t> Levels;
};

// Visual (left to right on the page) to logical order, for a paragraph
// that runs right to left (RtlBase) or left to right.
TvlBidiOrder VisualToLogical(const WideString& Visual, bool RtlBase);
// The character a reader shows in place of C in right-to-left text
// (paired brackets and the like turned over); C when it has none.
WideChar MirroredChar(WideChar C);
// The logical text of a visual line, mirrored where it runs right to left.
WideString LogicalText(const WideString& Visual, bool RtlBase);

// Arabic presentation forms (U+FB50-U+FDFF, U+FE70-U+FEFC: letters in
// their joined shapes, ligatures) as the letters they show, which the
// reader shapes again: the text can then be searched and edited. Other
// text is left as it is. Done on logical text: a ligature's letters come
// out in reading order.
WideString UnshapeArabic(const WideString& Text);

}  // namespace vlfmt
