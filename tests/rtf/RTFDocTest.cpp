/*
 * Drives TvlRTFDoc the way a conversion does and checks the RTF file it leaves: file name and page
 * first, then BeginDoc, fonts, paragraphs, sections, lists and headers, then EndDoc. Nothing
 * reaches the file before EndDoc, so most tests read the whole file afterwards and either compare
 * exact bytes or search for the control words a setting must produce. Generated ids are masked
 * with MaskIds first. Other tests cover file creation failures and replacement, how units become
 * twips, saved engine states, and long documents whose finished pages move out of memory. Calls
 * made out of order or with extreme values must still leave balanced braces.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#include "RTFTestSupport.h"
#include "rtf/vlRTFDoc.h"
#include "writer/WriterTestSupport.h"
#include "support/OfficeText.h"

using rtftest::MaskIds;
using vltest::ReadWholeFile;
using vltest::TempDir;

namespace {

// A Letter page with one-inch margins, lengths in points.
void LetterPage(TvlRTFDoc& doc) {
  // Starts from the shared Letter page and overrides all four margins with 72 points, written as
  // \margl1440 and the like, 72 × 20 twips.
  vltest::LetterPage(doc);
  TvlPageSettings& p = doc.GetCurrentPageSettings();
  p.SetLeftMargin(72);
  p.SetRightMargin(72);
  p.SetTopMargin(72);
  p.SetBottomMargin(72);
}

void UseFont(TvlRTFDoc& doc, const char* name, int size, TColor color = clBlack, TFontStyles style = {}) {
  // Changes the document's current font in place; runs written afterwards take it up.
  TFont& f = doc.GetFont();
  f.Name = name;
  f.Size = size;
  f.Color = color;
  f.Style = style;
  f.Charset = DEFAULT_CHARSET;
}

void Para(TvlRTFDoc& doc, const std::u16string& text, double tab = 0) {
  // One paragraph with a single run; tab is the run's tab position, zero for none.
  doc.BeginParagraph("");
  doc.WriteText(text, 0, tab);
  doc.EndParagraph();
}

}  // namespace

TEST(RTFDoc, WholeFileBytes) {
  TempDir dir;
  const std::string path = dir.File("doc.rtf");
  TvlRTFDoc doc;
  doc.SetFileName(path);
  LetterPage(doc);
  doc.BeginDoc();
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);  // nothing is written before the end
  UseFont(doc, "Arial", 12);
  // Line spacing of 14 points becomes \sl-280, 14 × 20 twips, negative for an exact spacing.
  doc.GetTextFormatting().SetLineSpacing(14);
  // Two columns given as (spacing, width) pairs in points: the first is written as
  // \colsr400\colw4000 (20 × 20, 200 × 20), the second as \colw5360 (268 × 20).
  doc.BeginSection(2, 0, {{20, 200}, {0, 268}});
  Para(doc, u"Hello");
  doc.ColumnBreak();
  UseFont(doc, "Symbol", 10, clRed, {fsBold});
  doc.GetFont().Charset = SYMBOL_CHARSET;
  doc.AddNumberedList(0, taLeftJustify, 0, 1);
  Para(doc, u"a{b}\\c\u0416");
  doc.EndList();
  doc.EndDoc();

  std::string expected =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab0\r\n\r\n"
      "{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\ftech\\fcharset2 Symbol;}}\r\n\r\n"
      "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\r\n"
      "\r\n{\\*\\listtable{\\list\\listtemplateid#\\listhybrid";
  // The numbered list is written with all nine levels, 0 through 8, each level's text naming its
  // own level number.
  for (int level = 0; level <= 8; ++level)
    expected += "{\\listlevel\\levelnfc0\\levelnfcn0\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1"
                "{\\leveltext\\leveltemplateid#\\'02\\'0" + std::to_string(level) +
                ".;}{\\levelnumbers\\'01;}"
                "\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\fbias0\\hres0\\chhres0 \\fi-360\\li720\\lin720}\r\n";
  expected +=
      "{\\listname ;}\\listid#}\r\n}\r\n"
      "{\\*\\listoverridetable{\\listoverride\\listid#\\listoverridecount0\\ls1}}\r\n"
      "\r\n\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\\headery0\\footery0"
      "\\nouicompat\\lnbrkrule"
      "\\paperw12240\\paperh15840\r\n"
      "\\sectd{\\dntblnsbdb\\pgwsxn12240\\pghsxn15840\\marglsxn1440\\margrsxn1440\\margtsxn1440"
      "\\margbsxn1440\\headery0\\footery0\\sectdefaultcl"
      // The page's flow begins in columns: the page section carries them.
      "\\cols2\\colno1\\colsr400\\colw4000\\marglsxn1440\\margrsxn1440"
      "\\colno2\\colsr0\\colw5360\\marglsxn1440\\margrsxn1440\r\n"
      "\r\n{\\pard\\sl-280\\f0\\cf1\\fs24 Hello\\par}\r\n"
      "\\column \r\n"
      "\r\n{\\pard\\ls1\\fi0\\li0\\sl-280\\f1\\cf2\\fs20\\b a\\{b\\}\\\\c\\u1046\\'3f\\par}\r\n"
      "\\sect\r\n}}";
  // MaskIds puts # where the generated list and template ids go, so the comparison does not depend
  // on their values.
  EXPECT_EQ(MaskIds(ReadWholeFile(path)), expected);
}

TEST(RTFDoc, Units) {
  // A length reaches the file as points × 20 whatever unit it was given in.
  struct Case {
    TvlMeasurementUnit unit;
    double value;
    const char* word;
  } cases[] = {
      {muPoint, 72, "\\li1440"},
      {muInch, 1, "\\li1440"},
      {muTwip, 1440, "\\li1440"},
      {muPixel, 96, "\\li1440"},
      {muMillimetre, 10, "\\li567"},
      {static_cast<TvlMeasurementUnit>(7), 96, "\\li1440"},  // unknown units count as pixels
  };
  // Every unit is given a one-inch indent except millimetres, so each writes 1440 twips; 10 mm is
  // 10 / 25.4 × 1440 ≈ 566.9, rounded to 567.
  for (const auto& c : cases) {
    TvlRTFDoc doc;
    doc.SetMeasurementUnit(c.unit);
    doc.GetTextFormatting().SetLeftIndent(c.value);
    doc.BeginParagraph("");
    AnsiString text;
    doc.CurrentParagraph()->Render(text);
    // Appending a backslash requires the number to end there, so a value such as \li14400 would
    // not match.
    EXPECT_NE(text.find(std::string(c.word) + "\\"), std::string::npos) << c.unit << text;
  }
}

TEST(RTFDoc, BeginDocFailsWithSystemReasonAndWritesNothing) {
  TempDir dir;
  const std::string plainFile = dir.File("plain");
  { std::FILE* f = std::fopen(plainFile.c_str(), "w"); std::fclose(f); }
  struct Case {
    std::string path;
    std::string reason;
  } cases[] = {
      {dir.File("missing/out.rtf"), std::strerror(ENOENT)},
      {plainFile + "/out.rtf", std::strerror(ENOTDIR)},
      {dir.Path(), std::strerror(EISDIR)},
  };
  // Each path fails for a different reason: a missing folder, a plain file used as a folder, and a
  // folder used as the file. The message names the path and gives the system's text for the error.
  for (const auto& c : cases) {
    TvlRTFDoc doc;
    doc.SetFileName(c.path);
    try {
      doc.BeginDoc();
      ADD_FAILURE() << c.path;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Cannot create file \"" + c.path + "\". " + c.reason);
    }
    EXPECT_FALSE(doc.DocumentOpen());
    doc.EndDoc();  // nothing to write: no file appears
  }
  // The failures leave no trace: no folder is made, the directory stays a directory and the plain
  // file stays empty.
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path()));
  EXPECT_EQ(std::filesystem::file_size(plainFile), 0u);
}

TEST(RTFDoc, ReplacesExistingFile) {
  TempDir dir;
  const std::string path = dir.File("out.rtf");
  { std::FILE* f = std::fopen(path.c_str(), "w"); std::fputs(std::string(5000, 'x').c_str(), f); std::fclose(f); }
  TvlRTFDoc doc;
  doc.SetFileName(path);
  doc.BeginDoc();
  doc.EndDoc();
  doc.EndDoc();  // a second end writes nothing more
  // The 5000 x's are replaced wholly: the new file starts with {\rtf1, keeps none of the old bytes
  // and ends with a brace.
  const std::string text = ReadWholeFile(path);
  EXPECT_EQ(text.rfind("{\\rtf1", 0), 0u);
  EXPECT_EQ(text.find("xxxx"), std::string::npos);
  EXPECT_EQ(text.back(), '}');
}

TEST(RTFDoc, PagesSectionsAndPageSettings) {
  TempDir dir;
  TvlRTFDoc doc;
  doc.SetFileName(dir.File("p.rtf"));
  LetterPage(doc);
  doc.BeginDoc();
  EXPECT_EQ(doc.CurrentPage(), 1);
  TvlRTFSection* first = doc.CurrentSection();
  UseFont(doc, "Arial", 12);
  doc.AddNumberedList(0, taLeftJustify, 0, 1);
  EXPECT_TRUE(doc.ListActive());
  // BeginPage finishes the first page's section and ends list membership; the new section is a
  // page section and becomes the target for body paragraphs.
  EXPECT_EQ(doc.BeginPage(), 0);
  EXPECT_FALSE(doc.ListActive());  // a page ends list membership
  EXPECT_EQ(doc.PageCount(), 2);
  EXPECT_NE(doc.CurrentSection(), first);
  EXPECT_EQ(doc.CurrentSection()->SectionKind, vlskPage);
  EXPECT_EQ(doc.Target(), &doc.CurrentSection()->Body);
  TvlPageSettings landscape;
  landscape.Assign(doc.GetCurrentPageSettings());
  landscape.SetOrientation(poLandscape);
  doc.SetCurrentPageSettings(landscape);
  EXPECT_TRUE(doc.CurrentSection()->PageSettings.Landscape);
  // Page sizes are kept in pixels; landscape swaps them, so the width becomes the 792-point height
  // of a Letter page, written as \pgwsxn15840.
  EXPECT_DOUBLE_EQ(doc.CurrentSection()->PageSettings.Width, 792 * PixelsPerPoint);
  // BeginPlainSection starts a continuous section, and the header, footer and body below belong to
  // it.
  doc.BeginPlainSection();
  EXPECT_EQ(doc.CurrentSection()->SectionKind, vlskContinuous);
  doc.BeginHeader();
  Para(doc, u"head");
  doc.EndHeader();
  doc.BeginFooter();
  Para(doc, u"foot");
  doc.EndFooter();
  Para(doc, u"body");
  EXPECT_EQ(doc.CurrentSection()->Header().Count(), 1);
  EXPECT_EQ(doc.CurrentSection()->Footer().Count(), 1);
  EXPECT_EQ(doc.CurrentSection()->Body.Count(), 1);
  doc.EndDoc();
  const std::string text = ReadWholeFile(dir.File("p.rtf"));
  EXPECT_NE(text.find("\\lndscpsxn\\dntblnsbdb\\pgwsxn15840\\pghsxn12240"), std::string::npos);
  // The first page (written out when the second began) keeps its settings.
  EXPECT_LT(text.find("\\sectd{\\dntblnsbdb\\pgwsxn12240\\pghsxn15840"), text.find("\\lndscpsxn"));
  // The header's text comes before the body's, the footer's after it.
  EXPECT_LT(text.find("{\\header"), text.find("body"));
  EXPECT_LT(text.find("body"), text.find("{\\footer"));
}

TEST(RTFDoc, PathPictureInAHeaderStandsInItsAnchorParagraph) {
  // Between the header's paragraphs a picture as tall as the page makes a
  // reader grow the header, pushing the body down; inside the paragraph
  // that follows it, it is that paragraph's anchored shape.
  TempDir dir;
  TvlRTFDoc doc;
  doc.SetFileName(dir.File("p.rtf"));
  LetterPage(doc);
  doc.BeginDoc();
  UseFont(doc, "Arial", 12);
  TvlDrawnPath path;
  path.Filled = true;
  path.Verbs = {pvMoveTo, pvLineTo, pvLineTo, pvClose};
  path.Points = {{10, 10}, {600, 10}, {600, 780}};
  path.Bounds = {10, 10, 600, 780};
  path.ClipBounds = {0, 0, 612, 792};
  doc.BeginHeader();
  Para(doc, u"Running head");
  doc.DrawPathPicture({&path});
  Para(doc, u"anchor");
  doc.EndHeader();
  Para(doc, u"body");
  doc.EndDoc();
  const std::string text = ReadWholeFile(dir.File("p.rtf"));
  // The picture is found by its \emfblip word; the nearest paragraph group opening before it must
  // follow the running head and close with the \par} right after "anchor", which is 6 characters
  // long.
  const size_t pict = text.find("\\emfblip");
  ASSERT_NE(pict, std::string::npos);
  const size_t para = text.rfind("{\\pard", pict);
  ASSERT_NE(para, std::string::npos);
  EXPECT_LT(text.find("Running head"), para);
  EXPECT_EQ(text.find("\\par}", para), text.find("anchor\\par}") + 6);
}

// A document larger than what is written at a time, its finished pages
// kept in a temporary file while the next ones are made: the file holds
// the whole text, header first (with every font, including one first used
// on the last page), the pages in order, and a page after one with a page
// header clears it.
TEST(RTFDoc, LongDocumentIsWrittenWhole) {
  TempDir dir;
  TvlRTFDoc doc;
  doc.SetFileName(dir.File("long.rtf"));
  LetterPage(doc);
  doc.BeginDoc();
  UseFont(doc, "Arial", 12);
  const std::u16string line(1000, u'x');
  // Five pages of 300 paragraphs of 1000 characters, about 1.5 million characters, well past the 1
  // MiB the rendered text must exceed below.
  for (int page = 1; page <= 5; ++page) {
    if (page > 1) doc.BeginPage();
    if (page == 2) {
      doc.BeginHeader();
      Para(doc, u"head");
      doc.EndHeader();
    }
    // Courier New is used only on page 5, yet the font table at the start of the file must already
    // list it.
    if (page == 5) UseFont(doc, "Courier New", 12);
    for (int i = 0; i < 300; ++i) Para(doc, line);
    Para(doc, u"end of page " + std::u16string(1, static_cast<char16_t>(u'0' + page)));
  }
  AnsiString whole;
  // RenderDocument yields the whole text in memory, finished pages included; once ids are masked
  // it is the reference the written file must equal.
  doc.RenderDocument(whole);
  ASSERT_GT(whole.size(), 1u << 20);
  doc.EndDoc();
  const std::string text = ReadWholeFile(dir.File("long.rtf"));
  EXPECT_EQ(MaskIds(text), MaskIds(whole));
  EXPECT_EQ(text.rfind("{\\rtf1", 0), 0u);
  EXPECT_LT(text.find("{\\f1\\fmodern Courier New;}"), text.find("end of page 1"));
  size_t at = 0;
  for (char page = '1'; page <= '5'; ++page) {
    const size_t next = text.find(std::string("end of page ") + page);
    ASSERT_NE(next, std::string::npos) << page;
    EXPECT_LT(at, next) << page;
    at = next;
  }
  EXPECT_EQ(text.back(), '}');
  // The first plain header group is the one that clears page 2's header, so it lies after page 2's
  // last text and before page 3's.
  EXPECT_LT(text.find("{\\header\\pard\\plain"), text.find("end of page 3"));
  EXPECT_GT(text.find("{\\header\\pard\\plain"), text.find("end of page 2"));
}

// With no system folder for temporary files, finished pages still leave
// memory: their text waits beside the output instead, and nothing of it
// stays there.
TEST(RTFDoc, PagesLeaveMemoryWithoutASystemTemporaryFolder) {
  TempDir dir;
  const char* saved = std::getenv("TMPDIR");
  const std::string before = saved ? saved : "";
  // TMPDIR names a folder that does not exist, so no temporary file can be made in the system
  // folder.
  setenv("TMPDIR", dir.File("missing").c_str(), 1);
  {
    TvlRTFDoc doc;
    doc.SetFileName(dir.File("out.rtf"));
    LetterPage(doc);
    doc.BeginDoc();
    UseFont(doc, "Arial", 12);
    for (int page = 1; page <= 3; ++page) {
      if (page > 1) doc.BeginPage();
      Para(doc, u"page text");
      // After each BeginPage the finished page has left memory, keeping only the current section.
      EXPECT_EQ(doc.DocArea().Sections.size(), 1u) << page;
    }
    AnsiString whole;
    doc.RenderDocument(whole);
    doc.EndDoc();
    EXPECT_EQ(MaskIds(ReadWholeFile(dir.File("out.rtf"))), MaskIds(whole));
  }
  // TMPDIR is put back as it was so that later tests see the usual environment.
  if (saved)
    setenv("TMPDIR", before.c_str(), 1);
  else
    unsetenv("TMPDIR");
  // Only out.rtf remains in dir: the text that waited beside it is gone, and the missing folder
  // was never created.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(RTFDoc, ParagraphsAndRuns) {
  TvlRTFDoc doc;
  TempDir dir;
  doc.SetFileName(dir.File("r.rtf"));
  LetterPage(doc);
  doc.WriteText(u"dropped", 0, 0);  // no document, no paragraph
  doc.BeginDoc();
  doc.WriteText(u"dropped", 0, 0);  // no paragraph yet
  UseFont(doc, "Arial", 12);
  doc.BeginParagraph("");
  // WriteText's second and third arguments are letter spacing and tab position in points, stored
  // in pixels; 0.5 is written as \expndtw10 and 108 as \tx2160, both × 20.
  doc.WriteText(u"one", 0.5, 0);
  doc.WriteText(u"two", 0, 108);
  // A paragraph begun while another is open ends the first one.
  doc.BeginParagraph("");
  doc.WriteText(u"three", 0, 0);
  doc.EndParagraph();
  doc.WriteText(u"four", 0, 0);  // after the end: still the last paragraph's run
  doc.EndParagraph();
  // Two paragraphs: "one" and "two" in the first, and "three" with "four" in the second, because
  // "four" was appended after the paragraph ended.
  ASSERT_EQ(doc.Target()->Count(), 2);
  const auto* p0 = static_cast<const TvlRTFParagraph*>((*doc.Target())[0]);
  ASSERT_EQ(p0->Item.Runs.size(), 2u);
  EXPECT_DOUBLE_EQ(p0->Item.Runs[0].CharSpacing, 0.5 * PixelsPerPoint);
  EXPECT_DOUBLE_EQ(p0->Item.Runs[1].TabPosition, 108 * PixelsPerPoint);
  EXPECT_EQ(static_cast<const TvlRTFParagraph*>((*doc.Target())[1])->Item.Runs.size(), 2u);
  doc.EndDoc();
  const std::string text = ReadWholeFile(dir.File("r.rtf"));
  EXPECT_NE(text.find("\\tx2160\\f0\\cf1\\fs24\\expndtw10 one\\expndtw0 \\tab two"),
            std::string::npos);
  EXPECT_EQ(text.find("dropped"), std::string::npos);
  EXPECT_LT(text.find("three"), text.find("four"));
}

TEST(RTFDoc, ListsAndStyles) {
  TempDir dir;
  {
    TvlRTFDoc doc;
    doc.SetFileName(dir.File("l.rtf"));
    LetterPage(doc);
    doc.BeginDoc();
    UseFont(doc, "Arial", 12);
    TFont symbol;
    symbol.Name = "Symbol";
    symbol.Charset = SYMBOL_CHARSET;
    // Each Add returns the new list's index and makes it current. A paragraph in list i is written
    // with \ls(i + 1), so "bullet" gets \ls2 and "numbered" gets \ls1.
    EXPECT_EQ(doc.AddNumberedList(0, taRightJustify, 1, 4), 0);
    EXPECT_EQ(doc.AddBulletList(symbol, u'\uF0B7', taCenter, 2, 1), 1);
    EXPECT_EQ(doc.ListIndex(), 1);
    Para(doc, u"bullet");
    doc.SelectList(0);
    Para(doc, u"numbered");
    doc.EndList();
    Para(doc, u"plain");
    TFont styleFont;
    styleFont.Name = "Courier New";
    styleFont.Size = 9;
    EXPECT_EQ(doc.AddParagraphStyle(styleFont, clBlue, "Code"), 0);
    // Adding a style with the same name again returns the existing index 0 instead of making a
    // second style.
    EXPECT_EQ(doc.AddParagraphStyle(styleFont, clBlue, "Code"), 0);
    doc.BeginParagraph("Code");
    doc.WriteText(u"styled", 0, 0);
    doc.EndParagraph();
    // A paragraph naming an unknown style is written as a plain paragraph in the current font.
    doc.BeginParagraph("Unknown");
    doc.WriteText(u"unstyled", 0, 0);
    doc.EndParagraph();
    doc.EndDoc();
  }
  const std::string text = MaskIds(ReadWholeFile(dir.File("l.rtf")));
  EXPECT_NE(text.find("{\\fonttbl{\\f0\\ftech\\fcharset2 Symbol;}{\\f1\\fswiss Arial;}{\\f2\\fmodern Courier New;}}"), std::string::npos);
  EXPECT_NE(text.find("\\levelnfc23\\levelnfcn23\\leveljc1\\leveljcn1\\levelfollow2\\levelstartat1"
                      "{\\leveltext\\leveltemplateid#\\'01\\u-3913\\'3f;}{\\levelnumbers;}\\f0\\rtlch"),
            std::string::npos);
  EXPECT_NE(text.find("\\leveljc2\\leveljcn2\\levelfollow1\\levelstartat4"), std::string::npos);
  EXPECT_NE(text.find("{\\pard\\ls2\\fi0\\li0"), std::string::npos);
  EXPECT_NE(text.find("{\\pard\\ls1\\fi0\\li0"), std::string::npos);
  EXPECT_NE(text.find("{\\pard\\sl-2\\f1\\cf1\\fs24 plain"), std::string::npos);
  EXPECT_NE(text.find("{\\stylesheet{\\s11 \\ql"), std::string::npos);
  EXPECT_NE(text.find("\\ltrch\\fcs0 \\f2\\cf2\\fs18\\b0\\i0\\lang1033"), std::string::npos);
  // The style's 9-point blue Courier New becomes \f2\cf2\fs18, and a styled run repeats \s11 with
  // the full set of character words, because the reader's state after a style keyword is not
  // known.
  EXPECT_NE(text.find(" \\s11\\f2\\cf2\\fs18\\b0\\i0\\ulnone\\strike0\\charscalex100\\expndtw0 styled"),
            std::string::npos);
  EXPECT_NE(text.find("{\\pard\\sl-2\\f1\\cf1\\fs24 unstyled"), std::string::npos);
}

TEST(RTFDoc, EngineStates) {
  TvlRTFDoc doc;
  EXPECT_EQ(doc.SaveEngineState(), -1);  // only while the document is open
  TempDir dir;
  doc.SetFileName(dir.File("e.rtf"));
  doc.BeginDoc();
  UseFont(doc, "Arial", 12);
  doc.GetTextFormatting().SetLeftIndent(5);
  doc.TextEffects().TextRise = trSuperscript;
  doc.GetCurrentPageSettings().SetWidth(100);
  // Ids are handed out in order, 0 then 1; restoring brings back the font, text formatting, text
  // effects and page settings, all four checked below.
  EXPECT_EQ(doc.SaveEngineState(), 0);
  UseFont(doc, "Times", 20);
  EXPECT_EQ(doc.SaveEngineState(), 1);
  doc.GetTextFormatting().SetLeftIndent(9);
  doc.TextEffects().TextRise = trNormal;
  doc.GetCurrentPageSettings().SetWidth(300);
  doc.RestoreEngineState(0);
  EXPECT_EQ(doc.GetFont().Name, "Arial");
  EXPECT_EQ(doc.GetTextFormatting().LeftIndent(), 5);
  EXPECT_EQ(doc.TextEffects().TextRise, trSuperscript);
  EXPECT_EQ(doc.GetCurrentPageSettings().Width(), 100);
  // -1 restores the most recently saved state, here id 1 with Times.
  doc.RestoreEngineState(-1);
  EXPECT_EQ(doc.GetFont().Name, "Times");
  // Ids past the last saved one and negatives other than -1 throw EInvalidEngineState.
  for (int bad : {2, -2, 99}) {
    try {
      doc.RestoreEngineState(bad);
      ADD_FAILURE() << bad;
    } catch (const EInvalidEngineState& e) {
      EXPECT_EQ(e.Message(), "Not a valid Engine State identifier");
    }
  }
  doc.ClearEngineStates();
  EXPECT_EQ(doc.EngineStateCount(), 0);
  // With no states saved, even -1 has nothing to restore and throws.
  EXPECT_THROW(doc.RestoreEngineState(-1), EInvalidEngineState);
  doc.SaveEngineState();
  doc.EndDoc();
  // EndDoc discards the saved states.
  EXPECT_EQ(doc.EngineStateCount(), 0);
}

TEST(RTFDoc, OutOfOrderAndHostileCallsStayWellFormed) {
  TempDir dir;
  TvlRTFDoc doc;
  doc.EndParagraph();
  doc.ColumnBreak();
  doc.RestoreEngineState(5);  // not open: ignored
  doc.ClearEngineStates();
  doc.EndDoc();               // never begun: nothing happens
  doc.SetFileName(dir.File("h.rtf"));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The NaN width and 1e300 height saturate when written: the width becomes 0 and the height
  // 2147483647, the int32 maximum.
  doc.GetCurrentPageSettings().SetWidth(nan);
  doc.GetCurrentPageSettings().SetHeight(1e300);
  doc.BeginDoc();
  doc.GetFont().Name = "Odd}{\\Name";
  doc.GetTextFormatting().SetLeftIndent(-1e300);
  doc.GetTextFormatting().SetLineSpacing(nan);
  doc.BeginSection(-3, 0, {{nan, -1e300}});
  doc.SelectList(999);  // no such list: paragraphs are plain
  doc.BeginParagraph("");
  doc.WriteText(u"}{\\", nan, 1e300);
  doc.WriteText(std::u16string(3, static_cast<char16_t>(0xDC00)), 0, -5);
  doc.EndParagraph();
  doc.EndParagraph();
  doc.SelectList(-1);
  doc.BeginParagraph("");  // never ended: kept at the end
  doc.WriteText(u"last", 0, 0);
  doc.EndDoc();
  const std::string text = ReadWholeFile(dir.File("h.rtf"));
  // Counts brace depth outside escapes; the file is balanced only if depth ends at 0 and lowest,
  // the minimum depth reached, never falls below 0.
  int depth = 0, lowest = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;  // an escaped character is text
      continue;
    }
    if (text[i] == '{') ++depth;
    if (text[i] == '}') lowest = std::min(lowest, --depth);
  }
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(lowest, 0);
  // No valid list was ever selected, so no paragraph carries a \ls word.
  EXPECT_EQ(text.find("\\ls"), std::string::npos);
  EXPECT_NE(text.find("\\pgwsxn0\\pghsxn2147483647"), std::string::npos);
  // The paragraph left open is still written out, closed with \par}.
  EXPECT_NE(text.find("last\\par}"), std::string::npos);
}
