/*
 * Runs the real converter in this process and reads its RTF as a reader would. ConvertPdf feeds
 * one converter the password and a warning collector, and turns a thrown exception into its
 * message; ConvertBytes writes the bytes to a temporary file and converts that. FindRtfText
 * matches a phrase one character at a time, calling SkipMarkup between characters, while InGroup
 * counts braces from an opening back to a position.
 */
#include "e2e/ConvertSupport.h"

#include <cctype>
#include <exception>
#include <fstream>

#include <gtest/gtest.h>

#include "entry/vlPDFConverter.h"
#include "support/OfficeText.h"

namespace vltest {

std::string ConvertPdf(const std::string& pdf, const std::string& rtf, const std::string& range,
                       const std::string& password, std::vector<std::string>* warnings) {
  try {
    TvlPDFConverter converter;
    converter.SetInputFileName(pdf);
    converter.SetOutputFileName(rtf);
    converter.OutputSettings().PageRange = range;
    if (!password.empty())
      converter.SetOnNeedPassword([password](TObject*, AnsiString& p) { p = password; });
    if (warnings)
      converter.SetOnWarning([warnings](TObject*, TvlWarningEventArgs& w) {
        warnings->push_back(std::string(TvlWarningEventArgs::KindText(w.Kind)) + ", page " +
                            std::to_string(w.PageNumber) + ": " + w.Detail);
      });
    converter.Convert();
    return "";
  } catch (const std::exception& e) {
    const std::string message = e.what();
    // "" means success, so an exception with an empty message still needs a non-empty text.
    return message.empty() ? "conversion failed" : message;
  }
}

namespace {

// Index after the markup at I (a control word with its delimiting blank, a
// brace, a line end), or I when text starts there.
size_t SkipMarkup(const std::string& Rtf, size_t I) {
  while (I < Rtf.size()) {
    const char c = Rtf[I];
    if (c == '{' || c == '}' || c == '\r' || c == '\n') {
      ++I;
    } else if (c == '\\' && I + 1 < Rtf.size() && std::isalpha(static_cast<unsigned char>(Rtf[I + 1]))) {
      I += 2;
      while (I < Rtf.size() && std::isalpha(static_cast<unsigned char>(Rtf[I]))) ++I;
      // An optional minus, the digits, then one delimiting blank: "\fs-24 Hi" stops at the "H".
      if (I < Rtf.size() && Rtf[I] == '-') ++I;
      while (I < Rtf.size() && std::isdigit(static_cast<unsigned char>(Rtf[I]))) ++I;
      if (I < Rtf.size() && Rtf[I] == ' ') ++I;
    } else {
      break;
    }
  }
  return I;
}

}  // namespace

size_t FindRtfText(const std::string& Rtf, const std::string& Phrase, size_t From) {
  for (size_t start = From; start < Rtf.size(); ++start) {
    size_t i = start, k = 0;
    while (k < Phrase.size() && i < Rtf.size() && Rtf[i] == Phrase[k]) {
      ++k;
      ++i;
      // Markup is skipped only between characters, so a match never starts or ends on markup.
      if (k < Phrase.size()) i = SkipMarkup(Rtf, i);
    }
    if (k == Phrase.size()) return start;
  }
  return std::string::npos;
}

bool InGroup(const std::string& Rtf, size_t Pos, const std::string& Opening) {
  const size_t start = Rtf.rfind(Opening, Pos);
  if (start == std::string::npos) return false;
  int depth = 0;
  for (size_t i = start; i < Pos; ++i) {
    // The escaped character is passed over, so "\{" or "\}" does not change the depth.
    if (Rtf[i] == '\\') ++i;
    else if (Rtf[i] == '{') ++depth;
    else if (Rtf[i] == '}') --depth;
  }
  // For "{\header A}B" with Pos at "B", the depth goes 1 then 0, so false.
  return depth > 0;
}

std::string ConvertBytes(const std::string& Pdf) {
  TempDir dir;
  const std::string pdf = dir.File("in.pdf"), out = dir.File("out.rtf");
  std::ofstream(pdf, std::ios::binary) << Pdf;
  const std::string failure = ConvertPdf(pdf, out, "", "");
  EXPECT_EQ(failure, "");
  return failure.empty() ? ReadWholeFile(out) : std::string();
}

}  // namespace vltest
