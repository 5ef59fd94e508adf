/*
 * Writes one body section as RTF in a fixed order: a start that depends on SectionKind, the header
 * (or a blank one when ClearsHeader is set), the body, the footer, and the section end. RenderTo
 * builds all of it into Text. WriteTo passes the sink down so each element list streams through
 * its own WriteTo. Lengths are stored in pixels and converted to twips with TwipsPerPixel as they
 * are written.
 */
#include "rtf/vlRTFSection.h"

#include "rtf/vlRTFControlWords.h"
#include "rtf/vlRTFUtils.h"

using namespace vl::rtf;

TvlRTFSection::TvlRTFSection(uint8_t Kind, double TwipsPerPixel)
    : TwipsPerPixel(TwipsPerPixel), SectionKind(Kind) {}

// Created on the first call, so asking for the header makes an empty list. HasHeader stays false
// until an element is added to it.
TvlRTFElements& TvlRTFSection::Header() {
  if (!HeaderElements) HeaderElements = std::make_unique<TvlRTFElements>();
  return *HeaderElements;
}

TvlRTFElements& TvlRTFSection::Footer() {
  if (!FooterElements) FooterElements = std::make_unique<TvlRTFElements>();
  return *FooterElements;
}

// Writes ColumnCount as stored, then one entry per element of Columns: its number counting from 1,
// its spacing and width, and the page's side margins.
void TvlRTFSection::RenderColumns(AnsiString& Text) const {
  const double t = TwipsPerPixel;
  const TvlRTFPageSetup& p = PageSettings;
  AppendWord(Text, "\\cols", ColumnCount);
  for (size_t i = 0; i < Columns.size(); ++i) {
    AppendWord(Text, "\\colno", static_cast<int64_t>(i + 1));
    AppendTwips(Text, "\\colsr", Columns[i].Spacing, t);
    AppendTwips(Text, "\\colw", Columns[i].Width, t);
    AppendTwips(Text, "\\marglsxn", p.LeftMargin, t);
    AppendTwips(Text, "\\margrsxn", p.RightMargin, t);
  }
}

void TvlRTFSection::RenderTo(AnsiString& Text) const { RenderWith(Text, nullptr); }

void TvlRTFSection::WriteTo(AnsiString& Text, TvlRTFSink& Out) const { RenderWith(Text, &Out); }

void TvlRTFSection::RenderWith(AnsiString& Text, TvlRTFSink* Out) const {
  // Picks streaming or plain rendering for each element list, so RenderTo and WriteTo share this
  // one body.
  auto part = [&](const TvlRTFElements& Elements) {
    if (Out)
      Elements.WriteTo(Text, *Out);
    else
      Elements.RenderTo(Text);
  };
  const double t = TwipsPerPixel;
  const TvlRTFPageSetup& p = PageSettings;
  switch (SectionKind) {
    case vlskContinuous:
      Text.append(cw::PlainSectionStart);
      break;
    case vlskColumns:
      Text.append(cw::ColumnSectionStart);
      RenderColumns(Text);
      break;
    // Any kind other than continuous or columns, vlskPage included, starts a new page with the
    // full page setup.
    default:
      Text.append(CRLF);
      Text.append(cw::PageSectionStart);
      if (p.Landscape) Text.append("\\lndscpsxn");
      Text.append("\\dntblnsbdb");
      AppendTwips(Text, "\\pgwsxn", p.Width, t);
      AppendTwips(Text, "\\pghsxn", p.Height, t);
      AppendTwips(Text, "\\marglsxn", p.LeftMargin, t);
      AppendTwips(Text, "\\margrsxn", p.RightMargin, t);
      AppendTwips(Text, "\\margtsxn", p.TopMargin, t);
      AppendTwips(Text, "\\margbsxn", p.BottomMargin, t);
      // Bin 0 writes no bin words; any other number is given for both the first page and the rest.
      if (p.BinNumber != 0) {
        AppendWord(Text, "\\binfsxn", p.BinNumber);
        AppendWord(Text, "\\binsxn", p.BinNumber);
      }
      AppendTwips(Text, "\\headery", p.HeaderHeight, t);
      AppendTwips(Text, "\\footery", p.FooterHeight, t);
      Text.append("\\sectdefaultcl");
      // A page whose flow begins in columns carries them itself.
      if (ColumnCount > 1) RenderColumns(Text);
      Text.append(CRLF);
      break;
  }
  if (HasHeader()) {
    Text.append("{\\header");
    part(*HeaderElements);
    Text.push_back('}');
    Text.append(CRLF);
  } else if (ClearsHeader) {
    // One paragraph a point high, as small as the anchor of a drawn header.
    Text.append("{\\header\\pard\\plain\\sl-20\\slmult0\\fs2\\par}");
    Text.append(CRLF);
  }
  part(Body);
  if (HasFooter()) {
    Text.append("{\\footer");
    part(*FooterElements);
    Text.push_back('}');
    Text.append(CRLF);
  }
  Text.append(cw::SectionEnd);
  Text.append(CRLF);
  Text.push_back('}');
}
