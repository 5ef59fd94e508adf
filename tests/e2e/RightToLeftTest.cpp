// Arabic text end to end: a page draws its glyphs left to right, as they
// are seen; the RTF holds the text in the order it is read, in paragraphs
// and runs marked right to left, so a reader shapes and shows it as the
// page did.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>

#include "e2e/ConvertSupport.h"
#include "platform/vlBase.h"
#include "support/OfficeText.h"
#include "support/PdfBuilder.h"

namespace {

// A font whose codes a-h name glyphs of their own (g97...), which its
// ToUnicode map gives as Arabic letters, and plain Helvetica for digits and
// Latin words.
std::string Fonts() {
  std::string widths;
  for (int c = 32; c <= 104; ++c) widths += c == 32 ? "250 " : c == 40 || c == 41 ? "333 " : "500 ";
  return "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 104"
         " /Widths [" +
         widths +
         "] /Encoding << /Differences [97 /g97 /g98 /g99 /g100 /g101 /g102 /g103 /g104] >>"
         " /ToUnicode 5 0 R >> /F2 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica"
         " /Encoding /WinAnsiEncoding >> >> >>";
}

const char* const kToUnicode =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
    "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
    "1 begincodespacerange <00> <FF> endcodespacerange\n"
    "11 beginbfchar\n"
    "<20> <0020> <28> <0028> <29> <0029>\n"
    "<61> <0643> <62> <062A> <63> <0627> <64> <0628>\n"  // a k, b t, c alif, d b
    "<65> <0635> <66> <0641> <67> <062D> <68> <0629>\n"  // e s, f f, g h, h ta marbuta
    "endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end";

// The Arabic words of the page in logical order: kitab (book), safha (page).
const std::u16string kKitab = u"\u0643\u062A\u0627\u0628";
const std::u16string kSafha = u"\u0635\u0641\u062D\u0629";

std::string Convert(const std::string& Content, vltest::TempDir& Dir) {
  vltest::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3, std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources ") + Fonts() +
                     " /Contents 4 0 R >>")
      .Stream(4, "", Content)
      .Stream(5, "", kToUnicode)
      .Trailer("/Root 1 0 R");
  const std::string in = Dir.File("in.pdf"), out = Dir.File("out.rtf");
  std::ofstream(in, std::ios::binary) << b.Build();
  EXPECT_EQ(vltest::ConvertPdf(in, out, "", ""), "");
  return vltest::ReadWholeFile(out);
}

// The text of the RTF's body as a reader takes it: \uN as its character,
// paragraph marks as line ends, control words and destinations left out.
std::u16string BodyText(const std::string& Rtf) {
  std::u16string out;
  size_t i = Rtf.find("\\pard");
  int skipDepth = 0, depth = 0;
  while (i != std::string::npos && i < Rtf.size()) {
    const char c = Rtf[i];
    if (c == '{') {
      ++depth;
      if (Rtf.compare(i + 1, 2, "\\*") == 0 && skipDepth == 0) skipDepth = depth;
      ++i;
    } else if (c == '}') {
      if (skipDepth == depth) skipDepth = 0;
      --depth;
      ++i;
    } else if (c == '\\' && i + 1 < Rtf.size() && std::isalpha(static_cast<unsigned char>(Rtf[i + 1]))) {
      size_t j = i + 1;
      while (j < Rtf.size() && std::isalpha(static_cast<unsigned char>(Rtf[j]))) ++j;
      const std::string word = Rtf.substr(i + 1, j - i - 1);
      size_t k = j;
      if (k < Rtf.size() && Rtf[k] == '-') ++k;
      while (k < Rtf.size() && std::isdigit(static_cast<unsigned char>(Rtf[k]))) ++k;
      const std::string number = Rtf.substr(j, k - j);
      if (k < Rtf.size() && Rtf[k] == ' ') ++k;
      if (skipDepth == 0) {
        if (word == "u") {
          out.push_back(static_cast<char16_t>(std::stoi(number)));
          if (Rtf.compare(k, 2, "\\'") == 0) k += 4;  // the substitute character
        } else if (word == "par" || word == "line") {
          out.push_back(u'\n');
        }
      }
      i = k;
    } else if (c == '\\' && i + 1 < Rtf.size()) {
      if (skipDepth == 0 && Rtf[i + 1] != '\'') out.push_back(static_cast<char16_t>(Rtf[i + 1]));
      i += Rtf[i + 1] == '\'' ? 4 : 2;
    } else {
      if (skipDepth == 0 && c != '\r' && c != '\n') out.push_back(static_cast<char16_t>(c));
      ++i;
    }
  }
  return out;
}

