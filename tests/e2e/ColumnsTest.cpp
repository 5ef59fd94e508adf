// Pages set in columns, end to end: the sections that carry their text.
#include <gtest/gtest.h>

#include <string>

#include "e2e/ConvertSupport.h"
#include "support/PdfBuilder.h"

namespace {

const char* kHelvetica = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

// Two columns of Rows lines each, from the top of the page down.
std::string TwoColumns(int Rows) {
  std::string content;
  for (int i = 0; i < Rows; ++i) {
    const std::string y = std::to_string(720 - 14 * i);
    content += "BT /F1 11 Tf 72 " + y + " Td (West line " + std::to_string(i + 1) + " of the left column) Tj ET ";
    content += "BT /F1 11 Tf 320 " + y + " Td (East line " + std::to_string(i + 1) + " of the right column) Tj ET ";
  }
  return content;
}

}  // namespace

// A page whose text begins in columns is one section: an empty page
// section ahead of a column section would leave an empty paragraph at the
// head of the page, and the page's last line would go to the next page.
TEST(Columns, APageThatBeginsInColumnsIsOneSection) {
  const std::string rtf = vltest::ConvertBytes(vltest::PdfBuilder::SimpleDocument({TwoColumns(12)}, kHelvetica));
  // Lines a few rows down: the top row may be taken for a running head.
  const size_t west = vltest::FindRtfText(rtf, "West line 6 of");
  const size_t east = vltest::FindRtfText(rtf, "East line 6 of");
  ASSERT_NE(west, std::string::npos) << rtf;
  ASSERT_NE(east, std::string::npos) << rtf;
  EXPECT_LT(west, east);
  const size_t page = rtf.rfind("\\sectd{", west);
  ASSERT_NE(page, std::string::npos) << rtf;
  const std::string head = rtf.substr(page, west - page);
  EXPECT_EQ(head.find("\\sect\r\n"), std::string::npos) << "no section ends before the text: " << head;
  EXPECT_NE(head.find("\\cols2"), std::string::npos) << head;
}
