// Sections and columns: column geometry of a band, the grouping of a
// column's lines into paragraphs, spacing, alignment, indents and font fit.
#include "formatter/vlFormatterParagraphs.h"

#include <algorithm>
#include <cmath>

#include "formatter/vlFormatter.h"
#include "formatter/vlFormatterBlocks.h"
#include "formatter/vlFormatterElements.h"
#include "formatter/vlFormatterLines.h"
#include "formatter/vlFormatterRender.h"
#include "formatter/vlFormatterTables.h"
#include "writer/vlFontDesign.h"

using namespace vlfmt;
using TLine = TvlFormatterTextLine;

TvlFormatterColumn* TvlFormatterHSection::AddColumn(int Index) {
  auto c = std::make_unique<TvlFormatterColumn>(Doc);
  c->SetContext(&Context());
  TvlFormatterColumn* p = c.get();
  if (Index < 0 || Index >= static_cast<int>(Columns.size()))
    Columns.push_back(std::move(c));
  else
    Columns.insert(Columns.begin() + Index, std::move(c));
  return p;
}

void TvlFormatterColumn::JoinSideBySideLines() {
  const double tol = Context().P().Blocks.SideBySide;
  std::vector<TLine*> joined;
  joined.reserve(Lines.size());
  for (size_t i = 0; i < Lines.size();) {
    size_t j = i + 1;
    while (j < Lines.size() && j - i < kMaxRowPieces && std::fabs(Lines[j]->Top - Lines[i]->Top) < tol &&
           SideBySide(*Lines[j - 1], *Lines[j], tol) && Lines[j]->Left >= Lines[j - 1]->Right())
      ++j;
    if (j == i + 1) {
      joined.push_back(Lines[i]);
    } else {
      OwnLines.push_back(MergeLines(
          std::vector<TLine*>(Lines.begin() + static_cast<long>(i), Lines.begin() + static_cast<long>(j)), Doc, false));
      joined.push_back(OwnLines.back().get());
    }
    i = j;
  }
  Lines = std::move(joined);
}

bool TvlFormatterHSection::ComputeColumnGeometry(double LeftMargin, double RightEdge) {
  const int n = static_cast<int>(Columns.size());
  ColumnSpecs.clear();
  if (n < 2) return true;
  // The first column starts at the margin and the last ends at the text
  // area's right edge; between them each column keeps its width and its gap
  // to the next, so the widths and gaps add up to the text width.
  std::vector<double> left(n), right(n);
  for (int i = 0; i < n; ++i) {
    left[i] = Columns[i]->Rect.Left;
    right[i] = Columns[i]->Rect.Right;
  }
  left[0] = LeftMargin;
  right[n - 1] = RightEdge;
  TvlColumnSpecs specs(n);
  for (int i = 0; i < n; ++i) {
    specs[i].Width = right[i] - left[i];
    specs[i].Spacing = i + 1 < n ? left[i + 1] - right[i] : 0;
    if (!(specs[i].Width >= kMinColumnWidth) || !(specs[i].Spacing >= 0)) return false;
  }
  for (int i = 0; i < n; ++i) {
    Columns[i]->Rect.Left = left[i];
    Columns[i]->Rect.Right = right[i];
  }
  ColumnSpecs = std::move(specs);
  return true;
}

void TvlFormatterHSection::FoldColumns(double LeftMargin, double RightEdge) {
  if (Columns.size() < 2) return;
  std::vector<TvlFormatterTextLine*> lines;
  for (auto& c : Columns) lines.insert(lines.end(), c->Lines.begin(), c->Lines.end());
  std::stable_sort(lines.begin(), lines.end(), [](const TvlFormatterTextLine* a, const TvlFormatterTextLine* b) {
    if (a->Top != b->Top) return a->Top < b->Top;
    return a->Left < b->Left;
  });
  Columns.resize(1);
  Columns[0]->Lines = std::move(lines);
  Columns[0]->Rect = TvlFormatterRect(LeftMargin, Rect.Top, RightEdge, Rect.Bottom);
  ColumnSpecs.clear();
}

