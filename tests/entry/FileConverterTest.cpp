/*
 * Checks the file converter's output naming, settings copying, event order, password and failure
 * handling, and parser reuse, with fakes in place of the real parser, writer and formatter.
 * FakeFactory hands these fakes to TvlPDFConverter and counts the parsers it makes. The fakes and
 * the Recorder's handlers all append to one log through gLog, which a Recorder points at its own
 * vector for its lifetime, so a Recorder must exist before anything logs. Each test then compares
 * the whole log with the order it requires.
 */
#include "entry/vlFileConverter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "entry/vlPDFConverter.h"
#include "support/OfficeText.h"

// A name gains ".rtf" only when its last component has no dot: "doc." and "doc.txt" stay, the dot
// in "my.dir" does not count, surrounding spaces stay part of the name, and empty or blank input
// is returned unchanged.
TEST(FileConverter, OutputNameCompletion) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"C:\\out\\doc", "C:\\out\\doc.rtf"},
      {"doc.txt", "doc.txt"},
      {"doc.", "doc."},
      {"C:\\my.dir\\doc", "C:\\my.dir\\doc.rtf"},
      {"/tmp/my.dir/doc", "/tmp/my.dir/doc.rtf"},
      {"D:doc", "D:doc.rtf"},
      {" doc ", " doc .rtf"},
      {"", ""},
      {"  \t", "  \t"},
  };
  for (const Case& c : cases) EXPECT_EQ(CompleteOutputFileName(c.in), c.out) << "'" << c.in << "'";
}

// SetOutputSettings copies, so changing a afterwards leaves "2-4" in the converter; assigning
// preferences to doc settings throws EConvertError naming both types.
TEST(FileConverter, DocSettingsAssign) {
  TvlDocSettings a;
  a.PageRange = "2-4";
  a.Preferences().FormattingMode = fmFormattedWithTabs;
  TvlPDFConverter conv;
  conv.SetOutputSettings(a);
  a.PageRange = "1";
  EXPECT_EQ(conv.OutputSettings().PageRange, "2-4");
  EXPECT_EQ(conv.OutputSettings().Preferences().FormattingMode, fmFormattedWithTabs);
  try {
    conv.OutputSettings().Assign(a.Preferences());
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TvlPreferences to a TvlDocSettings");
  }
}

