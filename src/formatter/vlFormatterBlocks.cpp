// Page-level layout: sorting the collected lines, merging side-by-side
// lines into blocks, sign pieces, the host's line events, and cutting the
// blocks into one-column sections and multi-column bands.
#include "formatter/vlFormatterBlocks.h"

#include <algorithm>
#include <cmath>

#include "formatter/vlFormatter.h"
#include "formatter/vlFormatterElements.h"
#include "formatter/vlFormatterLines.h"
#include "formatter/vlFormatterTables.h"

using namespace vlfmt;
using TLine = TvlFormatterTextLine;

void TvlFormatterPage::SortLines() {
  std::stable_sort(Lines.begin(), Lines.end(), [](const std::unique_ptr<TLine>& a, const std::unique_ptr<TLine>& b) {
    if (a->Top != b->Top) return a->Top < b->Top;
    return a->Left < b->Left;
  });
  // Only the topmost line is flagged First; an empty page flags nothing.
  if (!Lines.empty()) Lines.front()->First = true;
}

namespace {

// The lines from Start on that sit side by side one after the other without
// colliding; returns the index of the last one looked at.
size_t TakeBlock(const std::vector<TLine*>& L, size_t Start, std::vector<size_t>& Block, double Tol) {
  // The block always holds Start, so a caller gets at least one piece even when the very next line
  // collides.
  Block.assign(1, Start);
  std::vector<TLine*> collected{L[Start]};
  size_t j = Start;
  // Growth stops at kMaxRowPieces pieces, at the first line not side by side with the one before
  // it, or at one that collides with any piece already taken; j ends as the last index taken, so
  // callers resume at j + 1.
  while (j + 1 < L.size() && Block.size() < kMaxRowPieces) {
    if (!SideBySide(*L[j], *L[j + 1], Tol) || Collides(*L[j + 1], collected)) break;
    Block.push_back(j + 1);
    collected.push_back(L[j + 1]);
    ++j;
  }
  // Only a block that runs to the list's last line has its indices reordered by Left.
  if (j + 1 == L.size())
    std::stable_sort(Block.begin(), Block.end(), [&](size_t a, size_t b) { return L[a]->Left < L[b]->Left; });
  return j;
}

// The following block's pieces each fall into a column of its own among the
// block's pieces.
bool LinesUp(const std::vector<TLine*>& L, const std::vector<size_t>& Block, const std::vector<size_t>& Next) {
  // One range per piece of the block, spanning the piece's height up to its Top; FindColumn maps
  // each next piece onto these ranges.
  std::vector<TvlFormatterRect> ranges;
  for (size_t i : Block)
    InsertRange(ranges, TvlFormatterRect(L[i]->Left, L[i]->Top - L[i]->Height(), L[i]->Right(), L[i]->Top));
  std::vector<bool> used(ranges.size(), false);
  for (size_t i : Next) {
    int c = FindColumn(ranges, L[i]->Left, L[i]->Right());
    if (c < 0) {
      // A next piece lying wholly right of every range is skipped; one left of or between the
      // ranges fails the match.
      if (L[i]->Left > ranges.back().Right) continue;
      return false;
    }
    if (used[c]) return false;
    used[c] = true;
  }
  return true;
}

// True for a bullet and its item: two pieces whose first is blank, or is one non-alphanumeric
// character in a symbol font or the fallback font.
bool TwoPieceList(const std::vector<TLine*>& L, const std::vector<size_t>& Block) {
  if (Block.size() != 2) return false;
  const TLine& first = *L[Block[0]];
  WideString t = Trim(first.GetWideLineText());
  if (t.empty()) return true;
  if (t.size() > 1 || IsAlnum(t.back()) || first.Texts.empty()) return false;
  const AnsiString& n = first.Texts[0]->Font.Name;
  return n == "Wingdings" || n == "Wingdings 2" || n == "Wingdings 3" || n == "Webdings" || n == kFallbackFontName;
}

}  // namespace

