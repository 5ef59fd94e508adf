#include "rtf/vlRTFParagraph.h"

#include <algorithm>
#include <cmath>

#include "rtf/vlRTFCharState.h"
#include "rtf/vlRTFHeader.h"
#include "rtf/vlRTFUtils.h"

using namespace vl::rtf;

namespace {

// The formatting of right-to-left text: readers keep a second font, size
// and style for it (the associated properties), set after \rtlch.
void AppendRtlFormatting(AnsiString& Text, int FontIndex, int Size, uint8_t Style) {
  AppendWord(Text, "\\rtlch\\af", FontIndex);
  AppendWord(Text, "\\afs", static_cast<int64_t>(Size) * 2);
  Text.append((Style & vlfsBold) ? "\\ab" : "\\ab0");
  Text.append((Style & vlfsItalic) ? "\\ai" : "\\ai0");
}

}  // namespace

void TvlRTFParagraph::RenderTo(AnsiString& Text) const { RenderWith(Text, nullptr); }

void TvlRTFParagraph::WriteTo(AnsiString& Text, TvlRTFSink& Out) const { RenderWith(Text, &Out); }

void TvlRTFParagraph::RenderWith(AnsiString& Text, TvlRTFSink* Out) const {
  const size_t start = Text.size();
  try {
    RenderParagraph(Text, Out);
  } catch (...) {
    // A paragraph that cannot be rendered is left out, not the document.
    Text.resize(std::min(start, Text.size()));
  }
}

