// Writing laid-out elements on a document writer: what the host says of an
// element, and the page's links around a paragraph's runs.
#pragma once

#include "formatter/vlFormatterElements.h"

namespace vlfmt {

// What the host wants done with an element (OnElementDetected); acRetain
// when no handler is assigned.
TvlAction AskElement(const TvlLayoutContext& Ctx, TObject* Sender, TvlFormatterElement* Element);

// Opens and closes a page's links around the runs of one paragraph.
class TvlRunLinks {
public:
  // Page may be null: no links.
  TvlRunLinks(TvlDocumentWriter& Writer, const TvlFormatterPage* Page);
  // Before writing R: ends the open link when R leaves it, begins R's own.
  void Run(const TvlFormatterText& R);
  void End();

private:
  TvlDocumentWriter& FWriter;
  const TvlFormatterPage* FPage = nullptr;
  int FOpen = -1;
};

}  // namespace vlfmt
