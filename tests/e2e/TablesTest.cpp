// Tables end to end: a PDF with a ruled table (a shaded header, a header
// cell over two columns, the table running on to the next page) and a table
// of text set in columns, converted and read back by LibreOffice and by
// pandoc.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/ConvertSupport.h"
#include "support/OfficeText.h"
#include "support/PdfBuilder.h"

namespace {

const char* kFonts =
    "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
    "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >> >> >>";

std::string Text(double X, double Y, const std::string& S, bool Bold = false) {
  return "BT /F" + std::string(Bold ? "2" : "1") + " 10 Tf " + std::to_string(X) + " " + std::to_string(Y) + " Td (" +
         S + ") Tj ET ";
}

// A ruled table: rows top to bottom between the ys, columns between the xs;
// Cells row by row ("" for none); the rule between the first two columns is
// left out of the first row when MergeHeader.
std::string Ruled(const std::vector<double>& Xs, const std::vector<double>& Ys,
                  const std::vector<std::vector<std::string>>& Cells, bool MergeHeader, bool Shade) {
  std::string s;
  if (Shade)
    s += "0.85 0.85 0.85 rg " + std::to_string(Xs.front()) + " " + std::to_string(Ys[1]) + " " +
         std::to_string(Xs.back() - Xs.front()) + " " + std::to_string(Ys[0] - Ys[1]) + " re f 0 0 0 rg ";
  s += "0 0 0 RG 0.5 w ";
  for (double y : Ys) s += std::to_string(Xs.front()) + " " + std::to_string(y) + " m " + std::to_string(Xs.back()) + " " + std::to_string(y) + " l S ";
  for (size_t c = 0; c < Xs.size(); ++c) {
    const double top = (MergeHeader && c == 1) ? Ys[1] : Ys.front();
    s += std::to_string(Xs[c]) + " " + std::to_string(top) + " m " + std::to_string(Xs[c]) + " " +
         std::to_string(Ys.back()) + " l S ";
  }
  // A "|" in a cell's text breaks the line there.
  for (size_t r = 0; r < Cells.size(); ++r)
    for (size_t c = 0; c < Cells[r].size(); ++c) {
      std::string t = Cells[r][c];
      double y = Ys[r] - 14;
      for (size_t bar; (bar = t.find('|')) != std::string::npos; y -= 12, t.erase(0, bar + 1))
        s += Text(Xs[c] + 4, y, t.substr(0, bar), MergeHeader && r == 0);
      if (!t.empty()) s += Text(Xs[c] + 4, y, t, MergeHeader && r == 0);
    }
  return s;
}

// A ruled table with a shaded header and a header cell over two columns, a
// table of text set in columns, and the ruled table continued on page 2.
std::string TablesDocument() {
  const std::vector<double> xs = {72, 232, 332, 432};
  std::string page1 = Text(72, 740, "Weekly orders", true);
  page1 += Ruled(xs, {720, 700, 680, 648, 628},
                 {{"Bread and rolls", "", "Amount"},
                  {"Sourdough", "40", "168.00"},
                  {"Seeded rye, sliced and|wrapped for deliveries", "25", "95.00"},
                  {"Milk rolls", "60", "150.00"}},
                 true, true);
  page1 += Text(72, 600, "Prices of the week, without rules:");
  const char* rows[4][3] = {{"Item", "Qty", "Price"}, {"Rye loaf", "25", "3.80"}, {"Cake", "1", "32.00"},
                            {"Rolls", "60", "2.50"}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) page1 += Text(72 + 180.0 * c, 570 - 16.0 * r, rows[r][c], r == 0);
  page1 += Text(72, 480, "A paragraph after the tables.");
  std::string page2 = Ruled(xs, {740, 720, 700}, {{"Croissants", "30", "45.00"}, {"Cakes", "2", "64.00"}}, false, false);
  page2 += Text(72, 660, "The orders continue next week.");
  return vltest::PdfBuilder::SimpleDocument({page1, page2}, kFonts);
}

}  // namespace

