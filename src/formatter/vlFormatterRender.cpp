// Writing a laid-out page on a document writer: sections with their column
// layout, columns with list membership, paragraphs with their runs.
#include <algorithm>
#include <cmath>

#include "formatter/vlFormatter.h"
#include "formatter/vlFormatterElements.h"
#include "formatter/vlFormatterLines.h"

using namespace vlfmt;
using TLine = TvlFormatterTextLine;

TvlAction vlfmt::AskElement(TObject* Sender, TvlFormatterElement* Element) {
  TvlAction action = acRetain;
  TvlFormatter* f = LayoutGlobals().Formatter;
  if (f && f->OnElementDetected) f->OnElementDetected(Sender, Element, action);
  return action;
}

TvlRunLinks::TvlRunLinks(TvlDocumentWriter& Writer) : FWriter(Writer) {
  const TvlFormatter* f = LayoutGlobals().Formatter;
  FPage = f ? f->Page() : nullptr;
}

void TvlRunLinks::Run(const TvlFormatterText& R) {
  const int link = FPage && R.Link >= 0 && R.Link < static_cast<int>(FPage->Links.size()) ? R.Link : -1;
  if (link == FOpen) return;
  End();
  if (link >= 0) FWriter.BeginHyperlink(FPage->Links[link].Target, FPage->Links[link].Internal);
  FOpen = link;
}

void TvlRunLinks::End() {
  if (FOpen >= 0) FWriter.EndHyperlink();
  FOpen = -1;
}

namespace {

// Blank paragraphs for a gap, written only when the gap needs more than one.
void WriteFillers(TvlDocumentWriter& Writer, double Gap) {
  std::vector<std::unique_ptr<TvlFormatterParagraph>> fillers;
  MakeFillerParagraphs(fillers, &Writer, Gap);
  if (fillers.size() > 1)
    for (auto& p : fillers) p->Render(Writer);
}

}  // namespace

void TvlFormatterParagraph::Render(TvlDocumentWriter& Writer) {
  TvlTextFormatting& tf = Writer.GetTextFormatting();
  tf.SetAlignment(Alignment);
  tf.SetLeftIndent(LeftIndent);
  tf.SetRightIndent(RightIndent);
  tf.SetSpaceBefore(SpaceBefore);
  tf.SetUseLineSpacing(true);
  tf.SetLineSpacing(LineSpacing);
  tf.SetLineSpacingAtLeast(false);
  if (!Lines.empty() && !Lines[0]->Texts.empty())
    tf.SetRightIndent(RightIndent - Metrics(Lines[0]->Texts[0]->Font).SpaceWidth / 2);
  Writer.BeginParagraph("");
  for (const WideString& name : Bookmarks) Writer.WriteBookmarkedText(u"", name, 0, 0, 0);
  TvlRunLinks links(Writer);
  bool prevEndsWithSpace = true;
  for (const TLine* line : Lines) {
    const TvlFormatterText* prev = nullptr;
    for (size_t i = 0; i < line->Texts.size(); ++i) {
      const TvlFormatterText& run = *line->Texts[i];
      WideString text = run.Text;
      if (i == 0 && !prevEndsWithSpace) text.insert(text.begin(), u' ');
      double tab = 0;
      if (run.TabIndex != 0 && prev && std::nearbyint(prev->Left + prev->Width) != std::nearbyint(run.Left) &&
          !(line->IsListItem && run.TabIndex == 2))
        tab = run.Left - ColumnRect.Left + 2;
      links.Run(run);
      Writer.SetFont(run.Font);
      Writer.WriteText(text, run.CharSpacing, tab);
      prev = &run;
    }
    if (!line->Texts.empty()) {
      const WideString& last = line->Texts.back()->Text;
      prevEndsWithSpace = !last.empty() && last.back() == u' ';
    }
  }
  links.End();
  Writer.EndParagraph();
}

