// Writing laid-out elements on a document writer: what the host says of an
// element, and the page's links around a paragraph's runs.
#pragma once

#include <vector>

#include "formatter/vlFormatterElements.h"

namespace vlfmt {

// One stretch of a line as it is written in logical order: the visual
// piece it was cut from (an index), its text, and whether it reads right
// to left.
struct TvlLogicalPiece {
  size_t Source = 0;
  WideString Text;
  bool Rtl = false;
};
// The texts of a line's pieces, left to right as the page shows them, in
// logical order for a paragraph that runs right to left (RtlBase) or left
// to right: cut where the source piece or the direction changes, brackets
// turned where they read right to left, Arabic presentation forms as
// their letters.
std::vector<TvlLogicalPiece> LogicalPieces(const std::vector<WideString>& Visual, bool RtlBase);
// Whether a run of the line holds right-to-left letters.
bool LineHasRtl(const TvlFormatterTextLine& Line);
// Whether most of the lines' letters run right to left.
bool RightToLeftLines(const std::vector<const TvlFormatterTextLine*>& Lines);
inline bool RightToLeftLines(const std::vector<TvlFormatterTextLine*>& Lines) {
  return RightToLeftLines(std::vector<const TvlFormatterTextLine*>(Lines.begin(), Lines.end()));
}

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