// The RTF of the paragraph that holds Phrase (a run of plain ASCII text).
std::string ParagraphOf(const std::string& Rtf, const std::string& Phrase) {
  const size_t at = Rtf.find(Phrase);
  if (at == std::string::npos) return "";
  const size_t start = Rtf.rfind("\\pard", at), end = Rtf.find("\\par}", at);
  return Rtf.substr(start, end - start);
}

}  // namespace

TEST(RightToLeft, ArabicLinesAreWrittenInReadingOrder) {
  // Drawn left to right as the page shows them: "12 page PDF book" read from
  // the right is "book PDF page 12"; "page (book)" from the right is
  // "(book) page", its brackets drawn turned over. A Latin line below.
  const std::string content =
      "BT /F2 12 Tf 300 700 Td (12 ) Tj /F1 12 Tf (hgfe ) Tj /F2 12 Tf (PDF ) Tj /F1 12 Tf (dcba) Tj ET "
      "BT /F1 12 Tf 320 640 Td (hgfe \\(dcba\\)) Tj ET "
      "BT /F2 12 Tf 72 580 Td (Plain text stays as it was.) Tj ET";
  vltest::TempDir dir;
  const std::string rtf = Convert(content, dir);
  const std::u16string text = BodyText(rtf);
  EXPECT_NE(text.find(kKitab + u" PDF " + kSafha + u" 12"), std::u16string::npos);
  EXPECT_NE(text.find(u"(" + kKitab + u") " + kSafha), std::u16string::npos);
  EXPECT_NE(text.find(u"Plain text stays as it was."), std::u16string::npos);

  // The Arabic paragraph runs right to left and stands at the right, its
  // Arabic runs right to left, the number and the Latin word left to right.
  const std::string arabic = ParagraphOf(rtf, "PDF");
  EXPECT_NE(arabic.find("\\qr\\rtlpar"), std::string::npos) << arabic;
  EXPECT_NE(arabic.find("\\rtlch"), std::string::npos) << arabic;
  // The run of a piece of text: from its \ltrch to the text.
  auto runOf = [&](size_t at) { return arabic.substr(arabic.rfind("\\ltrch", at), at - arabic.rfind("\\ltrch", at)); };
  const size_t latinWord = arabic.find("PDF");
  EXPECT_EQ(runOf(latinWord).find("rtlch"), std::string::npos) << arabic;
  ASSERT_GE(arabic.size(), 2u);
  EXPECT_EQ(arabic.substr(arabic.size() - 2), "12") << "the number ends the line as it is read";
  EXPECT_EQ(runOf(arabic.size() - 2).find("rtlch"), std::string::npos) << arabic;
  // Left-to-right text is written as before, without direction words.
  const std::string latin = ParagraphOf(rtf, "Plain text");
  EXPECT_EQ(latin.find("rtl"), std::string::npos) << latin;
  EXPECT_EQ(latin.find("ltrch"), std::string::npos) << latin;

  // A reader's text of the document holds the words in reading order.
  if (!vltest::HaveOffice()) GTEST_SKIP() << "LibreOffice not installed";
  const std::string file = dir.File("out.rtf");
  const auto read = vltest::OfficeReadText({file}, dir.File("lo"));
  ASSERT_TRUE(read[0].has_value());
  const std::u16string office = vl::Utf8ToWide(*read[0]);
  EXPECT_NE(office.find(kKitab + u" PDF " + kSafha + u" 12"), std::u16string::npos);
}

TEST(RightToLeft, ArabicDrawnInReadingOrderComesOutTheSame) {
  // Each glyph placed on its own, right to left in the order the words are
  // read, the two words a space apart without a space drawn between them.
  const std::string content =
      "BT /F1 12 Tf 1 0 0 1 400 700 Tm (a) Tj 1 0 0 1 394 700 Tm (b) Tj 1 0 0 1 388 700 Tm (c) Tj"
      " 1 0 0 1 382 700 Tm (d) Tj 1 0 0 1 373 700 Tm (e) Tj 1 0 0 1 367 700 Tm (f) Tj"
      " 1 0 0 1 361 700 Tm (g) Tj 1 0 0 1 355 700 Tm (h) Tj ET";
  vltest::TempDir dir;
  const std::u16string text = BodyText(Convert(content, dir));
  EXPECT_NE(text.find(kKitab + u" " + kSafha + u"\n"), std::u16string::npos);
}