void TvlFormatterColumn::Render(TvlDocumentWriter& Writer) {
  int prevKind = 0;
  bool bulletOpen = false, numberOpen = false;
  WideChar prevBullet = u' ';
  long long prevN = -1;
  WideChar prevC = u' ';
  int lastNumbered = -1;
  // A numbered list broken off by blank paragraphs resumes. listBroken: the
  // list run ended (the kind changed or a new bullet list began) and only
  // blank paragraphs have come since; mayResume: the same before this
  // paragraph, so a numbered item that continues the count selects the last
  // numbered list again instead of starting a new one.
  bool listBroken = false, mayResume = false;
  const TvlPageGeometry& g = LayoutGlobals().Page;
  TvlFormatter* formatter = LayoutGlobals().Formatter;
  TvlFormatterPage* page = formatter ? formatter->Page() : nullptr;
  // Upward text joins the flow between paragraphs of the page's width,
  // outside lists, where it cannot change a column or a list item.
  const bool flowLines = page && Rect.Right - Rect.Left >= 0.9 * (g.Width - g.LeftMargin - g.RightMargin);
  double flowY = Rect.Top;
  for (auto& pp : Paragraphs) {
    TvlFormatterParagraph& P = *pp;
    // Where the flow stands before and after the paragraph: a line's top
    // is its baseline, the cell reaches four fifths of its height above it
    // and a fifth below; fillers step the flow down by their height.
    const TLine* first = P.Lines.empty() ? nullptr : P.Lines.front();
    const TLine* last = P.Lines.empty() ? nullptr : P.Lines.back();
    const double above = P.IsFiller || !first ? flowY : first->Top - 0.8 * first->Height();
    if (flowLines && !bulletOpen && !numberOpen) page->Drawing.WriteFlowLines(Writer, above, g.LeftMargin);
    flowY = P.IsFiller || !last ? flowY + P.LineSpacing : last->Top + 0.2 * last->Height();
    const int K = P.ListKind();
    TvlFormatterText* run = (!P.Lines.empty() && !P.Lines[0]->Texts.empty()) ? P.Lines[0]->Texts[0].get() : nullptr;
    if (K != prevKind) {
      if (prevKind != 0) Writer.EndList();
      listBroken = true;
      bulletOpen = numberOpen = false;
    }
    if (K == 1 && run) {
      WideString t = Trim(run->Text);
      if (!t.empty()) {
        WideChar b = t[0];
        run->Text = Trim(t.substr(1));
        if (!(bulletOpen && b == prevBullet)) {
          if (bulletOpen) Writer.EndList();
          Writer.AddBulletList(run->Font, b, taLeftJustify, 1, 0);
          listBroken = true;
        }
        bulletOpen = true;
        prevBullet = b;
      }
    } else if (K == 2 && run && !run->Text.empty()) {
      WideString s = run->Text.substr(0, run->Text.size() - 1);
      long long N = -1;
      size_t digits = 0;
      while (digits < s.size() && digits < 18 && IsAsciiDigit(s[digits])) ++digits;
      if (digits > 0) ReadInteger(s.substr(0, digits), N);
      WideChar c = s.empty() ? u' ' : s[0];
      size_t d = std::to_string(N).size();
      run->Text.erase(0, std::min(run->Text.size(), d + 1));
      run->Text = Trim(run->Text);
      const bool continues = N == prevN + 1 || c == prevC + 1;
      if (!(numberOpen && continues)) {
        if (numberOpen) Writer.EndList();
        if (mayResume && continues && lastNumbered >= 0) {
          Writer.SelectList(lastNumbered);
        } else {
          int idx = -2;
          if (N >= 0)
            idx = Writer.AddNumberedList(0, taLeftJustify, 0, static_cast<int>(N));
          else if (c >= u'a' && c <= u'z')
            idx = Writer.AddNumberedList(4, taLeftJustify, 0, c - u'a' + 1);
          else if (c >= u'A' && c <= u'Z')
            idx = Writer.AddNumberedList(3, taLeftJustify, 0, c - u'A' + 1);
          if (idx != -2) lastNumbered = idx;
        }
        listBroken = false;
      }
      prevN = N;
      prevC = c;
      numberOpen = true;
    }
    const bool blank = P.Count() == 1 && Trim(P.Lines[0]->GetWideLineText()).empty();
    listBroken = listBroken && blank;
    mayResume = listBroken;
    TvlAction action = AskElement(this, &P);
    if (action == acRetain)
      P.Render(Writer);
    else if (action == acLeaveSpace)
      WriteFillers(Writer, P.Rect.Bottom - P.Rect.Top);
    if (action != acDelete) prevKind = K;
  }
  if (bulletOpen || numberOpen) Writer.EndList();
}

