// Small helpers shared by every RTF element: text escaping, twips
// conversion and number formatting. All of them append to a caller's buffer
// so that a page renders into one growing string, handed out as it goes.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/vlBase.h"

namespace vl::rtf {

// RTF line end: the two bytes 13 10.
inline constexpr std::string_view CRLF = "\r\n";

// Appends Text as 7-bit RTF: printable ASCII as itself with \ { } escaped,
// a tab as \tab, U+2028 (line separator) as \line, every other character
// as \uN\'3f with N the signed 16-bit value of its code unit (a surrogate pair
// as two). Codes that stand for no character (controls, lone surrogates,
// U+FFFE, U+FFFF) are left out.
void AppendEncodedText(AnsiString& out, std::u16string_view text);
AnsiString EncodeText(std::u16string_view text);

// Appends Rtf (element text) for a shape's text: every \uN\'3f becomes
// \uc0\uN followed by a blank, without a substitute character. AbiWord
// reads shape text on its own and crashes on a substitute character there,
// or loses the rest of the document over a group that holds a \u word.
void AppendShapeText(AnsiString& out, std::string_view rtf);

// Opens a HYPERLINK field and its result group ("{\field{\*\fldinst
// {HYPERLINK ...}}{\fldrslt{"), closed by "}}}" after the linked runs. An
// internal link names a bookmark (\l). Quotes, backslashes, controls and
// characters beyond ASCII in the target are percent-encoded (UTF-8).
void AppendHyperlinkStart(AnsiString& out, std::u16string_view target, bool internal);

// Appends 8-bit text (font and style names) with \ { } escaped, bytes
// above 127 as \'hh and control bytes left out.
void AppendEscapedAnsi(AnsiString& out, std::string_view text);

// Nearest integer, ties to even; non-finite values give 0 and values beyond
// the 32-bit range are clamped, so malformed sizes cannot produce
// unreadable control words.
int64_t RoundHalfEven(double value);

// round(pixels × twipsPerPixel), ties to even.
inline int64_t Twips(double pixels, double twipsPerPixel) {
  return RoundHalfEven(pixels * twipsPerPixel);
}

void AppendInt(AnsiString& out, int64_t value);

// Appends a control word and its decimal parameter: "\paperw" 12240.
inline void AppendWord(AnsiString& out, std::string_view word, int64_t value) {
  out.append(word);
  AppendInt(out, value);
}

// Appends a control word followed by a length in twips.
inline void AppendTwips(AnsiString& out, std::string_view word, double pixels,
                        double twipsPerPixel) {
  AppendWord(out, word, Twips(pixels, twipsPerPixel));
}

}  // namespace vl::rtf
