/*
 * Runs the real PDF parser over files built in the test, with PageLog standing in for the writer
 * and recording each document and page begin with the page size then in force, each end, and each
 * page's text as one line. ParserTest::Run sets a range, hooks page-start and warning events, then
 * opens, parses and closes, leaving the processed and selected counts behind. The tests cover
 * which pages play and in what order, page sizing, password prompting, unreadable ranges, an
 * oversized page count, and damaged files that must still give their text with each kind of damage
 * reported once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "entry/vlPDFParser.h"
#include "pdf/core/PDModelException.h"
#include "support/OfficeText.h"
#include "support/PdfBuilder.h"
#include "writer/vlDocumentWriter.h"

namespace {

// Logs the page lifecycle calls with the page size set at each begin.
class PageLog : public TvlDocumentWriter {
public:
  std::vector<std::string> Log;
  // The size is read as the document or page begins, so it shows the settings applied for that
  // page.
  void BeginDoc() override { Log.push_back("doc " + Size()); }
  int BeginPage() override {
    Log.push_back("page " + Size());
    return 0;
  }
  void EndPage() override { Log.push_back("end"); }
  void EndDoc() override { Log.push_back("enddoc"); }
  void TextOut(const TFont&, const TvlDoubleRect&, double, double, double, bool, bool, WideChar Ch,
               double, double) override {
    // A new "text " entry starts unless the last entry is one, so characters join until another
    // call intervenes: a page drawing "1" then "w0" logs "text 1w0".
    if (Log.empty() || Log.back().rfind("text ", 0) != 0) Log.push_back("text ");
    // Narrowing to char is exact for the ASCII text these files draw.
    Log.back() += static_cast<char>(Ch);
  }

private:
  std::string Size() {
    const TvlPageSettings& s = GetCurrentPageSettings();
    return std::to_string(static_cast<int>(s.Width())) + "x" +
           std::to_string(static_cast<int>(s.Height()));
  }
};

const char* kFont =
    "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

// Pages whose text is their number: "1", "2", ...
std::string NumberedPages(int N) {
  // NumberedPages(4) gives four pages drawing "1" to "4" at the same spot.
  std::vector<std::string> pages;
  for (int k = 1; k <= N; ++k)
    pages.push_back("BT /F1 12 Tf 72 700 Td (" + std::to_string(k) + ") Tj ET");
  return vltest::PdfBuilder::SimpleDocument(pages, kFont);
}

class ParserTest : public ::testing::Test {
protected:
  // Each call overwrites the named file in the test's temporary folder and returns its path.
  std::string Write(const std::string& Bytes, const std::string& Name = "in.pdf") {
    const std::string path = Tmp.File(Name);
    std::ofstream(path, std::ios::binary) << Bytes;
    return path;
  }
  // Opens and parses Path with Range; returns the writer's log.
  std::vector<std::string> Run(const std::string& Path, const std::string& Range) {
    PageLog writer;
    TvlPDFParser parser(&writer);
    parser.SetExtractionOptions(3);
    parser.SetPageRange(Range);
    // Page starts go into the writer's own log so they interleave with its calls in the order they
    // happened.
    parser.SetOnPageStart([&](TObject*, int n) { writer.Log.push_back("start " + std::to_string(n)); });
    // Warnings is never cleared here, so it gathers across runs until a test clears it.
    parser.SetOnWarning([&](TObject*, TvlWarningEventArgs& w) {
      // Recorded as kind and page, plus ": detail" when there is one; page 0 marks a
      // whole-document warning, as in "damaged cross-reference rebuilt 0".
      Warnings.push_back(std::string(TvlWarningEventArgs::KindText(w.Kind)) + " " +
                         std::to_string(w.PageNumber) + (w.Detail.empty() ? "" : ": " + w.Detail));
    });
    parser.Open(Path, "");
    parser.Parse();
    parser.Close();
    Processed = parser.ProcessedPageCount();
    Selected = parser.SelectedPageCount();
    return writer.Log;
  }
  vltest::TempDir Tmp;
  int Processed = -1, Selected = -1;
  std::vector<std::string> Warnings;
};

}  // namespace

// Pages play in document order however the range lists them, a repeated page plays once, a space
// separates like a comma, and a reversed, malformed or out-of-range range plays nothing without
// throwing.
TEST_F(ParserTest, PlaysSelectedPagesInDocumentOrder) {
  const std::string pdf = Write(NumberedPages(4));
  using Log = std::vector<std::string>;
  struct Case {
    const char* Range;
    Log Expected;
  } cases[] = {
      {"", {"doc 612x792", "start 1", "text 1", "end", "page 612x792", "start 2", "text 2", "end",
            "page 612x792", "start 3", "text 3", "end", "page 612x792", "start 4", "text 4", "end",
            "enddoc"}},
      {"3,1", {"doc 612x792", "start 1", "text 1", "end", "page 612x792", "start 3", "text 3", "end",
               "enddoc"}},
      {"2,2", {"doc 612x792", "start 2", "text 2", "end", "enddoc"}},
      {"2 4", {"doc 612x792", "start 2", "text 2", "end", "page 612x792", "start 4", "text 4", "end",
               "enddoc"}},
      {"5-3", {}},
      {"1-3x", {}},
      {"9", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(pdf, c.Range), c.Expected) << "range '" << c.Range << "'";
    // Each played page logs one "end", so "3,1" gives 2, and both counts must equal it.
    const int pages = static_cast<int>(std::count(c.Expected.begin(), c.Expected.end(), "end"));
    EXPECT_EQ(Processed, pages) << c.Range;
    EXPECT_EQ(Selected, pages) << c.Range;
  }
}

// CropBox wins over MediaBox, reversed corners still give a positive size, /Rotate 90 leaves width
// and height unswapped, and a page with an empty content stream still begins the document.
TEST_F(ParserTest, SizesPagesFromTheirBoxes) {
  struct Case {
    const char* Boxes;
    const char* Size;
  } cases[] = {
      {"/MediaBox [0 0 1224 792] /CropBox [0 0 612 792]", "doc 612x792"},
      {"/MediaBox [0 792 612 0]", "doc 612x792"},
      {"/MediaBox [0 0 612 792] /Rotate 90", "doc 612x792"},
      {"/MediaBox [0 0 420 595]", "doc 420x595"},
  };
  for (const Case& c : cases) {
    vltest::PdfBuilder b;
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, std::string("<< /Type /Page /Parent 2 0 R ") + c.Boxes + " /Contents 4 0 R >>")
        .Stream(4, "", "")
        .Trailer("/Root 1 0 R");
    const auto log = Run(Write(b.Build()), "");
    ASSERT_FALSE(log.empty()) << c.Boxes;
    EXPECT_EQ(log.front(), c.Size) << c.Boxes;
  }
}

TEST_F(ParserTest, AsksForThePasswordOnce) {
  // qpdf encrypts with user password "secret" and 128-bit RC4; an empty optional means qpdf could
  // not be run.
  const auto enc = vltest::QpdfTransform(NumberedPages(1),
                                         {"--allow-weak-crypto", "--encrypt", "secret", "owner", "128", "--use-aes=n", "--"});
  if (!enc) GTEST_SKIP() << "qpdf is not available";
  const std::string path = Write(*enc);
  {
    // If the encrypted file opens without a password, the parser has no standard security handler
    // and the cases below would prove nothing.
    PageLog writer;
    TvlPDFParser plain(&writer);
    try {
      plain.Open(path, "");
      GTEST_SKIP() << "no standard security handler: encrypted files open without a password";
    } catch (const ExPasswordRequired&) {
    }
  }
  // Without a handler Open throws without asking; the right answer opens after one ask; a wrong
  // answer is asked once and then throws, with no second prompt.
  struct Case {
    bool Handler;
    const char* Answer;
    bool Opens;
    int Asked;
  } cases[] = {{false, "", false, 0}, {true, "secret", true, 1}, {true, "wrong", false, 1}};
  for (const Case& c : cases) {
    PageLog writer;
    TvlPDFParser parser(&writer);
    int asked = 0;
    if (c.Handler)
      parser.SetOnNeedPassword([&](TObject* sender, AnsiString& p) {
        // The parser itself is the sender, unlike the converter test where the converter is not.
        EXPECT_EQ(sender, &parser);
        ++asked;
        p = c.Answer;
      });
    if (c.Opens) {
      parser.Open(path, "");
      EXPECT_EQ(parser.PageCount(), 1);
    } else {
      EXPECT_THROW(parser.Open(path, ""), ExPasswordRequired) << c.Answer;
    }
    EXPECT_EQ(asked, c.Asked) << c.Answer;
  }
  // A password given to Open is used without asking.
  PageLog writer;
  TvlPDFParser parser(&writer);
  parser.SetOnNeedPassword([](TObject*, AnsiString&) { FAIL() << "asked"; });
  // Opens with spaces around the password and never calls the handler.
  parser.Open(path, " secret ");
  EXPECT_EQ(parser.PageCount(), 1);
}

// Each unreadable range throws EConvertError from Open quoting the piece that failed: an empty
// side of a dash or an empty item gives '', "1-2-3" leaves '2-3' after the first dash, and a
// number past int range is quoted whole.
TEST_F(ParserTest, UnreadableRangeFailsTheOpen) {
  const std::string pdf = Write(NumberedPages(3));
  struct Case {
    const char* Range;
    const char* Message;
  } cases[] = {{"3-", "'' is not a valid integer value"},
               {"-3", "'' is not a valid integer value"},
               {"1,,2", "'' is not a valid integer value"},
               {"1 - 3", "'' is not a valid integer value"},
               {"1-2-3", "'2-3' is not a valid integer value"},
               {"99999999999", "'99999999999' is not a valid integer value"}};
  for (const Case& c : cases) {
    PageLog writer;
    TvlPDFParser parser(&writer);
    parser.SetPageRange(c.Range);
    try {
      parser.Open(pdf, "");
      ADD_FAILURE() << "no error for '" << c.Range << "'";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.Message) << c.Range;
    }
  }
}

// Page 1 logs five entries: doc, start, text, end, enddoc. Selecting all gives the same five, then
// stops after kMaxMissingPagesInARow missing pages, one warning each; the first run must add none,
// as Warnings is not cleared between them.
TEST_F(ParserTest, HugePageCountIsNotWalked) {
  // /Count claims two billion pages; only one exists.
  vltest::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 2000000000 >>")
      .Object(3, std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources ") +
                     kFont + " /Contents 4 0 R >>")
      .Stream(4, "", "BT /F1 12 Tf 72 700 Td (1) Tj ET")
      .Trailer("/Root 1 0 R");
  const std::string pdf = Write(b.Build());
  EXPECT_EQ(Run(pdf, "1").size(), 5u);
  EXPECT_EQ(Selected, 1);
  // With every page selected the loop gives up after a run of missing pages.
  EXPECT_EQ(Run(pdf, "").size(), 5u);
  EXPECT_EQ(Warnings.size(), static_cast<size_t>(TvlPDFParser::kMaxMissingPagesInARow));
}

TEST_F(ParserTest, RepairsAndLeftOutPagesAreReported) {
  // Cutting at the last "xref" drops the table and everything after; three pages then log 13
  // entries: doc, start, text, end, then page, start, text, end twice, and enddoc.
  const std::string sound = NumberedPages(3);
  // No cross-reference at all: rebuilt, one warning for the document.
  EXPECT_EQ(Run(Write(sound.substr(0, sound.rfind("xref"))), "").size(), 13u);  // three pages
  EXPECT_EQ(Warnings, (std::vector<std::string>{"damaged cross-reference rebuilt 0"}));
  // The second page's object is gone: the tree skips it, so the count has one
  // page more than can be found, and that one is reported left out.
  Warnings.clear();
  std::string broken = sound;
  // Changing the keyword leaves object 5 unreadable by number.
  broken.replace(broken.find("5 0 obj"), 7, "5 0 xbj");
  EXPECT_EQ(Run(Write(broken), ""), (std::vector<std::string>{"doc 612x792", "start 1", "text 1", "end",
                                                               "page 612x792", "start 2", "text 3", "end",
                                                               "enddoc"}));
  ASSERT_EQ(Warnings.size(), 1u);
  EXPECT_EQ(Warnings[0], "pages left out or cut short 3: List index out of bounds (3)");
  // A sound file warns of nothing.
  Warnings.clear();
  Run(Write(sound), "");
  EXPECT_TRUE(Warnings.empty());
}

// Replaces the first From found at or after After; S comes back unchanged when there is none.
std::string ReplaceFirst(std::string S, const std::string& From, const std::string& To, size_t After = 0) {
  const size_t at = S.find(From, After);
  if (at != std::string::npos) S.replace(at, From.size(), To);
  return S;
}

std::string ReplaceAll(std::string S, const std::string& From, const std::string& To) {
  // The search resumes past the inserted text, so a To that contains From, as "\r\n" contains
  // "\n", is not replaced again.
  for (size_t at = S.find(From); at != std::string::npos; at = S.find(From, at + To.size()))
    S.replace(at, From.size(), To);
  return S;
}

// The damage other readers are known to mend (qpdf's and poppler's test
// files have each kind): the three pages still convert, in order.
TEST_F(ParserTest, DamageOtherReadersMendConverts) {
  const std::string sound = NumberedPages(3);
  // Start of the "xref" line, past its newline: the value startxref holds in the sound file.
  const size_t xref = sound.rfind("\nxref") + 1;
  const size_t content = sound.find("4 0 obj");
  // Points at the digits after "/Length " in object 4; n is its stored length.
  const size_t length = sound.find("/Length ", content) + 8;
  const int n = std::stoi(sound.substr(length));
  // Each case must differ from the sound file, checked below, so an edit that found nothing to
  // change cannot pass unseen.
  std::vector<std::pair<std::string, std::string>> cases = {
      {"mail headers before the header", "Content-Type: application/pdf\r\n\r\n" + sound},
      {"line ends CR", ReplaceAll(sound, "\n", "\r")},
      {"line ends CR LF", ReplaceAll(sound, "\n", "\r\n")},
      {"letters in an offset", sound.substr(0, xref) + ReplaceFirst(sound.substr(xref), "00000 n", "0x0a0 n")},
      {"startxref two bytes early", ReplaceFirst(sound, "startxref\n" + std::to_string(xref), "startxref\n" + std::to_string(xref - 2))},
      {"trailer without /Root", ReplaceFirst(sound, "/Root 1 0 R", "", xref)},
      {"/Size too small", ReplaceFirst(sound, "/Size 9", "/Size 2", xref)},
      {"content /Length too short", ReplaceFirst(sound, "/Length " + std::to_string(n), "/Length " + std::to_string(n - 5), content)},
      {"content /Length too long", ReplaceFirst(sound, "/Length " + std::to_string(n), "/Length " + std::to_string(n + 20), content)},
      {"content /Length an object that is lost", ReplaceFirst(sound, "/Length " + std::to_string(n), "/Length 99 0 R", content)},
      {"endobj missing", ReplaceFirst(sound, "endobj", "      ", sound.find("3 0 obj"))},
      {"object header split over lines", ReplaceFirst(sound, "5 0 obj", "5\n0\nobj")},
      {"no %%EOF, junk after the end", sound.substr(0, sound.rfind("%%EOF")) + std::string(3000, '\x1a')},
  };
  // Added only where qpdf runs; the edit lengthens a stream without updating its length or any
  // offset.
  if (std::optional<std::string> qdf = vltest::QpdfTransform(sound, {"--qdf"}))
    cases.emplace_back("QDF file edited by hand", ReplaceFirst(*qdf, "(2) Tj", "(2) Tj () Tj"));
  for (const auto& [note, pdf] : cases) {
    SCOPED_TRACE(note);
    ASSERT_NE(pdf, sound) << note;
    std::vector<std::string> texts;
    // Only text entries are compared: the three texts, in order.
    for (const std::string& l : Run(Write(pdf), ""))
      if (l.rfind("text ", 0) == 0) texts.push_back(l);
    EXPECT_EQ(texts, (std::vector<std::string>{"text 1", "text 2", "text 3"}));
  }
}

// A file cut short in the middle of the third page's content: the pages
// before convert whole, the third up to the cut, the rest are reported.
TEST_F(ParserTest, FileCutShortConvertsWhatItHolds) {
  vltest::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R 9 0 R] /Count 4 /MediaBox [0 0 612 792] /Resources " +
                     std::string(kFont) + " >>");
  // Each page draws its number, 300 small lines "w0" to "w299" and "END", compressed, so a cut
  // inside the stream leaves part of a page decodable.
  for (int k = 0; k < 4; ++k) {
    std::string text = "BT /F1 12 Tf 72 700 Td (" + std::to_string(k + 1) + ") Tj ET\n";
    for (int line = 0; line < 300; ++line) text += "BT /F1 9 Tf 72 " + std::to_string(line) + " Td (w" + std::to_string(line) + ") Tj ET\n";
    text += "BT /F1 12 Tf 72 20 Td (END) Tj ET\n";
    b.Object(3 + 2 * k, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(4 + 2 * k) + " 0 R >>")
        .FlateStream(4 + 2 * k, "", text);
  }
  b.Trailer("/Root 1 0 R");
  std::string pdf = b.Build();
  // Page three's content is object 8; the file is cut halfway between the starts of objects 8 and
  // 9, inside that stream, losing everything after it.
  const int64_t third = b.OffsetOf(8);
  pdf.resize(static_cast<size_t>(third + (b.OffsetOf(9) - third) / 2));
  std::vector<std::string> texts;
  for (const std::string& l : Run(Write(pdf), ""))
    if (l.rfind("text ", 0) == 0) texts.push_back(l.substr(5));
  ASSERT_EQ(texts.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k + 1);
    // Every kept page begins with its number followed by "w0".
    EXPECT_EQ(texts[k].substr(0, 3), std::to_string(k + 1) + "w0");
    // Only pages one and two reach "END".
    EXPECT_EQ(texts[k].size() >= 3 && texts[k].substr(texts[k].size() - 3) == "END", k < 2);
  }
  EXPECT_GT(texts[2].size(), 100u);  // half the page is there
  // The lost trailer forces a rebuild, page three's stream is reported cut short, and page four is
  // left out.
  EXPECT_EQ(Warnings, (std::vector<std::string>{"damaged cross-reference rebuilt 0",
                                                "damaged content streams 3: object 8: data cut short or undecodable",
                                                "pages left out or cut short 4: List index out of bounds (4)"}));
}

TEST_F(ParserTest, DamagedItemsAreReportedOnceEach) {
  // 200 lines give enough compressed data that half of it still holds page one's "1".
  std::string text = "BT /F1 12 Tf 72 700 Td (1) Tj ET\n";
  for (int i = 0; i < 200; ++i) text += "BT /F1 12 Tf 72 " + std::to_string(i) + " Td (x" + std::to_string(i) + ") Tj ET\n";
  const std::string packed = vltest::PdfBuilder::Deflate(text);
  // The dictionary has no /Width; substr(2) drops its "<<" so only the entries go into the
  // stream's dictionary.
  const std::string image = "<< /Type /XObject /Subtype /Image /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray";
  vltest::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 /MediaBox [0 0 612 792] /Resources " +
                     std::string(kFont) + " >>")
      // Its content cut in the middle of the compressed data: what decodes plays.
      .Object(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>")
      .Stream(4, "/Filter /FlateDecode", packed.substr(0, packed.size() / 2))
      // An image without a width, drawn twice.
      .Object(5, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /XObject << /Im1 9 0 R >> "
                 "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>")
      .Stream(6, "", "q 10 0 0 10 0 0 cm /Im1 Do /Im1 Do Q BT /F1 12 Tf 72 700 Td (2) Tj ET")
      .Stream(9, image.substr(2), "abcd")
      // A filter nobody knows: the bytes are read as stored.
      .Object(7, "<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>")
      .Stream(8, "/Filter /NoSuchDecode", "BT /F1 12 Tf 72 700 Td (3) Tj ET")
      .Trailer("/Root 1 0 R");
  const std::vector<std::string> log = Run(Write(b.Build()), "");
  for (const std::string text : {"text 1", "text 2", "text 3"})
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(text, 0) == 0; }))
        << text;
  // Each damaged item warns once, with its page: the image drawn twice gives one warning, and the
  // unknown filter is named.
  EXPECT_EQ(Warnings, (std::vector<std::string>{"damaged content streams 1: object 4: data cut short or undecodable",
                                                "unreadable images 2: object 9: no size",
                                                "streams in an unknown filter kept as stored 3: NoSuchDecode"}));
}