namespace {

// Null outside a Recorder's lifetime, when Log would dereference null.
std::vector<std::string>* gLog = nullptr;
void Log(const std::string& s) { gLog->push_back(s); }

class FakeWriter : public TvlDocumentWriter {
public:
  void BeginDoc() override { Log("rtf.BeginDoc " + FileName()); }
  void EndDoc() override { Log("rtf.EndDoc"); }
};

// Fires the page events the way the formatter does at the end of a page.
class FakeFormatter : public TvlDocumentWriter {
public:
  void BeginDoc() override { Log("fmt.BeginDoc mode " + std::to_string(FormattingMode())); }
  // BeginDoc does not count, so pages + 1 in EndPage is 1 for the first played page and 2 after
  // one BeginPage.
  int BeginPage() override { return ++pages; }
  void EndPage() override {
    if (OnPageFormatted()) OnPageFormatted()(this, pages + 1);
    if (OnPageWritten()) OnPageWritten()(this, pages + 1);
  }
  void EndDoc() override { Log("fmt.EndDoc"); }
  int pages = 0;
};

// A three-page document; a file name "locked" needs the password "pw".
class FakeParser : public TvlDocumentParser {
public:
  using TvlDocumentParser::TvlDocumentParser;
  int PageCount() override { return 3; }
  int ProcessedPageCount() override { return processed; }
  int SelectedPageCount() override { return selected; }
  void Open(const AnsiString& FileName, const AnsiString& Password) override {
    Log("open " + FileName + " ext " + std::to_string(ExtractionOptions()));
    if (FileName == "missing.pdf") throw Exception("File Not Found");
    // Works on a copy so the handler can supply a password; if it is still not "pw" afterwards,
    // Open throws.
    AnsiString pw = Password;
    if (FileName == "locked.pdf" && pw != "pw") {
      if (FOnNeedPassword) FOnNeedPassword(this, pw);
      if (pw != "pw") throw Exception("Encrypted PDF: Password required for loading");
    }
    // Counted during Open from the range, so StartJob, which follows open in the log, can report
    // it; a selection of no pages leaves 0.
    selected = CountPagesInRange(PageRange(), 3);
  }
  // The first selected page opens the document with BeginDoc and later ones with BeginPage; EndDoc
  // runs only if a page played, so an empty selection sends the writer nothing.
  void Parse() override {
    bool begun = false;
    for (int n = 1; n <= 3; ++n) {
      if (!IsPageInRange(n)) continue;
      ++processed;
      if (!begun) Writer()->BeginDoc();
      else Writer()->BeginPage();
      begun = true;
      // DoPageStart before EndPage and DoPageEnd after it matches StartPage, then both Progress
      // lines, then EndPage in the expected log.
      DoPageStart(n);
      Writer()->EndPage();
      DoPageEnd(n);
    }
    if (begun) Writer()->EndDoc();
  }
  void Close() override { Log("close"); }
  int processed = 0;
  int selected = 0;
};

class FakeFactory : public TvlConverterFactory {
public:
  std::unique_ptr<TvlDocumentWriter> CreateRTFWriter(uint8_t) override { return std::make_unique<FakeWriter>(); }
  // The writer it is given is ignored, so FakeWriter receives no calls and only "fmt." lines
  // appear in the logs.
  std::unique_ptr<TvlDocumentWriter> CreateFormatter(TvlDocumentWriter*) override {
    return std::make_unique<FakeFormatter>();
  }
  void SetFormatterEvents(TvlDocumentWriter&, const TvlOnElementDetected&, const TvlOnFontSubstituting&) override {}

protected:
  std::unique_ptr<TvlDocumentParser> NewParser(TvlDocumentWriter* Writer) override {
    ++created;
    return std::make_unique<FakeParser>(Writer);
  }

public:
  int created = 0;
};

struct Recorder {
  std::vector<std::string> log;
  Recorder() { gLog = &log; }
  ~Recorder() { gLog = nullptr; }
  void Hook(TvlFileConverter& c) {
    auto common = [this](const char* name, TvlConverterEventArgs& a) {
      Log(std::string(name) + " " + a.InputFileName + ">" + a.OutputFileName + " sel " +
          std::to_string(a.SelectedPageCount) + "/" + std::to_string(a.PageCount));
    };
    c.SetOnStartJob([=](TObject*, TvlStartJobEventArgs& a) {
      common("StartJob", a);
      Log("  range " + a.PageRange);
    });
    c.SetOnStartPage([=](TObject*, TvlPageEventArgs& a) {
      Log("StartPage " + std::to_string(a.PageIndex) + " " + std::to_string(a.PageNumber));
    });
    c.SetOnProgress([=](TObject*, TvlProgressEventArgs& a) {
      Log("Progress " + std::to_string(a.PageIndex) + " " + std::to_string(a.PageNumber) +
          (a.Formatted ? " formatted" : " reading"));
    });
    c.SetOnEndPage([=](TObject*, TvlPageEventArgs& a) {
      Log("EndPage " + std::to_string(a.PageIndex) + " " + std::to_string(a.PageNumber));
    });
    c.SetOnEndJob([=](TObject*, TvlEndJobEventArgs& a) {
      common("EndJob", a);
      Log("  processed " + std::to_string(a.ProcessedPageCount));
    });
  }
};

}  // namespace