std::unique_ptr<TvlFormatterTextLine> vlfmt::MergeLines(const std::vector<TvlFormatterTextLine*>& Lines,
                                                        TvlDocumentWriter* Doc, bool ListLine) {
  // Lines must not be empty: its first line seeds the extents and gives the Id.
  auto m = std::make_unique<TLine>(Doc);
  std::vector<std::unique_ptr<TvlFormatterText>> runs;
  double left = Lines[0]->Left, right = Lines[0]->Right(), height = 0;
  for (TLine* l : Lines) {
    left = std::min(left, l->Left);
    right = std::max(right, l->Right());
    height = std::max(height, l->Height());
    // Runs with empty text are dropped; the rest are moved out, so each source line ends with no
    // runs and Absorbed set.
    for (auto& r : l->Texts)
      if (r && !r->Text.empty()) runs.push_back(std::move(r));
    l->Texts.clear();
    l->Absorbed = true;
  }
  // Runs of all lines are ordered by Left alone, so the merged line reads left to right whatever
  // the order of Lines.
  std::stable_sort(runs.begin(), runs.end(), [](auto& a, auto& b) { return a->Left < b->Left; });
  int tab = 0;
  for (auto& r : runs) {
    // Each run's TabIndex is its place after sorting: three runs get 0, 1, 2 and TabCount 2, the
    // tabs between them; no runs gives 0.
    r->TabIndex = tab++;
    m->AddText(std::move(r));
  }
  const TLine& first = *Lines[0];
  m->Id = first.Id;
  m->First = false;
  for (TLine* l : Lines) m->First = m->First || l->First;
  m->Left = left;
  // Top comes from the last of Lines, not the largest, so the caller's order decides it.
  m->Top = Lines.back()->Top;
  m->Rect.Top = m->Top;
  m->SetHeight(height);
  m->SetRight(right);
  m->TabCount = tab > 0 ? tab - 1 : 0;
  m->IsListItem = first.IsListItem || ListLine;
  return m;
}

void TvlFormatterPage::MergeBlocks() {
  const bool tabs = FormattingMode() == fmFormattedWithTabs;
  const double tol = Context().P().Blocks.SideBySide;
  std::vector<TLine*> L;
  L.reserve(Lines.size());
  // Moving the owners into owned leaves the lines where they are, so the raw pointers in L stay
  // valid while Lines and Blocks are rebuilt.
  for (auto& l : Lines) L.push_back(l.get());
  const size_t n = L.size();
  std::vector<std::unique_ptr<TLine>> owned(n);
  for (size_t i = 0; i < n; ++i) owned[i] = std::move(Lines[i]);
  Lines.clear();
  Blocks.clear();
  Blocks.reserve(n);

  // Resetting the pieces' owners destroys the originals, whose runs MergeLines already moved into
  // the merged block.
  auto mergeBlock = [&](const std::vector<size_t>& blk, bool listLine) {
    std::vector<TLine*> lines;
    for (size_t i : blk) lines.push_back(L[i]);
    Blocks.push_back(MergeLines(lines, Doc, listLine));
    for (size_t i : blk) owned[i].reset();
  };

  // Set after a block was kept as separate pieces; without tabs, the next side-by-side block is
  // then merged only if it is a list line, so a run of aligned rows stays unmerged.
  bool keptSeparate = false;
  std::vector<size_t> blk, next;
  size_t i = 0;
  while (i < n) {
    if (i + 1 < n && SideBySide(*L[i], *L[i + 1], tol)) {
      size_t e = TakeBlock(L, i, blk, tol);
      // One piece comes back when, for instance, the line after it collides at once; it goes
      // through unchanged.
      if (blk.size() == 1) {
        Blocks.push_back(std::move(owned[blk[0]]));
        keptSeparate = false;
        i = e + 1;
        continue;
      }
      bool listLine = TwoPieceList(L, blk);
      bool merge = tabs;
      if (!tabs) {
        // No following block counts as one that does not line up.
        bool linesUp = false;
        if (e + 1 < n) {
          // The next block is gathered only for the alignment test; i still moves to e + 1, so it
          // is taken again on the next turn.
          TakeBlock(L, e + 1, next, tol);
          linesUp = LinesUp(L, blk, next);
        }
        // A block followed by one that lines up stays separate; one with nothing after it, or
        // followed by one that does not line up, is merged unless the block before was kept
        // separate; a list line is always merged.
        merge = (!linesUp && !keptSeparate) || listLine;
      }
      if (merge) {
        mergeBlock(blk, listLine);
        keptSeparate = false;
      } else {
        for (size_t k : blk) Blocks.push_back(std::move(owned[k]));
        keptSeparate = true;
      }
      i = e + 1;
    } else {
      Blocks.push_back(std::move(owned[i]));
      keptSeparate = false;
      ++i;
    }
  }
}

