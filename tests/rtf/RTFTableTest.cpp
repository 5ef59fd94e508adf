// Tables in the RTF writer: rows of cells with their boundaries, borders,
// shading, alignment and paragraphs, and the mends for what readers would
// lose (exact row heights, solid shading, boundaries that do not grow).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RTFTestSupport.h"
#include "rtf/vlRTFDoc.h"
#include "writer/WriterTestSupport.h"
#include "support/OfficeText.h"

using vltest::TempDir;

namespace {

// A writer speaking points on a Letter page, document begun.
struct Doc {
  TempDir dir;
  TvlRTFDoc doc;
  Doc() {
    doc.SetFileName(dir.File("t.rtf"));
    vltest::LetterPage(doc);
    doc.BeginDoc();
    TFont& f = doc.GetFont();
    f.Name = "Arial";
    f.Size = 10;
    f.Color = clBlack;
    f.Charset = DEFAULT_CHARSET;
  }
  void Cell(int Index, const std::u16string& Text) {
    doc.BeginCellParagraph(Index, "");
    doc.WriteText(Text, 0, 0);
    doc.EndParagraph();
  }
  // The body's last element as RTF.
  std::string Last() {
    AnsiString s;
    doc.Target()->Items.back()->Render(s);
    return s;
  }
  std::string All() {
    AnsiString s;
    doc.RenderDocument(s);
    return s;
  }
};

size_t Count(const std::string& t, const std::string& what) {
  size_t n = 0;
  for (size_t at = t.find(what); at != std::string::npos; at = t.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(RTFTable, ClearCellsWriteTheirBordersShadingAlignmentAndBoundaries) {
  Doc d;
  TPen& pen = d.doc.GetPen();
  pen.Style = psClear;
  pen.Width = 0;
  d.doc.GetBrush().Style = bsClear;
  EXPECT_EQ(d.doc.BeginTable(2, 0, 100), 0);
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(d.doc.NewRow(20), 0);
    d.doc.SetCellRight(0, 100);
    d.doc.SetCellRight(1, 200);
  }
  d.doc.EndTable();
  const std::string t = d.Last();
  // White is registered when the cells get their brush: colour 1 here.
  const std::string cell = "\\clbrdrl\\clbrdrt\\clbrdrr\\clbrdrb\\clshdng0\\clcfpat1\\clcbpat1\\clvertalt\\ql\\cellx";
  const std::string row = "\\pard\\trowd\\trql\\trrh400\\trleft0\r\n" + cell + "2000\r\n" + cell + "4000\r\n" +
                          "\r\n\\cell\r\n\r\n\\cell\r\n\\row ";
  EXPECT_EQ(t, "\r\n{\\fs2" + row + row + "\\pard}\r\n");
}

TEST(RTFTable, RowsCellsAndParagraphs) {
  struct Case {
    const char* name;
    void (*build)(Doc&);
    std::vector<std::string> want;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"no rows", [](Doc& d) { d.doc.BeginTable(3, 0, 0); }, {"\r\n{\\fs2\\pard}\r\n"}, {"\\trowd"}},
      {"automatic row height: one pixel, at least",
       [](Doc& d) {
         d.doc.BeginTable(1, 0, 0);
         d.doc.NewAutoRow();
         d.doc.SetCellRight(0, 50);
       },
       {"\\trrh15\\trleft0"},
       {"\\trrh-"}},
      {"two paragraphs in a cell, an empty cell after",
       [](Doc& d) {
         d.doc.BeginTable(2, 10, 0);
         d.doc.NewRow(30);
         d.doc.SetCellRight(0, 110);
         d.doc.SetCellRight(1, 210);
         d.doc.TableSettings().CellVerticalAlignment = vaCenter;
         d.doc.TableSettings().CellAlignment = 1;
         d.Cell(0, u"first");
         d.Cell(0, u"second");
       },
       {"\\trleft200\r\n", "\\clvertalc\\qr\\cellx2200", "\\clvertalt\\ql\\cellx4200",
        "\\pard\\intbl\\sl-2{", "first\r\n\\par}\r\n\\pard\\intbl", "second\r\n}\\cell\r\n\r\n\\cell\r\n"},
       {}},
      {"a row of right-to-left paragraphs keeps its cells left to right, as the page has them",
       [](Doc& d) {
         d.doc.BeginTable(2, 0, 0);
         d.doc.NewRow(20);
         d.doc.SetCellRight(0, 100);
         d.doc.SetCellRight(1, 200);
         d.Cell(0, u"12");
         d.doc.GetTextFormatting().SetRightToLeft(true);
         d.Cell(1, u"\u05E9\u05DD");
         d.doc.GetTextFormatting().SetRightToLeft(false);
         d.doc.NewRow(20);
         d.doc.SetCellRight(0, 100);
         d.Cell(0, u"left to right");
       },
       {"\\trowd\\trql\\ltrrow\\trrh400", "\\pard\\intbl\\ql\\rtlpar", "\\row \\pard\\trowd\\trql\\trrh400"},
       {}},
      {"solid shading is the cell's background colour",
       [](Doc& d) {
         d.doc.GetBrush().Style = bsSolid;
         d.doc.GetBrush().Color = clRed;
         d.doc.BeginTable(1, 0, 0);
         d.doc.NewRow(20);
         d.doc.SetCellRight(0, 100);
       },
       {"\\clshdng0\\clcfpat1\\clcbpat1\\clvertalt"},
       {"\\clshdng10000"}},
      {"a visible pen draws the four sides",
       [](Doc& d) {
         d.doc.GetPen().Style = psDash;
         d.doc.GetPen().Width = 2;
         d.doc.BeginTable(1, 0, 0);
         d.doc.NewRow(20);
         d.doc.SetCellRight(0, 100);
       },
       {"\\clbrdrl\\brdrdash\\brdrw30\\brdrt\\brdrr\\brdrb\\brdrl\\clbrdrt\\brdrdash"},
       {"\\brdrcf"}},
      {"boundaries that do not grow are moved right",
       [](Doc& d) {
         d.doc.BeginTable(3, 0, 0);
         d.doc.NewRow(20);
         d.doc.SetCellRight(0, 50);
         d.doc.SetCellRight(1, 50);
         d.doc.SetCellRight(2, 20);
       },
       {"\\cellx1000\r\n", "\\cellx1020\r\n", "\\cellx1040\r\n"},
       {}},
      {"a link in a cell stays in its cell",
       [](Doc& d) {
         d.doc.BeginTable(1, 0, 0);
         d.doc.NewRow(20);
         d.doc.SetCellRight(0, 100);
         d.doc.BeginCellParagraph(0, "");
         d.doc.WriteText(u"see ", 0, 0);
         d.doc.BeginHyperlink(u"https://example.org/", false);
         d.doc.WriteText(u"example.org", 0, 0);
         d.doc.EndHyperlink();
         d.doc.EndParagraph();
       },
       {"\\pard\\intbl", "see {\\field{\\*\\fldinst{HYPERLINK \"https://example.org/\"}}{\\fldrslt{", "example.org}}}\r\n}\\cell"},
       {}},
      {"ruled sides with width and colour; merges",
       [](Doc& d) {
         TvlCellBorders b;
         b.Left = {true, 0.5, clBlack, psSolid};
         b.Top = {true, 2, clBlue, psSolid};
         b.Right = {true, 1, clBlack, psDot};
         d.doc.BeginTable(3, 0, 0);
         for (int r = 0; r < 2; ++r) {
           d.doc.NewRow(20);
           for (int c = 0; c < 3; ++c) {
             d.doc.SetCellRight(c, 100.0 * (c + 1));
             d.doc.SetCellBorders(c, b);
           }
         }
         // Row 1: cells 1 and 2 are one; row 2: cell 0 continues the cell
         // above it.
         d.doc.SetCellMerge(0, cmUp);
         d.Cell(1, u"kept");
       },
       {"\\clbrdrl\\brdrs\\brdrw10\\clbrdrt\\brdrs\\brdrw40\\brdrcf2\\clbrdrr\\brdrdot\\brdrw20\\clbrdrb\\clshdng0",
        "\\clvmgf\\cellx2000", "\\clvmrg\\cellx2000", "kept"},
       {}},
  };
  for (const Case& c : cases) {
    Doc d;
    c.build(d);
    if (std::string(c.name).find("merges") != std::string::npos) {
      // Merge the two right cells of the first row before the table ends.
      d.doc.CurrentTable()->Cell(0, 2)->Merge = cmLeft;
    }
    d.doc.EndTable();
    const std::string t = d.Last();
    EXPECT_EQ(rtftest::Balance(t), 0) << c.name << "\n" << t;
    for (const std::string& w : c.want) EXPECT_NE(t.find(w), std::string::npos) << c.name << ": " << w << "\n" << t;
    for (const std::string& w : c.absent) EXPECT_EQ(t.find(w), std::string::npos) << c.name << ": " << w << "\n" << t;
    if (std::string(c.name).find("merges") != std::string::npos) {
      // The first row has two boundaries, the second three.
      const size_t second = t.find("\\row");
      EXPECT_EQ(Count(t.substr(0, second), "\\cellx"), 2u) << t;
      EXPECT_EQ(Count(t.substr(second), "\\cellx"), 3u) << t;
    }
  }
}

TEST(RTFTable, OutOfOrderCallsKeepTheTextAndTheGroups) {
  Doc d;
  // Table calls with no table: ignored.
  EXPECT_EQ(d.doc.NewRow(10), 1001);
  d.doc.SetCellRight(0, 10);
  d.doc.SetCellBorders(0, {});
  d.doc.EndTable();
  d.doc.BeginTable(2, 0, 0);
  // A paragraph before any row, and one for a cell that does not exist,
  // stay in the flow as ordinary paragraphs.
  d.Cell(0, u"before any row");
  d.doc.NewRow(12);
  d.doc.SetCellRight(0, 100);
  d.Cell(7, u"no such cell");
  // A paragraph left open when the next row begins stays in its row.
  d.doc.BeginCellParagraph(1, "");
  d.doc.WriteText(u"open", 0, 0);
  d.doc.NewRow(12);
  // Two tables in a row are kept apart by a paragraph a point high.
  d.doc.BeginTable(1, 0, 0);
  d.doc.NewRow(12);
  d.doc.SetCellRight(0, 80);
  d.Cell(0, u"second table");
  // A table never ended is still written.
  d.doc.BeginTable(1, 0, 0);
  d.doc.NewRow(12);
  d.Cell(0, u"never ended");
  d.doc.EndDoc();
  const std::string t = vltest::ReadWholeFile(d.doc.FileName());
  EXPECT_EQ(rtftest::Balance(t), 0) << t;
  for (const char* w : {"before any row\\par}", "no such cell\\par}", "open\r\n}\\cell", "second table",
                        "never ended"})
    EXPECT_NE(t.find(w), std::string::npos) << w << "\n" << t;
  EXPECT_EQ(Count(t, "\\trowd"), 4u);
  EXPECT_NE(t.find("\\pard}\r\n\r\n{\\pard\\sl-20\\par}\r\n\r\n{\\fs2\\pard\\trowd"),
            std::string::npos)
      << t;
}