void TvlRTFParagraph::RenderParagraph(AnsiString& Text, TvlRTFSink* Out) const {
  const double t = TwipsPerPixel;
  const TvlRTFParaFormat& f = Item.TextFormatting;
  const bool inTable = (Flags & vlpfInTable) != 0;
  const TvlRTFStyle* style = nullptr;
  if (Header && StyleIndex >= 0 && StyleIndex < static_cast<int>(Header->Styles.size()))
    style = &Header->Styles[static_cast<size_t>(StyleIndex)];

  Text.append(CRLF);
  Text.append(inTable ? "\\pard\\intbl" : "{\\pard");
  // \pard sets the paragraph formatting to RTF's defaults (flush left, no
  // indents, no space before): only what differs is written. A list item
  // keeps its indents, which would otherwise be its list level's.
  const TvlRTFList* list = (Flags & vlpfListItem) && Header ? Header->ListAt(ListIndex) : nullptr;
  if (list) {
    Text.push_back('\\');
    Text.append(list->Name);
  }
  switch (f.Alignment) {
    case 1: Text.append("\\qr"); break;
    case 2: Text.append("\\qc"); break;
    case 3: Text.append("\\qj"); break;
    default:
      // Left is the default, except that a right-to-left paragraph says so.
      if (f.RightToLeft) Text.append("\\ql");
      break;
  }
  // Readers take \li and \ri of a right-to-left paragraph at its start
  // (right) and end (left), like its first-line indent and tab stops.
  if (f.RightToLeft) Text.append("\\rtlpar");
  auto length = [&](std::string_view Word, double Pixels, bool Always) {
    const int64_t twips = Twips(Pixels, t);
    if (twips != 0 || Always) AppendWord(Text, Word, twips);
  };
  length("\\fi", f.FirstLineIndent, list != nullptr);
  length("\\li", f.RightToLeft ? f.RightIndent : f.LeftIndent, list != nullptr);
  length("\\ri", f.RightToLeft ? f.LeftIndent : f.RightIndent, false);
  length("\\sb", f.SpaceBefore, false);
  if (f.UseLineSpacing) {
    Text.append("\\sl");
    if (!f.LineSpacingAtLeast) Text.push_back('-');
    // \slmult0 (not a multiple of single spacing) is the default.
    AppendInt(Text, Twips(std::fabs(f.LineSpacing), t));
  }
  if (f.BorderLeft || f.BorderRight || f.BorderTop || f.BorderBottom) {
    AnsiString spacing = "\\brsp";
    AppendInt(spacing, Twips(f.BorderSpacing, t));
    if (f.BorderLeft) Text.append("\\brdrl").append(spacing);
    if (f.BorderRight) Text.append("\\brdrr").append(spacing);
    if (f.BorderTop) Text.append("\\brdrt").append(spacing);
    if (f.BorderBottom) Text.append("\\brdrb").append(spacing);
    if (f.BorderTop || f.BorderBottom) Text.append("\\brdrbtw").append(spacing);
  }
  // Tab stops belong to the paragraph's properties, ahead of its text:
  // readers ignore stops defined after text has started.
  std::vector<int64_t> stops;
  for (const TvlTextItem& run : Item.Runs) {
    if (run.TabPosition <= 0) continue;
    const int64_t stop = Twips(run.TabPosition, t);
    if (std::find(stops.begin(), stops.end(), stop) != stops.end()) continue;
    stops.push_back(stop);
    if (run.DotLeader) Text.append("\\tldot");
    if (run.RightTab) Text.append("\\tqr");
    AppendWord(Text, "\\tx", stop);
  }
  if (inTable) Text.push_back('{');
  for (const auto& e : Anchored) {
    if (Out)
      e->WriteTo(Text, *Out);
    else
      e->RenderTo(Text);
  }

  // The reader's character formatting as the runs go: each run writes
  // only what differs from it.
  TvlRTFCharState state = TvlRTFCharState::ParagraphStart();
  TvlRTFCharState beforeField;  // the state outside the field now open
  const TvlTextItem* linked = nullptr;  // the run that opened the field now open
  // A paragraph with right-to-left text sets each run's direction: the
  // font words after \ltrch are those of left-to-right text.
  const bool bidi = f.RightToLeft ||
                    std::any_of(Item.Runs.begin(), Item.Runs.end(), [](const TvlTextItem& r) { return r.RightToLeft; });
  for (const TvlTextItem& run : Item.Runs) {
    if (linked && (run.Link != linked->Link || run.LinkInternal != linked->LinkInternal)) {
      Text.append("}}}");
      linked = nullptr;
      state = beforeField;  // the field's groups end: their formatting with them
    }
    if (!linked && !run.Link.empty()) {
      AppendHyperlinkStart(Text, run.Link, run.LinkInternal);
      linked = &run;
      beforeField = state;  // the result's group starts from the state outside
    }
    TvlRTFCharFormat want;
    // In a paragraph with right-to-left text each run says its direction
    // first: the words after \ltrch are those of left-to-right text.
    if (bidi) Text.append("\\ltrch");
    const size_t words = Text.size();
    if (style) {
      Text.append(" \\");
      Text.append(style->Keyword);
      // What a style keyword does to the formatting is the reader's
      // business: the run's is written in full after it.
      state.Forget();
      want.Font = style->FontIndex;
      want.Color = style->ColorIndex;
      want.HalfPoints = static_cast<int64_t>(style->Size) * 2;
      want.Style = style->Style;
    } else {
      want.Font = run.FontIndex;
      want.Color = run.ColorIndex;
      want.HalfPoints = static_cast<int64_t>(run.Size) * 2;
      want.Style = run.Style;
    }
    want.Scale = run.Scale;
    want.Expand = Twips(run.CharSpacing, t);
    state.MoveTo(Text, want);
    if (run.RightToLeft) {
      if (style)
        AppendRtlFormatting(Text, style->FontIndex, style->Size, style->Style);
      else
        AppendRtlFormatting(Text, run.FontIndex, run.Size, run.Style);
      Text.push_back(' ');
    } else if (bidi && Text.size() == words) {
      Text.push_back(' ');  // ends \ltrch
    }
    if (run.TabPosition > 0) Text.append("\\tab ");
    const bool bookmark = run.IsBookmark && !inTable;
    // Marked as destinations a reader may skip: one that keeps no bookmarks
    // (AbiWord) would otherwise show their names as text.
    if (bookmark) {
      Text.append("{\\*\\bkmkstart ");
      AppendEncodedText(Text, run.BookmarkName);
      Text.push_back('}');
    }
    if (run.Upward) Text.append("{\\horzvert0 ");
    AppendEncodedText(Text, run.Text);
    if (run.Upward) Text.push_back('}');
    if (bookmark) {
      Text.append("{\\*\\bkmkend ");
      AppendEncodedText(Text, run.BookmarkName);
      Text.push_back('}');
    }
  }
  if (linked) Text.append("}}}");
  if (!inTable) Text.append("\\par}");
  Text.append(CRLF);
}