void TvlFormatterPage::AttachSignPieces() {
  const TvlBlockParams& P = Context().P().Blocks;
  // Only the first run's trimmed text is tested against the four marks.
  auto isSign = [](const TLine& l) {
    if (l.Texts.empty()) return false;
    WideString t = Trim(l.Texts[0]->Text);
    return t == u"\u00AE" || t == u"\u00A9" || t == u"TM" || t == u"\u2122";
  };
  size_t i = 0;
  while (i + 1 < Blocks.size()) {
    TLine* s = Blocks[i].get();
    bool signRemoved = false;
    if (isSign(*s) && SideBySide(*s, *Blocks[i + 1], P.SignSideBySide)) {
      // Top is a piece's lower edge and Top - Height its upper one, so Ts to Bs is the sign's
      // vertical span.
      const double Hs = s->Height(), Ts = s->Top - s->Height(), Bs = s->Top;
      for (size_t j = i + 1; j < Blocks.size(); ++j) {
        TLine* c = Blocks[j].get();
        const double Hc = c->Height(), Tc = c->Top - c->Height(), Bc = c->Top;
        // A block much shorter than the sign whose upper edge falls inside the sign's span is
        // taken into the sign.
        if (Hc < P.SignHeightShare * Hs && Tc > Ts && Tc < Bs) {
          InsertPiece(*s, *c);
          Blocks.erase(Blocks.begin() + j);
          break;
        }
        // A block much taller than the sign, reaching from above the sign's upper edge to below
        // it, takes the sign in instead.
        if (P.SignHeightShare * Hc > Hs && Tc < Ts && Bc > Ts) {
          InsertPiece(*c, *s);
          Blocks.erase(Blocks.begin() + i);
          signRemoved = true;
          break;
        }
        // The scan ends at the first block no longer beside the sign.
        if (!SideBySide(*s, *c, P.SignSideBySide)) break;
      }
    }
    // After the sign was erased, index i already holds the next block, so i stays; the loop bound
    // is reread after each erase.
    if (!signRemoved) ++i;
  }
}

void TvlFormatterPage::OfferBlocks() {
  TvlFormatter* f = Context().Formatter;
  for (auto& b : Blocks) b->RemoveDuplicates();
  if (!f || !f->OnElementDetected) return;
  // A deletion restarts the walk from the last block, so the host sees the
  // blocks after the deleted one again.
  long k = static_cast<long>(Blocks.size()) - 1;
  while (k >= 0) {
    // The action is reset for each call, so a host that sets nothing keeps the block.
    TvlAction action = acRetain;
    f->OnElementDetected(this, Blocks[k].get(), action);
    // Each deletion shortens Blocks, so the walk ends even if the host deletes everything; with
    // three blocks and index 1 deleted, the walk resumes at the new last, the former index 2.
    if (action == acDelete) {
      Blocks.erase(Blocks.begin() + k);
      k = static_cast<long>(Blocks.size()) - 1;
      continue;
    }
    --k;
  }
}

void TvlFormatterPage::SplitRunningLines(std::vector<TvlFlowSlice>& Slices) {
  // The page's blocks in order: the head is at the top of the first
  // slices, the foot at the end of the last.
  std::vector<size_t> count;
  for (TvlFlowSlice& slice : Slices) {
    // count keeps each slice's share so the remaining blocks can be dealt back once the running
    // ones are gone.
    count.push_back(slice.Blocks.size());
    for (auto& b : slice.Blocks) Blocks.push_back(std::move(b));
    slice.Blocks.clear();
  }
  const size_t before = Blocks.size();
  const size_t head = SplitRunningBlocks();
  // SplitRunningBlocks returns only the head count; the foot count is whatever else left Blocks.
  size_t foot = before - Blocks.size() - head;
  // Head lines come off the first slices forward, foot lines off the last slices backward: counts
  // {2, 3} with a head of 3 and a foot of 1 become {0, 2}, then {0, 1}.
  for (size_t s = 0, h = head; s < count.size() && h > 0; ++s) {
    const size_t take = std::min(h, count[s]);
    count[s] -= take;
    h -= take;
  }
  for (size_t s = count.size(); s-- > 0 && foot > 0;) {
    const size_t take = std::min(foot, count[s]);
    count[s] -= take;
    foot -= take;
  }
  size_t k = 0;
  for (size_t s = 0; s < Slices.size(); ++s)
    for (size_t n = 0; n < count[s]; ++n) Slices[s].Blocks.push_back(std::move(Blocks[k++]));
  Blocks.clear();
}

