// One conversion with the real converter, in this process.
#pragma once

#include <string>
#include <vector>

namespace vltest {

// Converts pdf into rtf for the page range; a non-empty password answers the
// converter's password request. Returns "" on success, else the failure's
// message.
// Warnings, when given, receives "kind, page N: detail" for each warning.
std::string ConvertPdf(const std::string& pdf, const std::string& rtf, const std::string& range,
                       const std::string& password, std::vector<std::string>* warnings = nullptr);

// The RTF of the PDF file Pdf converted whole; "" (with a test failure)
// when the conversion fails.
std::string ConvertBytes(const std::string& Pdf);

// Where Phrase starts in Rtf as a reader sees its text: control words,
// group braces and the line ends of the file between its characters are
// passed over (a run may be cut where its formatting changes). npos when
// absent.
size_t FindRtfText(const std::string& Rtf, const std::string& Phrase, size_t From = 0);
// Whether Pos lies inside the last group before it that opens with Opening
// ("{\\header", "{\\shptxt").
bool InGroup(const std::string& Rtf, size_t Pos, const std::string& Opening);

}  // namespace vltest