// "out" is completed to "out.rtf" before StartJob; range "2" selects 1 of 3, so the played page
// has index 1 and number 2; the mode reaches the formatter as 1, the parser opens with extraction
// options 3, and close precedes EndJob.
TEST(FileConverter, EventOrderForASelectedPage) {
  Recorder r;
  TvlPDFConverter c;
  c.SetFactory(std::make_unique<FakeFactory>());
  r.Hook(c);
  c.SetInputFileName("in.pdf");
  c.SetOutputFileName("out");
  c.OutputSettings().PageRange = "2";
  c.OutputSettings().Preferences().FormattingMode = fmFormattedWithTabs;
  c.Convert();
  EXPECT_EQ(c.OutputFileName(), "out.rtf");
  const std::vector<std::string> want = {
      "open in.pdf ext 3",
      "StartJob in.pdf>out.rtf sel 1/3",
      "  range 2",
      "fmt.BeginDoc mode 1",
      "StartPage 1 2",
      "Progress 1 2 reading",
      "Progress 1 2 formatted",
      "EndPage 1 2",
      "fmt.EndDoc",
      "close",
      "EndJob in.pdf>out.rtf sel 1/3",
      "  processed 1",
  };
  EXPECT_EQ(r.log, want);
}

// A range past page three selects 0 of 3, yet open, StartJob, close and EndJob still run, with no
// document or page events.
TEST(FileConverter, NothingSelectedStillRunsTheJob) {
  Recorder r;
  TvlPDFConverter c;
  c.SetFactory(std::make_unique<FakeFactory>());
  r.Hook(c);
  c.SetInputFileName("in.pdf");
  c.SetOutputFileName("out.rtf");
  c.OutputSettings().PageRange = "7-9";
  c.Convert();
  const std::vector<std::string> want = {
      "open in.pdf ext 3", "StartJob in.pdf>out.rtf sel 0/3", "  range 7-9", "close",
      "EndJob in.pdf>out.rtf sel 0/3", "  processed 0",
  };
  EXPECT_EQ(r.log, want);
}

// Without a handler locked.pdf fails with the parser's message; with one, the handler runs exactly
// once and the file converts. A missing file and an unreadable range each make Convert throw.
TEST(FileConverter, PasswordHandlerAndFailures) {
  Recorder r;
  TvlPDFConverter c;
  c.SetFactory(std::make_unique<FakeFactory>());
  c.SetInputFileName("locked.pdf");
  try {
    c.Convert();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Encrypted PDF: Password required for loading");
  }
  int asked = 0;
  c.SetOnNeedPassword([&](TObject* sender, AnsiString& pw) {
    EXPECT_NE(sender, &c);  // the parser asks
    ++asked;
    pw = "pw";
  });
  EXPECT_NO_THROW(c.Convert());
  EXPECT_EQ(asked, 1);
  c.SetInputFileName("missing.pdf");
  EXPECT_THROW(c.Convert(), Exception);
  c.OutputSettings().PageRange = "1,,2";
  c.SetInputFileName("in.pdf");
  EXPECT_THROW(c.Convert(), EConvertError);
}

// Without preload each Convert makes a parser, 2 after two runs; SetPreload(true) makes one at
// once, and the page count and later conversions reuse it, leaving 3.
TEST(FileConverter, PreloadKeepsOneParserAcrossRuns) {
  Recorder r;
  TvlPDFConverter c;
  auto factory = std::make_unique<FakeFactory>();
  FakeFactory* f = factory.get();
  c.SetFactory(std::move(factory));
  c.Convert();
  c.Convert();
  EXPECT_EQ(f->created, 2);  // without preload every run gets a new parser
  c.SetPreload(true);
  EXPECT_EQ(f->created, 3);
  vltest::TempDir dir;
  const std::string input = dir.File("input.pdf");
  std::ofstream(input).close();
  c.SetInputFileName(input);
  // The 3 comes from the fake parser; the input file exists but is empty.
  EXPECT_EQ(c.InputFilePageCount(), 3);
  c.Convert();
  c.Convert();
  EXPECT_EQ(f->created, 3);
}