size_t TvlFormatterPage::SplitRunningBlocks() {
  const TvlLayoutContext& ctx = Context();
  const TvlRunningParams& P = ctx.P().Running;
  TvlRunningMemory none;
  // Without a formatter the memory is a local, so nothing carries to the next page.
  TvlRunningMemory& memory = Formatter ? Formatter->Running() : none;
  const TvlPageGeometry& g = ctx.Geometry;
  PrevHadHead = memory.HadHead;
  PrevHadFoot = memory.HadFoot;
  // next records the key and Top of every line looked at, taken or not, and replaces memory for
  // the next page.
  TvlRunningMemory next;
  // A line in the top or bottom eighth of the page, among its first or last
  // three, is running when the page before had the same text (page numbers
  // aside) on the same baseline, or when it is a short line holding the
  // page's number. The lines taken are the outermost running ones in a row.
  const size_t kMost = P.MostLines;
  const double zone = g.Height * P.ZoneShare;
  // Whether a line was taken for repeating the page before's, not only for
  // holding this page's number.
  bool repeated = false;
  // A match needs the same baseline within SameBaseline and either equal keys or one key
  // containing the other, the contained one having at least PartialKey characters; failing that,
  // the page-number test decides.
  auto running = [&](const TLine& l, const std::vector<TvlRunningLine>& before, const WideString& key) {
    // Pieces side by side may be one line on one page and two on the next.
    for (const TvlRunningLine& r : before)
      if (std::fabs(r.Top - l.Top) <= P.SameBaseline &&
          (r.Key == key || (key.size() >= P.PartialKey && r.Key.find(key) != WideString::npos) ||
           (r.Key.size() >= P.PartialKey && key.find(r.Key) != WideString::npos))) {
        repeated = true;
        return true;
      }
    return IsPageNumberLine(l, Number);
  };
  size_t head = 0;
  bool headRun = true;
  for (size_t k = 0; k < Blocks.size() && k < kMost && Blocks[k]->Top <= zone; ++k) {
    const WideString key = RunningKey(*Blocks[k]);
    if (key.empty()) break;
    next.Head.push_back({key, Blocks[k]->Top});
    // A piece beside a running one (a chapter's title left of the page's
    // number) runs with it.
    headRun = headRun && (running(*Blocks[k], memory.Head, key) ||
                          (head > 0 && std::fabs(Blocks[head - 1]->Top - Blocks[k]->Top) <= P.SameBaseline));
    if (headRun) head = k + 1;
  }
  size_t foot = 0;
  bool footRun = true;
  // Lines taken for the head are not looked at again, so head and foot never share a block.
  for (size_t k = 0; k < Blocks.size() - head && k < kMost; ++k) {
    const TLine& l = *Blocks[Blocks.size() - 1 - k];
    // The foot search stops at a line whose upper edge lies above the bottom zone.
    if (l.Top - l.Height() < g.Height - zone) break;
    const WideString key = RunningKey(l);
    if (key.empty()) break;
    next.Foot.push_back({key, l.Top});
    footRun = footRun && (running(l, memory.Foot, key) ||
                          (foot > 0 && std::fabs(Blocks[Blocks.size() - foot]->Top - l.Top) <= P.SameBaseline));
    if (footRun) foot = k + 1;
  }
  // A page whose every line would go (a slide's one line, "Algorithms
  // [2, 3]" on page 3) keeps them when only a number made them running.
  if (head + foot >= Blocks.size() && !repeated) head = foot = 0;
  // The column holds raw pointers while RunningBlocks takes ownership; it spans the page's text
  // area.
  auto column = [&](size_t from, size_t to) {
    auto c = std::make_unique<TvlFormatterColumn>(Doc);
    c->SetContext(&ctx);
    c->Rect = TvlFormatterRect(g.LeftMargin, g.TopMargin, g.Width - g.RightMargin, g.Height - g.BottomMargin);
    for (size_t k = from; k < to; ++k) {
      c->Lines.push_back(Blocks[k].get());
      RunningBlocks.push_back(std::move(Blocks[k]));
    }
    return c;
  };
  // The foot is cut first: shrinking the back leaves the head's indices from 0 untouched, which
  // erasing the head first would shift.
  if (foot > 0) {
    Foot = column(Blocks.size() - foot, Blocks.size());
    Blocks.resize(Blocks.size() - foot);
  }
  if (head > 0) {
    Head = column(0, head);
    Blocks.erase(Blocks.begin(), Blocks.begin() + static_cast<long>(head));
  }
  next.HadHead = Head != nullptr;
  next.HadFoot = Foot != nullptr;
  memory = std::move(next);
  if (Head) Head->Layout();
  if (Foot) Foot->Layout();
  if (head > 0 && ctx.Tracing()) ctx.Note("running head: " + std::to_string(head) + " line(s)");
  if (foot > 0 && ctx.Tracing()) ctx.Note("running foot: " + std::to_string(foot) + " line(s)");
  return head;
}