TEST(Tables, RuledAndUnruledTablesReadBackWithTheirRowsCellsBordersAndShading) {
  if (!vltest::HaveOffice()) GTEST_SKIP() << "soffice is not installed";
  vltest::TempDir dir;
  const std::string pdf = dir.File("tables.pdf"), rtf = dir.File("tables.rtf");
  std::ofstream(pdf, std::ios::binary) << TablesDocument();
  ASSERT_EQ(vltest::ConvertPdf(pdf, rtf, "", ""), "");
  const auto flat = vltest::OfficeConvert({rtf}, "fodt", dir.Path());
  ASSERT_TRUE(flat[0].has_value());
  const std::string xml = vltest::ReadWholeFile(*flat[0]);
  const std::vector<vltest::OfficeTable> tables = vltest::FlatOdtTables(xml);
  ASSERT_EQ(tables.size(), 3u) << xml;
  // The ruled table: its header cell over two columns, every cell's text,
  // the text of two lines one paragraph in its cell.
  EXPECT_EQ(tables[0], (vltest::OfficeTable{{"Bread and rolls", "", "Amount"},
                                            {"Sourdough", "40", "168.00"},
                                            {"Seeded rye, sliced and wrapped for deliveries", "25", "95.00"},
                                            {"Milk rolls", "60", "150.00"}}));
  EXPECT_NE(xml.find("table:number-columns-spanned=\"2\""), std::string::npos);
  EXPECT_EQ(tables[1], (vltest::OfficeTable{{"Item", "Qty", "Price"},
                                            {"Rye loaf", "25", "3.80"},
                                            {"Cake", "1", "32.00"},
                                            {"Rolls", "60", "2.50"}}));
  // The table continued on the next page is a table of its own there.
  EXPECT_EQ(tables[2], (vltest::OfficeTable{{"Croissants", "30", "45.00"}, {"Cakes", "2", "64.00"}}));
  // Borders and shading show; rows grow with their text.
  EXPECT_NE(xml.find("fo:background-color=\"#d9d9d9\""), std::string::npos);
  EXPECT_NE(xml.find("solid #000000"), std::string::npos);
  EXPECT_NE(xml.find("style:min-row-height"), std::string::npos);
  EXPECT_EQ(xml.find("style:row-height"), std::string::npos);
  // The text around the tables stays in its place.
  const size_t before = vltest::FindXmlText(xml, "Prices of the week"), after = vltest::FindXmlText(xml, "A paragraph after the tables.");
  EXPECT_LT(vltest::FindXmlText(xml, "Weekly orders"), vltest::FindXmlText(xml, "Bread and rolls"));
  EXPECT_LT(vltest::FindXmlText(xml, "Milk rolls"), before);
  EXPECT_LT(before, vltest::FindXmlText(xml, "Rye loaf"));
  EXPECT_LT(xml.find("Rolls</text"), after);
  EXPECT_LT(after, vltest::FindXmlText(xml, "Croissants"));
}

// pandoc, a reader that takes the RTF at its word, finds the same tables
// and keeps the text after each (it once lost the paragraph that followed a
// table to a paragraph opened before the row's end).
TEST(Tables, PandocReadsTheTablesAndTheTextAroundThem) {
  if (vltest::RunProgram({"pandoc", "--version"}, 60).Status != 0) GTEST_SKIP() << "pandoc is not installed";
  vltest::TempDir dir;
  const std::string pdf = dir.File("tables.pdf"), rtf = dir.File("tables.rtf");
  std::ofstream(pdf, std::ios::binary) << TablesDocument();
  ASSERT_EQ(vltest::ConvertPdf(pdf, rtf, "", ""), "");
  const vltest::ProgramResult text = vltest::RunProgram({"pandoc", "-f", "rtf", "-t", "plain", "--wrap=none", rtf}, 120);
  ASSERT_EQ(text.Status, 0) << text.Err;
  for (const char* phrase : {"Weekly orders", "Bread and rolls", "Amount", "Sourdough", "168.00", "Milk rolls",
                             "Prices of the week, without rules:", "Rye loaf", "32.00", "A paragraph after the tables.",
                             "Croissants", "64.00", "The orders continue next week."})
    EXPECT_NE(text.Out.find(phrase), std::string::npos) << phrase << "\n" << text.Out;
  const vltest::ProgramResult native = vltest::RunProgram({"pandoc", "-f", "rtf", "-t", "native", rtf}, 120);
  ASSERT_EQ(native.Status, 0) << native.Err;
  size_t tables = 0;
  for (size_t at = 0; (at = native.Out.find("(TableHead", at)) != std::string::npos; ++at) ++tables;
  EXPECT_EQ(tables, 3u) << native.Out;
}