void TvlFormatterHSection::Layout() {
  const TvlPageGeometry& g = Context().Geometry;
  if (Table && IsTable) {
    // A table the page found and placed as a section of its own.
    Contents.assign(1, Table.get());
    Table->Layout();
    return;
  }
  IsTable = ColumnCount() > 1 && IsTableSection(*this);
  Contents.clear();
  if (IsTable && MakeSectionTable(*this)) {
    Table->Layout();
    return;
  }
  // A band whose pieces make no table after all is written as columns; one
  // that cannot be cut into columns a reader can set (overlapping, or too
  // narrow for a few words) is written as one column.
  if (ColumnCount() > 1 && !ComputeColumnGeometry(g.LeftMargin, g.Width - g.RightMargin))
    FoldColumns(g.LeftMargin, g.Width - g.RightMargin);
  for (auto& c : Columns) Contents.push_back(c.get());
  for (TvlFormatterElement* e : Contents) e->Layout();
}

namespace {

WideString FirstWord(const TLine& l) {
  if (l.Texts.empty()) return WideString();
  const WideString& t = l.Texts[0]->Text;
  size_t sp = t.find(u' ');
  return sp == WideString::npos ? t : t.substr(0, sp);
}

// The rightmost word of a line (its first in right-to-left text).
WideString LastWord(const TLine& l) {
  if (l.Texts.empty()) return WideString();
  const WideString& t = l.Texts.back()->Text;
  size_t e = t.size();
  while (e > 0 && t[e - 1] == u' ') --e;
  const size_t sp = e == 0 ? WideString::npos : t.rfind(u' ', e - 1);
  const size_t b = sp == WideString::npos ? 0 : sp + 1;
  return t.substr(b, e - b);
}

// Whether Cur continues Prev as the next line of wrapped text.
bool WrapTest(const TvlFormatterColumn& Col, const TLine& Prev, const TLine& Cur, const TLine* Ref) {
  const TvlParagraphParams& P = Col.Context().P().Paragraphs;
  if (!((Prev.TabCount == 0 && Cur.TabCount == 0) || Prev.IsListItem)) return false;
  // Right-to-left lines are read as their mirror image: they start at the
  // right, a short one ends early at the left, and the word that would
  // have been pulled up is the next line's rightmost.
  const bool rtl = !Cur.Texts.empty() && RightToLeftLines(std::vector<const TLine*>{&Prev, &Cur});
  const double PW = Col.Context().Geometry.Width;
  const bool shortPrev =
      rtl ? (PW - Col.Rect.Left) * P.ShortLineShare > PW - Prev.Left : Col.Rect.Right * P.ShortLineShare > Prev.Right();
  if (shortPrev) {
    if (Prev.Count() == 1 && Prev.Texts[0]->Font.Style == TFontStyles{fsBold}) return false;
    if (std::fabs(rtl ? Prev.Left - Cur.Left : Prev.Right() - Cur.Right()) > P.SameRaggedEdge) return false;
  }
  WideString w = rtl ? LastWord(Cur) : FirstWord(Cur);
  if (w.empty() || Cur.Texts.empty()) return false;
  double e = ExtentWidth(w, (rtl ? Cur.Texts.back() : Cur.Texts[0])->Font);
  if (Ref) return e + Prev.Width() - Ref->Width() > -P.WrapSlack;
  return e + Prev.Width() - Cur.Width() > -P.WrapSlack;
}

AnsiString FitKey(const TFont& f) { return f.Name + '\x01' + std::to_string(f.Size); }

// The size at which the run's text fits its recorded width.
int FittedSize(const TvlLayoutContext& Ctx, const TvlFormatterText& Run, bool& Reduced) {
  std::unordered_map<AnsiString, double> none;
  auto& cache = Ctx.FitCache ? *Ctx.FitCache : none;
  AnsiString key = FitKey(Run.Font);
  auto it = cache.find(key);
  if (it != cache.end()) {
    Reduced = it->second < Run.Font.Size;
    return static_cast<int>(it->second);
  }
  int size = Run.Font.Size;
  Reduced = false;
  if (Run.Font.Name == kFallbackFontName) {
    TFont f = Run.Font;
    double extent = ExtentWidth(Run.Text, f);
    while (extent > Run.Width && f.Size > Ctx.P().Paragraphs.MinFittedSize) {
      f.Size -= 1;
      Reduced = true;
      extent = ExtentWidth(Run.Text, f);
    }
    size = f.Size;
  }
  cache.emplace(key, size);
  return size;
}

void FitParagraphFont(const TvlLayoutContext& Ctx, TvlFormatterParagraph& P) {
  if (P.Lines.empty() || P.Lines[0]->Texts.empty()) return;
  TLine& first = *P.Lines[0];
  const TvlFormatterText& checked = (first.IsListItem && first.Count() > 1) ? *first.Texts[1] : *first.Texts[0];
  bool reduced = false;
  int fitted = FittedSize(Ctx, checked, reduced);
  if (!reduced) return;
  TvlFormatter* f = Ctx.Formatter;
  TvlFontSubstitutionEventArgs args;
  args.Element = &P;
  args.OriginalFont = first.Texts[0]->Font;
  args.SubstituteFont = first.Texts[0]->Font;
  args.SubstituteFont.Size = fitted;
  if (f && f->OnFontSubstituting) {
    f->OnFontSubstituting(f, args);
    for (auto& r : first.Texts) r->Font.Size = args.SubstituteFont.Size;
  }
  // Only a reduced size is carried to the later lines: their runs keep their
  // own sizes otherwise.
  for (size_t i = 1; i < P.Lines.size(); ++i)
    for (auto& r : P.Lines[i]->Texts) r->Font.Size = fitted;
}

void AlignParagraph(TvlFormatterParagraph& P, double PW) {
  const TvlParagraphParams& K = P.Context().P().Paragraphs;
  // A right-to-left paragraph is aligned as its mirror image: its lines
  // start at the right edge, its first line is indented from there.
  const bool m = P.RightToLeft;
  auto Lx = [m](const TLine& x) { return m ? -x.Right() : x.Left; };
  auto Rx = [m](const TLine& x) { return m ? -x.Left : x.Right(); };
  double rightMost = 0, leftMost = 0;
  for (size_t q = 0; q < P.Lines.size(); ++q) {
    const TLine& l = *P.Lines[q];
    if (q == 0) {
      leftMost = Lx(l);
      rightMost = Rx(l);
      continue;
    }
    const TLine& p = *P.Lines[q - 1];
    // A list item's first line starts at its marker, left of the text that
    // the next line continues under: the text's edge is the one they share.
    const double PL = q == 1 && P.ListKind() != 0 && Lx(l) > Lx(p) ? Lx(l) : Lx(p);
    const double PR = Rx(p);
    leftMost = std::min(leftMost, Lx(l));
    rightMost = std::max(rightMost, Rx(l));
    const bool last = q + 1 == P.Lines.size();
    const bool sameLeft = std::fabs(Lx(l) - PL) < K.SameEdge;
    const bool sameRight = std::fabs(Rx(l) - PR) < K.SameRaggedEdge;
    auto centredOnPage = [&](const TLine& x) { return std::fabs(x.Left - (PW - x.Right())) < K.SameRaggedEdge; };
    if (q == 1) {
      // A first line indented from the second (a paragraph indent) with
      // both lines reaching the same right edge is justified text too.
      const bool indentedFirst = PL - Lx(l) >= K.SameEdge && sameRight && !last;
      // A justified paragraph's last line never reaches past the line above
      // it: past it, the line above ended early and is no justified line.
      const bool shorterLast = last && Rx(l) <= PR + K.SameRaggedEdge;
      if ((sameLeft && (sameRight || shorterLast)) || indentedFirst)
        P.Alignment = 3;
      else if (centredOnPage(l))
        P.Alignment = 2;
      else if (sameLeft)
        P.Alignment = 0;
      else if (std::fabs(Rx(l) - PR) < K.SameEdge)
        P.Alignment = 1;
    } else if (centredOnPage(l) && centredOnPage(p)) {
      P.Alignment = (!sameLeft || !sameRight) ? 2 : 3;
    } else if (P.Alignment == 3 && sameLeft && (sameRight || last)) {
      // stays justified
    } else if (sameLeft) {
      P.Alignment = 0;
    } else if (std::fabs(Rx(l) - PR) < K.SameEdge) {
      P.Alignment = 1;
    }
  }
  const double colLeft = m ? -P.ColumnRect.Right : P.ColumnRect.Left;
  const double colRight = m ? -P.ColumnRect.Left : P.ColumnRect.Right;
  const double startIndent = leftMost - colLeft;
  const double endIndent = (P.Lines.size() == 1 && P.Alignment == 0) ? 0 : colRight - rightMost;
  // The first line's own indent (a paragraph indent), for text set from the
  // left edge (the right one in right-to-left text).
  const double first = P.Lines.empty() ? leftMost : Lx(*P.Lines.front());
  P.FirstIndent = (P.Alignment == 0 || P.Alignment == 3) && first - leftMost >= K.FirstIndent ? first - leftMost : 0;
  if (m) {
    P.RightIndent = startIndent;
    P.LeftIndent = endIndent;
    if (P.Alignment < 2) P.Alignment = static_cast<uint8_t>(1 - P.Alignment);
  } else {
    P.LeftIndent = startIndent;
    P.RightIndent = endIndent;
  }
}

bool SameFace(const TFont& A, const TFont& B) {
  return A.Name == B.Name && A.Style == B.Style && std::abs(A.Size - B.Size) <= 1;
}

// A font size that differs by one point from the paragraph's main size in
// the same face is the same size rounded the other way (a size of 10.5
// points, say, computed a hair apart on two lines): it takes the main size,
// so the text does not change size from line to line.
void EvenOutSizes(TvlFormatterParagraph& P) {
  std::vector<std::pair<const TFont*, size_t>> sizes;
  for (TLine* l : P.Lines)
    for (auto& r : l->Texts) {
      auto it = std::find_if(sizes.begin(), sizes.end(), [&](auto& e) { return SameFont(*e.first, r->Font); });
      if (it != sizes.end()) {
        it->second += r->Text.size();
      } else {
        // Text in dozens of sizes has no main size to even out to.
        if (sizes.size() >= 32) return;
        sizes.emplace_back(&r->Font, r->Text.size());
      }
    }
  if (sizes.size() < 2) return;
  const TFont main =
      *std::max_element(sizes.begin(), sizes.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  for (TLine* l : P.Lines)
    for (auto& r : l->Texts)
      if (r->Font.Name == main.Name && r->Font.Style == main.Style && std::abs(r->Font.Size - main.Size) == 1)
        r->Font.Size = main.Size;
}

// Whether a reader, filling line K of the paragraph from its left edge up to
// the paragraph's right edge (the paragraph's lines span leftMost to
// rightMost), would pull the next line's first word up onto it: then the
// source broke the line on purpose.
bool PullsUp(const TvlFormatterParagraph& P, size_t K, double leftMost, double rightMost) {
  const TLine& l = *P.Lines[K];
  const TLine& next = *P.Lines[K + 1];
  if (l.Texts.empty() || next.Texts.empty() || next.Top == l.Top) return false;
  // Right-to-left lines start at the right: the next line's first word is
  // its rightmost, and a line ends at its left.
  const bool rtl = P.RightToLeft;
  const TvlFormatterText& head = rtl ? *next.Texts.back() : *next.Texts[0];
  const TvlFormatterText& tail = rtl ? *l.Texts.front() : *l.Texts.back();
  WideString word;
  if (rtl) {
    const WideString& t = head.Text;
    size_t e = t.size();
    while (e > 0 && t[e - 1] == u' ') --e;
    const size_t sp = t.rfind(u' ', e == 0 ? 0 : e - 1);
    const size_t b = sp == WideString::npos || e == 0 ? 0 : sp + 1;
    word = t.substr(b, e - b);
  } else {
    const WideString& t = head.Text;
    size_t b = 0;
    while (b < t.size() && t[b] == u' ') ++b;
    word = t.substr(b, t.find(u' ', b) == WideString::npos ? WideString::npos : t.find(u' ', b) - b);
  }
  if (word.empty()) return false;
  const double space = Metrics(tail.Font).SpaceWidth;
  const double room = rightMost + space / 2 - leftMost;
  double used = l.Right() - l.Left;
  const uint8_t start = rtl ? 1 : 0;
  if ((P.Alignment == start || P.Alignment == 3) && K > 0) used += rtl ? rightMost - l.Right() : l.Left - leftMost;
  if ((P.Alignment == start || P.Alignment == 3) && K == 0) used += P.FirstIndent;
  return used + ExactWidth(u" ", tail.Font) + ExactWidth(word, head.Font) <
         room - P.Context().P().Paragraphs.PullUpSlack;
}

}  // namespace

namespace {

// A line of fixed-pitch text laid out with runs of blanks (a listing, a
// diagram drawn in characters): it keeps its own line, whatever the lines
// around it.
bool Preformatted(const TLine& Line) {
  // The blanks first: few lines have them, and the fonts' names are read
  // only then.
  if (Line.Texts.empty() || Line.GetWideLineText().find(u"  ") == WideString::npos) return false;
  for (const auto& r : Line.Texts)
    if (r->Font.Pitch != fpFixed && vl::FontDesignFromName(r->Font.Name) != 'm') return false;
  return true;
}

// First pass: the paragraph number of each line from list markers, tabs,
// alignment, font and the lines around it; returns the last number given.
int NumberLines(TvlFormatterColumn& C, std::vector<int>& num) {
  const int n = C.LineCount();
  const TvlParagraphParams& K = C.Context().P().Paragraphs;
  const double W = C.Rect.Right - C.Rect.Left;
  int para = 0;
  TFont prevFont;
  double PL = 0, PR = 0;
  bool prevCentred = false, prevPreformatted = false;
  for (int q = 0; q < n; ++q) {
    TLine& l = *C.Lines[q];
    const bool preformatted = Preformatted(l);
    const WideString word = FirstWord(l);
    const WideString text = l.GetWideLineText();
    int kind = 0;
    // A right-to-left line's marker would stand at its right end: such
    // lines are not taken for list items (their leftmost word ends them).
    if (static_cast<long>(word.size()) < static_cast<long>(text.size()) - 1 && !l.Texts.empty() &&
        !RightToLeftLines(std::vector<const TLine*>{&l})) {
      kind = MarkerGluedToNumber(l) ? 0 : ColumnListTest(word, l.Texts[0]->Font);
    }
    if (kind != 0 || l.TabCount > 0 || HasLeaderText(text)) {
      num[q] = ++para;
      l.IsListItem = kind != 0;
      l.ListKind = static_cast<uint8_t>(kind);
      if (!l.Texts.empty()) prevFont = (l.IsListItem && l.Count() > 1) ? l.Texts[1]->Font : l.Texts[0]->Font;
    } else {
      const bool centred = std::fabs(l.Left - (W - l.Right())) < K.SameRaggedEdge;
      // A size one point off in the same face is the same size rounded the
      // other way (see EvenOutSizes).
      const bool same = (l.Count() == 1 && SameFace(prevFont, l.Texts[0]->Font)) || l.Count() >= 2;
      bool wrap = false;
      if (q >= 1) wrap = WrapTest(C, *C.Lines[q - 1], l, q >= 2 ? C.Lines[q - 2] : nullptr);
      // A list item's text never continues left of its marker.
      const bool leftOfItem = q >= 1 && C.Lines[q - 1]->IsListItem && l.Left < C.Lines[q - 1]->Left - K.SameEdge;
      if (q == 0 || !same ||
          (std::fabs(l.Left - PL) >= K.SameEdge && std::fabs(l.Right() - PR) >= K.SameRaggedEdge &&
           !(centred && prevCentred) && !wrap) ||
          l.IsListItem || leftOfItem || preformatted || prevPreformatted)
        num[q] = ++para;
      else if (q < 2 || wrap)
        num[q] = para;
      else
        num[q] = ++para;
      if (!l.Texts.empty()) prevFont = l.Texts[0]->Font;
      prevCentred = centred;
    }
    PL = (l.IsListItem && l.Count() > 1) ? l.Texts[1]->Left : l.Left;
    PR = l.Right();
    prevPreformatted = preformatted;
  }
  return para;
}

// The size of a line's text: its largest run's.
double FontSize(const TLine& Line) {
  int size = 0;
  for (const auto& r : Line.Texts) size = std::max(size, std::abs(r->Font.Size));
  return size;
}

// Second pass: a paragraph whose line distance changes is split where it
// changes; the line and the rest of the paragraph after it move to a new
// one, which is checked on from that line (one walk per paragraph).
void SplitAtPitchChanges(TvlFormatterColumn& C, std::vector<int>& num, int para) {
  const int n = C.LineCount();
  const TvlLayoutContext& ctx = C.Context();
  std::vector<double> D(n, 0);
  for (int q = 1; q < n; ++q) D[q] = C.Lines[q]->Top - C.Lines[q - 1]->Top;
  std::vector<std::vector<int>> members(para + 1);
  for (int q = 0; q < n; ++q) members[num[q]].push_back(q);
  int largest = para;
  for (int k = 1; k <= para; ++k) {
    int count = 0, cur = k;
    for (int q : members[k]) {
      const double d = D[q], dPrev = q > 0 ? D[q - 1] : 0;
      ++count;
      const TvlParagraphParams& K = ctx.P().Paragraphs;
      const bool far =
          count == 2 && q > 0 &&
          (d > K.FarSecondLine ||
           d > K.FarSecondLineEm * std::max({FontSize(*C.Lines[q]), FontSize(*C.Lines[q - 1]), 1.0}));
      if (far || (count >= 3 && std::fabs(d - dPrev) > K.PitchChange)) {
        if (ctx.Tracing())
          ctx.Note("paragraph break before line " + std::to_string(q + 1) + ": line distance " +
                   std::to_string(std::lround(dPrev)) + " -> " + std::to_string(std::lround(d)));
        cur = ++largest;
        count = 1;
      }
      num[q] = cur;
    }
  }
}

// The paragraphs of the numbered lines, each aligned in the column.
void MakeParagraphs(TvlFormatterColumn& C, const std::vector<int>& num) {
  const int n = C.LineCount();
  for (int q = 0; q < n; ++q) C.Lines[q]->ParagraphIndex = num[q];
  for (int q = 0; q < n;) {
    auto p = std::make_unique<TvlFormatterParagraph>(C.Doc);
    TLine& first = *C.Lines[q];
    p->ColumnRect = C.Rect;
    p->Left = first.Left;
    p->Top = first.Top;
    p->IsBulletList = first.ListKind == 1;
    p->IsNumberedList = first.ListKind == 2;
    if (!first.Texts.empty()) p->Font = first.Texts[0]->Font;
    int r = q;
    for (; r < n && num[r] == num[q]; ++r) {
      TLine& l = *C.Lines[r];
      double bottom = l.Top + l.Height() + (r == q ? 2 : 0);
      p->Rect.Extend(bottom, l.Right(), l.Top, l.Left);
      C.Rect.Extend(bottom, l.Right(), l.Top, l.Left);
      p->Left = std::min(p->Left, l.Left);
      p->Top = std::min(p->Top, l.Top);
      p->Lines.push_back(&l);
    }
    p->RightToLeft = RightToLeftLines(p->Lines);
    C.Paragraphs.push_back(std::move(p));
    q = r;
  }
  for (auto& p : C.Paragraphs) p->ColumnRect = C.Rect;
  const TvlPageGeometry& g = C.Context().Geometry;
  for (auto& p : C.Paragraphs) p->SetContext(&C.Context());
  for (auto& p : C.Paragraphs) AlignParagraph(*p, g.Width);
}

// A line the source broke on purpose (a reader would pull the next word
// up onto it) ends its paragraph; inside a list item it ends with a line
// break, so the item keeps one label.
void SplitAtSourceBreaks(TvlFormatterColumn& C) {
  const TvlPageGeometry& g = C.Context().Geometry;
  std::vector<std::unique_ptr<TvlFormatterParagraph>> split;
  for (auto& pp : C.Paragraphs) {
    TvlFormatterParagraph& p = *pp;
    std::vector<size_t> cuts;
    double leftMost = p.Lines.front()->Left, rightMost = p.Lines.front()->Right();
    for (const TLine* x : p.Lines) {
      leftMost = std::min(leftMost, x->Left);
      rightMost = std::max(rightMost, x->Right());
    }
    if (rightMost - leftMost < C.Context().P().Paragraphs.HandBrokenShare * (C.Rect.Right - C.Rect.Left))
      rightMost = std::max(rightMost, C.Rect.Right);
    for (size_t k = 0; k + 1 < p.Lines.size(); ++k)
      if (PullsUp(p, k, leftMost, rightMost)) {
        // Readers spread a justified line that ends in a line break across
        // the column: the item's lines keep their fitted widths, flush left.
        if (p.ListKind() != 0) {
          p.Lines[k]->BreakAfter = true;
          if (p.Alignment == 3) p.Alignment = 0;
        } else {
          cuts.push_back(k + 1);
        }
      }
    if (cuts.empty()) {
      split.push_back(std::move(pp));
      continue;
    }
    cuts.push_back(p.Lines.size());
    size_t from = 0;
    for (size_t cut : cuts) {
      auto part = std::make_unique<TvlFormatterParagraph>(C.Doc);
      part->SetContext(&C.Context());
      part->ColumnRect = C.Rect;
      part->Font = p.Font;
      part->Left = p.Lines[from]->Left;
      part->Top = p.Lines[from]->Top;
      part->IsBulletList = from == 0 && p.IsBulletList;
      part->IsNumberedList = from == 0 && p.IsNumberedList;
      part->RightToLeft = p.RightToLeft;
      for (size_t k = from; k < cut; ++k) {
        TLine& l = *p.Lines[k];
        part->Rect.Extend(l.Top + l.Height() + (k == from ? 2 : 0), l.Right(), l.Top, l.Left);
        part->Left = std::min(part->Left, l.Left);
        part->Top = std::min(part->Top, l.Top);
        part->Lines.push_back(&l);
      }
      AlignParagraph(*part, g.Width);
      split.push_back(std::move(part));
      from = cut;
    }
  }
  C.Paragraphs = std::move(split);
}

// D when it lies in [Least, Most), else Most.
double Closer(double D, double Least, double Most) { return D >= Least && D < Most ? D : Most; }

// Line spacing: the baseline distance within a paragraph, the text height
// for a single line. The space before each paragraph is set when the page
// is placed (TvlFormatterPage::PlaceParagraphs), where the reader's
// position of the text above it is known.
void SetLineSpacing(TvlFormatterColumn& C) {
  const double tight = C.Context().P().Paragraphs.TightPitchEm;
  for (size_t i = 0; i < C.Paragraphs.size(); ++i) {
    TvlFormatterParagraph& p = *C.Paragraphs[i];
    const TLine& first = *p.Lines.front();
    const int rows = p.Rows();
    if (rows > 1) {
      p.LineSpacing = (p.Lines.back()->Top - first.Top) / (rows - 1);
    } else {
      const double H = TextHeight(first);
      p.LineSpacing = H;
      if (first.Height() > 2 && H - first.Height() >= 2) p.LineSpacing -= 0.5;
      // Set line under line with the paragraph before or after it, the
      // paragraph takes their distance: at its text height each such line
      // would push the page down a little more.
      const double least = tight * FontSize(first);
      double pitch = p.LineSpacing;
      if (i > 0) pitch = std::min(pitch, Closer(first.Top - C.Paragraphs[i - 1]->Lines.back()->Top, least, pitch));
      if (i + 1 < C.Paragraphs.size())
        pitch = std::min(pitch, Closer(C.Paragraphs[i + 1]->Lines.front()->Top - first.Top, least, pitch));
      p.LineSpacing = pitch;
    }
    EvenOutSizes(p);
    FitParagraphFont(C.Context(), p);
  }
}

}  // namespace

void TvlFormatterColumn::Layout() {
  Paragraphs.clear();
  JoinSideBySideLines();
  const int n = LineCount();
  if (n == 0) return;
  std::vector<int> num(n, 0);
  const int para = NumberLines(*this, num);
  SplitAtPitchChanges(*this, num, para);
  MakeParagraphs(*this, num);
  SplitAtSourceBreaks(*this);
  SetLineSpacing(*this);
}

int vlfmt::FitRunSize(const TvlLayoutContext& Ctx, const TvlFormatterText& Run, bool& Reduced) {
  return FittedSize(Ctx, Run, Reduced);
}