// ---------------------------------------------------------------------------
// Bands

namespace {

// Ranges[c] is the horizontal extent of Sec.Columns[c]; Bottom is the greatest Top + Height of the
// tracked blocks, D the last gap from Bottom to a block's Top.
struct TvlBand {
  const std::vector<std::unique_ptr<TLine>>& B;
  TvlFormatterHSection& Sec;
  std::vector<TvlFormatterRect> Ranges;
  double Bottom = 0;
  double D = 0;

  TvlFormatterRect BoxOf(const TLine& b) const {
    // The box is one space height tall up to Top, measured on the first run's font; a block
    // without runs gets a box of no height.
    double sh = b.Texts.empty() ? 0 : Metrics(b.Texts[0]->Font).SpaceHeight;
    return TvlFormatterRect(b.Left, b.Top - sh, b.Right(), b.Top);
  }
  void Track(const TLine& b) {
    D = b.Top - Bottom;
    Bottom = std::max(Bottom, b.Top + b.Height());
  }
  void Place(TLine& b, int Col, const TvlFormatterRect* RowBox) {
    Sec.Columns[Col]->Lines.push_back(&b);
    if (!b.Texts.empty()) Sec.Font = b.Texts[0]->Font;
    if (RowBox)
      Sec.Rect.Extend(RowBox->Bottom, RowBox->Right, RowBox->Top, RowBox->Left);
    else
      Sec.Rect.Extend(b.Top + b.Height(), b.Right(), b.Top, b.Left);
  }
  // A new range for the block's box, with its column at the same position.
  int NewColumn(const TLine& b) {
    TvlFormatterRect box = BoxOf(b);
    int idx = InsertRange(Ranges, box);
    TvlFormatterColumn* c;
    // The first range reuses the column the section was created with; later ones add a column at
    // the range's index, -1 appending when it landed last.
    if (Ranges.size() == 1)
      c = Sec.Columns[0].get();
    else
      c = Sec.AddColumn(idx == static_cast<int>(Ranges.size()) - 1 ? -1 : idx);
    c->Rect = box;
    return idx;
  }
};

}  // namespace

