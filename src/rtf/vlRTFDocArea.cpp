/*
 * Renders the document body: page-size and margin words converted from pixels to twips, then each
 * section in order. Sections go out all at once, in chunks handed to a callback, or through a
 * sink. The finished variants render every section but the last and drop them from Sections. A
 * header flag carried through the section loop lets a page section without a header clear an
 * earlier one; only the finished variants keep it in FHeaderBefore between calls.
 */
#include "rtf/vlRTFDocArea.h"

#include "rtf/vlRTFControlWords.h"
#include "rtf/vlRTFUtils.h"

using namespace vl::rtf;

void TvlRTFDocArea::RenderTo(AnsiString& Text) const {
  RenderPrelude(Text);
  // A null Flush becomes an empty std::function, so nothing is flushed and every section lands in
  // Text.
  RenderSections(Text, 0, nullptr);
}

void TvlRTFDocArea::RenderPrelude(AnsiString& Text) const {
  const double t = TwipsPerPixel;
  const TvlRTFPageSetup& p = PageSettings;
  Text.append(CRLF);
  AppendTwips(Text, "\\paperw", p.Width, t);
  AppendTwips(Text, "\\paperh", p.Height, t);
  AppendTwips(Text, "\\margl", p.LeftMargin, t);
  AppendTwips(Text, "\\margr", p.RightMargin, t);
  AppendTwips(Text, "\\margt", p.TopMargin, t);
  AppendTwips(Text, "\\margb", p.BottomMargin, t);
  AppendTwips(Text, "\\headery", p.HeaderHeight, t);
  AppendTwips(Text, "\\footery", p.FooterHeight, t);
  Text.append(cw::DocAreaTail);
}

namespace {
void RenderSection(AnsiString& Text, TvlRTFSection& Section, bool& HeaderBefore, TvlRTFSink* Out = nullptr) {
  if (Section.HasHeader()) HeaderBefore = true;
  // For example, with sections [header, no header, page kind], the second is marked because the
  // first set HeaderBefore.
  Section.ClearsHeader = HeaderBefore && !Section.HasHeader() && Section.SectionKind == vlskPage;
  AppendTwips(Text, "\\paperw", Section.PageSettings.Width, Section.TwipsPerPixel);
  AppendTwips(Text, "\\paperh", Section.PageSettings.Height, Section.TwipsPerPixel);
  if (Out) {
    Section.WriteTo(Text, *Out);
    Out->Offer(Text);
  } else {
    Section.RenderTo(Text);
  }
}
}  // namespace

void TvlRTFDocArea::RenderSections(AnsiString& Text, size_t Chunk,
                                   const std::function<void(AnsiString&)>& Flush) const {
  bool headerBefore = FHeaderBefore;
  for (const auto& item : Sections) {
    RenderSection(Text, *item, headerBefore);
    // The size is checked only after a whole section, so with Chunk 0 any non-empty text is
    // flushed.
    if (Flush && Text.size() > Chunk) Flush(Text);
  }
}

void TvlRTFDocArea::WriteSections(AnsiString& Text, TvlRTFSink& Out) const {
  bool headerBefore = FHeaderBefore;
  for (const auto& item : Sections) RenderSection(Text, *item, headerBefore, &Out);
}

void TvlRTFDocArea::WriteFinished(AnsiString& Text, TvlRTFSink& Out) {
  // With fewer than two sections none is finished, since the last may still grow.
  if (Sections.size() < 2) return;
  for (size_t i = 0; i + 1 < Sections.size(); ++i) {
    RenderSection(Text, *Sections[i], FHeaderBefore, &Out);
    Sections[i].reset();  // its text is out: the tree goes before the next one renders
  }
  // Keeps only the last section; the entries before it are already rendered.
  Sections.erase(Sections.begin(), Sections.end() - 1);
}

void TvlRTFDocArea::RenderFinished(AnsiString& Text) {
  if (Sections.size() < 2) return;
  for (size_t i = 0; i + 1 < Sections.size(); ++i) RenderSection(Text, *Sections[i], FHeaderBefore);
  Sections.erase(Sections.begin(), Sections.end() - 1);
}