void TvlFormatterHSection::Render(TvlDocumentWriter& Writer) {
  const bool columns = FormattingMode() == fmFormatted && !IsTable && ColumnCount() > 1;
  if (columns) Writer.BeginSection(ColumnCount() + 1, 40, ColumnSpecs);
  for (size_t i = 0; i < Contents.size(); ++i) {
    TvlFormatterElement* e = Contents[i];
    if (e->Kind == ekTable) {
      TvlAction action = AskElement(this, e);
      if (action == acDelete) continue;
      if (action == acLeaveSpace) {
        WriteFillers(Writer, e->Rect.Bottom - e->Rect.Top);
        continue;
      }
    }
    e->Render(Writer);
    if (columns && i + 1 < Contents.size()) Writer.ColumnBreak();
  }
}

int TvlFormatterPage::LinkAt(double X, double Y) const {
  int best = -1;
  double bestArea = 0;
  for (size_t i = 0; i < Links.size(); ++i) {
    const TvlDoubleRect& a = Links[i].Area;
    if (X < a.Left || X > a.Right || Y < a.Top || Y > a.Bottom) continue;
    const double area = (a.Right - a.Left) * (a.Bottom - a.Top);
    if (best < 0 || area < bestArea) {
      best = static_cast<int>(i);
      bestArea = area;
    }
  }
  return best;
}

void TvlFormatterPage::PlaceBookmarks() {
  if (Bookmarks.empty()) return;
  std::vector<TvlFormatterParagraph*> paragraphs;
  for (auto& s : Sections)
    for (TvlFormatterElement* e : s->Contents)
      if (e->Kind == ekColumn)
        for (auto& p : static_cast<TvlFormatterColumn*>(e)->Paragraphs)
          if (!p->Lines.empty() && !p->IsFiller) paragraphs.push_back(p.get());
  if (paragraphs.empty()) return;
  for (const TvlPageBookmark& b : Bookmarks) {
    // The nearest paragraph starting at or below the place (a view's top
    // stands a little above its heading), else the page's last one.
    TvlFormatterParagraph* best = nullptr;
    for (TvlFormatterParagraph* p : paragraphs) {
      const double top = p->Lines.front()->Top - p->Lines.front()->Height();
      if (top < b.Top - 4) continue;
      if (!best || top < best->Lines.front()->Top - best->Lines.front()->Height()) best = p;
    }
    if (!best) best = paragraphs.back();
    best->Bookmarks.push_back(b.Name);
  }
}

void TvlFormatterPage::Render(TvlDocumentWriter& Writer) {
  const TvlPageGeometry& g = LayoutGlobals().Page;
  PlaceBookmarks();
  // The page's drawing first, behind the text.
  WriteShapes(Writer, Paths, UsedAsRule);
  // Turned text boxes are anchored ahead of the body: a reader puts a box
  // on the page of its anchor, and the end of a long page's body can fall
  // on the next page.
  Drawing.WriteTurnedText(Writer);
  // Pictures stand relative to the text area, anchored to the paragraph
  // that follows them: the page's first.
  RenderImages(Writer);
  double lastBottom = 0;
  for (size_t k = 0; k < Sections.size(); ++k) {
    TvlFormatterHSection& s = *Sections[k];
    if (k >= 2) {
      TvlFormatterHSection& p = *Sections[k - 1];
      if (!p.IsTable && p.ColumnCount() > 1 && (s.IsTable || s.ColumnCount() == 1)) {
        p.ColumnSpecs.assign(1, TvlColumnSpec{0, g.Width - g.LeftMargin - g.RightMargin});
        Writer.BeginSection(1, 100, p.ColumnSpecs);
      }
    }
    if (k >= 1 && s.Rect.Top != 0 && lastBottom != 0) WriteFillers(Writer, s.Rect.Top - lastBottom - 14);
    lastBottom = s.Rect.Bottom;
    s.Render(Writer);
  }
  Drawing.WriteFlowLines(Writer, INFINITY, g.LeftMargin);
}