size_t TvlFormatterPage::DetectBand(const std::vector<std::unique_ptr<TLine>>& Blocks, TvlFormatterHSection& Sec,
                                    size_t F, size_t* FirstRunEnd) {
  const size_t n = Blocks.size();
  const TvlBlockParams& P = Context().P().Blocks;
  TvlBand band{Blocks, Sec, {}, 0, 0};

  // First run: the blocks side by side one after the other.
  size_t s = F;
  bool endedInRange = false;
  while (s + 1 < n && s - F + 1 < kMaxRowPieces && SideBySide(*Blocks[s], *Blocks[s + 1], P.SideBySide)) {
    TLine& b = *Blocks[s];
    TvlFormatterRect box = band.BoxOf(b);
    int c = FindColumn(band.Ranges, box.Left, box.Right);
    // A piece landing in an existing range ends the first run; it is placed in that column, whose
    // rectangle is reset to the range.
    if (c < 0) {
      c = band.NewColumn(b);
      band.Place(b, c, nullptr);
      band.Track(b);
      ++s;
      continue;
    }
    band.Place(b, c, nullptr);
    Sec.Columns[c]->Rect = band.Ranges[c];
    band.Track(b);
    endedInRange = true;
    break;
  }
  // When the run ends for lack of a side-by-side neighbour or at the piece limit, the block at s
  // still gets a column of its own.
  if (!endedInRange) {
    int c = band.NewColumn(*Blocks[s]);
    band.Place(*Blocks[s], c, nullptr);
    band.Track(*Blocks[s]);
  }
  // s is the last block placed; FirstRunEnd hands it to the caller, which may merge the first run.
  size_t result = s;
  if (FirstRunEnd) *FirstRunEnd = s;

  // Rows below the first run.
  std::vector<size_t> row;
  std::vector<TLine*> collected;
  std::vector<int> cols;
  while (result + 1 < n) {
    size_t j = result + 1;
    row.assign(1, j);
    collected.assign(1, Blocks[j].get());
    while (j + 1 < n && row.size() < kMaxRowPieces && SideBySide(*Blocks[j], *Blocks[j + 1], P.SideBySide) &&
           !Collides(*Blocks[j + 1], collected)) {
      ++j;
      row.push_back(j);
      collected.push_back(Blocks[j].get());
    }
    if (j + 1 == n)
      std::stable_sort(row.begin(), row.end(), [&](size_t a, size_t b) { return Blocks[a]->Left < Blocks[b]->Left; });

    // Nothing is placed until the row is accepted, so restoring the ranges and cutting the columns
    // back fully undoes a refused row.
    const std::vector<TvlFormatterRect> savedRanges = band.Ranges;
    const size_t savedColumns = Sec.Columns.size();
    double rowBottom = band.Bottom, rowD = band.D;
    // prevTop starts at the last placed block, so a row's first piece on that same Top may also
    // open a column.
    double prevTop = Blocks[result]->Top;
    bool refused = false;
    cols.clear();
    for (size_t idx : row) {
      TLine& b = *Blocks[idx];
      TvlFormatterRect box = band.BoxOf(b);
      int c = FindColumn(band.Ranges, box.Left, box.Right);
      // A piece on the previous piece's Top reaching past the last range's right edge gets a new
      // column at the right.
      if (c < 0 && b.Top == prevTop && !band.Ranges.empty() && b.Right() > band.Ranges.back().Right) {
        band.Ranges.push_back(box);
        Sec.AddColumn(-1)->Rect = box;
        c = static_cast<int>(band.Ranges.size()) - 1;
      }
      if (c < 0) {
        refused = true;
        break;
      }
      double dist = b.Top - rowBottom;
      // In a section that reads as a table, a row gap more than BandRowJump larger than the
      // previous gap ends the band.
      if (rowD > 0 && dist - rowD > P.BandRowJump && vlfmt::IsTableSection(Sec)) {
        refused = true;
        break;
      }
      rowD = dist;
      rowBottom = std::max(rowBottom, b.Top + b.Height());
      cols.push_back(c);
      prevTop = b.Top;
    }
    if (!refused) {
      for (size_t k = 2; k < cols.size() && !refused; ++k)
        if (cols[k] == cols[k - 1] && cols[k - 1] == cols[k - 2]) refused = true;
      bool twoInOne = false;
      for (size_t k = 1; k < cols.size(); ++k)
        if (cols[k] == cols[k - 1]) twoInOne = true;
      if (twoInOne && rowBottom > band.Bottom) {
        double rise = rowBottom - band.Bottom;
        // rise - fromFirst equals the row's first Top minus band.Bottom, so a row with two pieces
        // in one column is refused when it starts more than BandRise below the band.
        double fromFirst = rowBottom - Blocks[row[0]]->Top;
        if (rise - fromFirst > P.BandRise) refused = true;
      }
    }
    if (refused) {
      band.Ranges = savedRanges;
      Sec.Columns.resize(savedColumns);
      break;
    }
    for (size_t k = 0; k < row.size(); ++k) {
      TLine& b = *Blocks[row[k]];
      TvlFormatterRect box = band.BoxOf(b);
      // Each accepted piece widens its range, which becomes its column's rectangle, and is placed
      // with its own box.
      TvlFormatterRect& r = band.Ranges[cols[k]];
      r.Left = std::min(r.Left, box.Left);
      r.Top = std::min(r.Top, box.Top);
      r.Right = std::max(r.Right, box.Right);
      r.Bottom = std::max(r.Bottom, box.Bottom);
      band.Place(b, cols[k], &box);
      Sec.Columns[cols[k]]->Rect = r;
    }
    band.Bottom = rowBottom;
    band.D = rowD;
    // On refusal result stays at the end of the last accepted row, which is what the function
    // returns.
    result = j;
  }
  return result;
}