// A table of a font's variants: each row's name and set number in small
// type, its glyphs in large type on a baseline a few points lower. Each row
// keeps its name beside its glyphs.
TEST(Tables, RowsSetInTwoSizesOnTheirOwnBaselinesStayRows) {
  const char* fonts =
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
      "/F3 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >> >> >>";
  auto at = [](const char* Font, double Size, double X, double Y, const std::string& S) {
    return "BT /" + std::string(Font) + " " + std::to_string(Size) + " Tf " + std::to_string(X) + " " +
           std::to_string(Y) + " Td (" + S + ") Tj ET ";
  };
  const char* rows[5][4] = {{"Jha alternate", "set 1", "jha jhb", "jhx jhy"},
                            {"Kra alternate", "set 2", "kra krb", "krx kry"},
                            {"Tra alternate", "set 3", "tra trb", "trx try"},
                            {"Shra alternate", "set 4", "sha shb", "shx shy"},
                            {"Ukar position", "set 5", "uka ukb", "ukx uky"}};
  std::string page;
  for (int r = 0; r < 5; ++r) {
    const double y = 700 - 27.0 * r;
    page += at("F1", 8, 52, y, rows[r][0]) + at("F1", 8, 154, y, rows[r][1]);
    page += at("F3", 14, 220, y - 4, rows[r][2]) + at("F3", 14, 364, y - 4, rows[r][3]);
  }
  const std::string rtf = vltest::ConvertBytes(vltest::PdfBuilder::SimpleDocument({page}, fonts));
  // The table's rows, each up to its \row.
  std::vector<std::string> tableRows;
  for (size_t from = 0, end; (end = rtf.find("\\row", from)) != std::string::npos; from = end + 4)
    tableRows.push_back(rtf.substr(from, end - from));
  for (const auto& row : rows) {
    bool together = false;
    for (const std::string& t : tableRows) {
      bool all = true;
      for (int c = 0; c < 4; ++c) all = all && vltest::FindRtfText(t, row[c]) != std::string::npos;
      together = together || all;
    }
    EXPECT_TRUE(together) << row[0] << "\n" << rtf;
  }
}

namespace {

// The cells of the RTF table rows in Rtf: per row (up to its \row) the text
// between its \cell marks, control words and all.
std::vector<std::vector<std::string>> RtfRows(const std::string& Rtf) {
  std::vector<std::vector<std::string>> rows;
  for (size_t from = 0, end; (end = Rtf.find("\\row", from)) != std::string::npos; from = end + 4) {
    const std::string row = Rtf.substr(from, end - from);
    rows.emplace_back();
    size_t start = row.rfind("\\cellx");
    start = start == std::string::npos ? 0 : start;
    for (size_t at = start; (at = row.find("\\cell", at)) != std::string::npos; at += 5) {
      if (at + 5 < row.size() && std::isalpha(static_cast<unsigned char>(row[at + 5]))) continue;
      rows.back().push_back(row.substr(start, at - start));
      start = at + 5;
    }
  }
  return rows;
}

// Whether some row of Rows holds each of Texts in a cell of its own, in
// order, the first in the row's first cell.
bool RowOfCells(const std::vector<std::vector<std::string>>& Rows, const std::vector<std::string>& Texts) {
  for (const auto& row : Rows) {
    if (row.size() < Texts.size()) continue;
    bool all = true;
    for (size_t c = 0; c < Texts.size() && all; ++c) all = vltest::FindRtfText(row[c], Texts[c]) != std::string::npos;
    if (all) return true;
  }
  return false;
}

}  // namespace

// A word processor shades a table's cell and then each line of its text
// again in the same grey: the second shading shows nothing, and a cell's
// text wrapped onto two lines stays one cell.
TEST(Tables, ALineShadedAgainInItsCellsGreyDoesNotCutTheCell) {
  const std::vector<double> xs = {72, 300, 380}, ys = {720, 700, 672, 652};
  const char* cells[3][2] = {
      {"Reason given", "Total"}, {"The network is not safe enough for", "57"}, {"No map of the paths", "11"}};
  std::string page;
  auto rect = [](double L, double T, double R, double B) {
    return std::to_string(L) + " " + std::to_string(B) + " " + std::to_string(R - L) + " " + std::to_string(T - B) +
           " re f ";
  };
  page += "0.85 g ";
  for (size_t r = 0; r + 1 < ys.size(); ++r)
    for (size_t c = 0; c + 1 < xs.size(); ++c) {
      page += rect(xs[c], ys[r], xs[c + 1], ys[r + 1]);
      // Each line of the cell's text shaded again, inside its sides.
      const int lines = r == 1 && c == 0 ? 2 : 1;
      for (int l = 0; l < lines; ++l) page += rect(xs[c] + 5, ys[r] - 14.0 * l, xs[c + 1] - 5, ys[r] - 14.0 * (l + 1));
    }
  page += "0 g 0 G 0.5 w ";
  for (double y : ys)
    page += std::to_string(xs.front()) + " " + std::to_string(y) + " m " + std::to_string(xs.back()) + " " +
            std::to_string(y) + " l S ";
  for (double x : xs)
    page += std::to_string(x) + " " + std::to_string(ys.front()) + " m " + std::to_string(x) + " " +
            std::to_string(ys.back()) + " l S ";
  for (size_t r = 0; r < 3; ++r)
    for (size_t c = 0; c < 2; ++c) page += Text(xs[c] + 6, ys[r] - 10, cells[r][c]);
  page += Text(78, ys[1] - 24, "everyone who walks");
  const std::string rtf = vltest::ConvertBytes(vltest::PdfBuilder::SimpleDocument({page}, kFonts));
  const auto rows = RtfRows(rtf);
  EXPECT_EQ(rows.size(), 3u) << rtf;
  EXPECT_TRUE(RowOfCells(rows, {"Reason given", "Total"})) << rtf;
  EXPECT_TRUE(RowOfCells(rows, {"The network is not safe enough for", "57"})) << rtf;
  bool together = false;
  for (const auto& row : rows)
    together = together || (!row.empty() && vltest::FindRtfText(row[0], "everyone who walks") != std::string::npos &&
                            vltest::FindRtfText(row[0], "safe enough") != std::string::npos);
  EXPECT_TRUE(together) << rtf;
}

