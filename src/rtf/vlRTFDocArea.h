// The document body: the document-level page setup and the sections.
#pragma once

#include <functional>

#include "rtf/vlRTFSection.h"

class TvlRTFDocArea : public TvlRTFElement {
public:
  explicit TvlRTFDocArea(double TwipsPerPixel) : TwipsPerPixel(TwipsPerPixel) {}

  TvlRTFSection* AddSection(uint8_t Kind) {
    Sections.push_back(std::make_unique<TvlRTFSection>(Kind, TwipsPerPixel));
    return Sections.back().get();
  }

  std::vector<std::unique_ptr<TvlRTFSection>> Sections;
  TvlRTFPageSetup PageSettings;
  double TwipsPerPixel;

  void RenderTo(AnsiString& Text) const override;
  // The page setup words that open the body, before the sections.
  void RenderPrelude(AnsiString& Text) const;
  // The sections, handed to Flush whenever the text has grown past Chunk
  // bytes after a section (Flush empties Text), so that a long document is
  // never held twice, as a tree and as one text.
  void RenderSections(AnsiString& Text, size_t Chunk, const std::function<void(AnsiString&)>& Flush) const;
  // The sections through Out (TvlRTFElement::WriteTo).
  void WriteSections(AnsiString& Text, TvlRTFSink& Out) const;
  // Renders every section but the last and lets them go: the finished
  // pages of a document, written out while the next page is made.
  void RenderFinished(AnsiString& Text);
  // RenderFinished through Out.
  void WriteFinished(AnsiString& Text, TvlRTFSink& Out);

private:
  // Whether a section rendered and let go had a page header: a later page
  // without one clears it.
  bool FHeaderBefore = false;
};