void TvlFormatterPage::BuildSections(std::vector<std::unique_ptr<TLine>>& Blocks,
                                     std::vector<std::unique_ptr<TvlFormatterHSection>>& Sections) {
  const TvlLayoutContext& ctx = Context();
  const TvlPageGeometry& g = ctx.Geometry;
  TvlFormatterHSection* cur = nullptr;
  TvlFormatterColumn* curCol = nullptr;
  // A one-column section spanning the page's text area becomes current; after a band cur is null,
  // so the next plain block opens a new one.
  auto newOneColumn = [&]() {
    auto s = std::make_unique<TvlFormatterHSection>(Doc);
    s->SetContext(&ctx);
    curCol = s->AddColumn();
    curCol->Rect = TvlFormatterRect(g.LeftMargin, g.TopMargin, g.Width - g.RightMargin, g.Height - g.BottomMargin);
    cur = s.get();
    Sections.push_back(std::move(s));
  };
  // With touch false the block is added without changing the section's font or rectangle.
  auto add = [&](TLine* b, bool touch) {
    curCol->Lines.push_back(b);
    if (!touch) return;
    if (!b->Texts.empty()) cur->Font = b->Texts[0]->Font;
    cur->Rect.Extend(b->Top + b->Height(), b->Right(), b->Top, b->Left);
  };
  newOneColumn();
  size_t n = Blocks.size();
  if (n == 0) return;
  // With tabs no bands are looked for: every block goes into the one section, the last without
  // touching it.
  if (FormattingMode() == fmFormattedWithTabs) {
    for (size_t i = 0; i + 1 < n; ++i) add(Blocks[i].get(), true);
    add(Blocks[n - 1].get(), false);
    return;
  }
  size_t i = 0;
  while (i + 2 <= n) {
    if (SideBySide(*Blocks[i], *Blocks[i + 1], ctx.P().Blocks.SideBySide)) {
      auto sec = std::make_unique<TvlFormatterHSection>(Doc);
      sec->SetContext(&ctx);
      sec->AddColumn();
      size_t firstRun = i;
      size_t e = DetectBand(Blocks, *sec, i, &firstRun);
      // A band in which at most one column goes on below its first row is
      // one line of side-by-side pieces (a running head, a signature line)
      // with ordinary text under one piece: the row becomes one line with
      // tabs, and the text below it is laid out as usual.
      size_t continued = 0;
      for (auto& c : sec->Columns) continued += c->Lines.size() > 1;
      // Blocks 4 to 6 as the first run with one column continuing become one merged line at 4, two
      // blocks are erased, and the next turn looks at index 5, the former 7; sec, pointing at
      // erased blocks, is dropped.
      if (e > i && continued <= 1 && firstRun > i) {
        std::vector<TLine*> row;
        for (size_t k = i; k <= firstRun; ++k) row.push_back(Blocks[k].get());
        std::unique_ptr<TLine> merged = MergeLines(row, Doc, false);
        Blocks.erase(Blocks.begin() + static_cast<long>(i) + 1, Blocks.begin() + static_cast<long>(firstRun) + 1);
        Blocks[i] = std::move(merged);
        n = Blocks.size();
        if (!cur) newOneColumn();
        add(Blocks[i].get(), true);
        ++i;
        continue;
      }
      if (e == i) {
        if (!cur) newOneColumn();
        add(Blocks[i].get(), true);
      } else {
        Sections.push_back(std::move(sec));
        cur = nullptr;
        curCol = nullptr;
      }
      // i = e plus the ++i below moves past the band.
      i = e;
    } else {
      if (!cur) newOneColumn();
      add(Blocks[i].get(), true);
    }
    ++i;
  }
  // Reached with one block left over, or when n is 1; after a band a new section is opened and
  // given the block's extent, since add without touch would not extend it.
  if (i == n - 1) {
    if (!cur) {
      newOneColumn();
      TLine* b = Blocks[i].get();
      cur->Rect.Extend(b->Top + b->Height(), b->Right(), b->Top, b->Left);
    }
    add(Blocks[i].get(), false);
  }
}