// A ledger without rules whose voucher number (figures flush right) and
// voucher type (codes flush left) stand one word space apart under two
// headings: two columns. The balance's suffix ("Cr.") set a space after
// it under one heading stays in the balance's cell.
TEST(Tables, ColumnsAWordSpaceApartUnderHeadingsOfTheirOwnStayApart) {
  struct TRow {
    const char *Date, *No, *Type, *Text, *Balance;
  };
  const TRow rows[] = {{"Date", "No", "Type", "Particulars", "Balance"},
                       {"17-Aug-15", "4", "JV", "Exchange rate difference", "1200 Cr."},
                       {"17-Aug-15", "16", "BP", "Transfer", "900 Cr."},
                       {"07-Sep-15", "58", "BP", "Interest paid", "0 Dr."},
                       {"20-Oct-15", "3", "JV", "Licence key", "35 Cr."}};
  // Helvetica's advances, in thousandths of the size.
  auto width = [](const std::string& S) {
    double w = 0;
    for (char c : S) w += c == 'N' ? 722 : 556;
    return w * 10 / 1000;
  };
  std::string page;
  for (int r = 0; r < 5; ++r) {
    const double y = 700 - 14.0 * r;
    const TRow& row = rows[r];
    page += Text(72, y, row.Date) + Text(150 - width(row.No), y, row.No) + Text(154, y, row.Type) +
            Text(200, y, row.Text) + Text(360, y, row.Balance);
  }
  const std::string rtf = vltest::ConvertBytes(vltest::PdfBuilder::SimpleDocument({page}, kFonts));
  const auto cells = RtfRows(rtf);
  EXPECT_TRUE(RowOfCells(cells, {"Date", "No", "Type", "Particulars", "Balance"})) << rtf;
  for (const TRow& row : rows)
    EXPECT_TRUE(RowOfCells(cells, {row.Date, row.No, row.Type, row.Text, row.Balance})) << row.Date << "\n" << rtf;
}

// A long table of figures ruled only every third line: each line is a row
// of its own. Its header's headings, each set on two lines, stay one row.
TEST(Tables, RowsRuledEveryFewLinesOfFiguresAreARowPerLine) {
  const std::string page = Ruled({72, 172, 252, 332}, {720, 690, 646, 602},
                                 {{"State|name", "Permit|count", "Hand|gun"},
                                  {"Alabama|Alaska|Arizona", "18,870|209|2,303", "23,022|3,062|12,382"},
                                  {"Colorado|Delaware|Florida", "4,144|204|15,907", "19,784|2,152|50,796"}},
                                 false, false);
  const std::string rtf = vltest::ConvertBytes(vltest::PdfBuilder::SimpleDocument({page}, kFonts));
  const auto rows = RtfRows(rtf);
  EXPECT_EQ(rows.size(), 7u) << rtf;
  EXPECT_TRUE(RowOfCells(rows, {"State", "Permit", "Hand"})) << rtf;
  const char* lines[6][3] = {{"Alabama", "18,870", "23,022"}, {"Alaska", "209", "3,062"},
                             {"Arizona", "2,303", "12,382"},  {"Colorado", "4,144", "19,784"},
                             {"Delaware", "204", "2,152"},    {"Florida", "15,907", "50,796"}};
  for (const auto& line : lines) EXPECT_TRUE(RowOfCells(rows, {line[0], line[1], line[2]})) << line[0] << "\n" << rtf;
}
