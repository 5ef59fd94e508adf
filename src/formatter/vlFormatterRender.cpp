// Writing a laid-out page on a document writer: sections with their column
// layout, columns with list membership, paragraphs with their runs.
#include "formatter/vlFormatterRender.h"

#include <algorithm>
#include <cmath>

#include "formatter/vlFormatter.h"
#include "formatter/vlFormatterBidi.h"
#include "formatter/vlFormatterElements.h"
#include "formatter/vlFormatterLines.h"
#include "formatter/vlFormatterTables.h"
#include "platform/vlFontService.h"

using namespace vlfmt;
using TLine = TvlFormatterTextLine;

TvlAction vlfmt::AskElement(const TvlLayoutContext& Ctx, TObject* Sender, TvlFormatterElement* Element) {
  TvlAction action = acRetain;
  TvlFormatter* f = Ctx.Formatter;
  if (f && f->OnElementDetected) f->OnElementDetected(Sender, Element, action);
  return action;
}

TvlRunLinks::TvlRunLinks(TvlDocumentWriter& Writer, const TvlFormatterPage* Page) : FWriter(Writer), FPage(Page) {}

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

std::vector<TvlLogicalPiece> vlfmt::LogicalPieces(const std::vector<WideString>& Visual, bool RtlBase) {
  WideString all;
  std::vector<size_t> owner;
  for (size_t i = 0; i < Visual.size(); ++i) {
    all += Visual[i];
    owner.insert(owner.end(), Visual[i].size(), i);
  }
  const TvlBidiOrder order = VisualToLogical(all, RtlBase);
  std::vector<TvlLogicalPiece> out;
  for (size_t k : order.Logical) {
    const bool rtl = (order.Levels[k] & 1) != 0;
    if (out.empty() || out.back().Source != owner[k] || out.back().Rtl != rtl) out.push_back({owner[k], {}, rtl});
    out.back().Text.push_back(rtl ? MirroredChar(all[k]) : all[k]);
  }
  for (TvlLogicalPiece& p : out) p.Text = UnshapeArabic(p.Text);
  return out;
}

bool vlfmt::LineHasRtl(const TvlFormatterTextLine& Line) {
  return std::any_of(Line.Texts.begin(), Line.Texts.end(), [](const auto& r) { return HasRtl(r->Text); });
}

bool vlfmt::RightToLeftLines(const std::vector<const TvlFormatterTextLine*>& Lines) {
  // Only text with right-to-left letters is counted: a page without any is
  // read once and left as it is.
  if (std::none_of(Lines.begin(), Lines.end(), [](const TvlFormatterTextLine* l) { return LineHasRtl(*l); }))
    return false;
  TvlStrongCount count;
  for (const TvlFormatterTextLine* l : Lines)
    for (const auto& r : l->Texts) count.Add(r->Text);
  return count.RightToLeft();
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

namespace {

// A run that starts this many spaces back under the run before, at its
// start, belongs to another line; less is type set tight (a kern, a piece a
// hair off), and a glyph over another is drawn on it (a number in a sign).
constexpr double kUnderSpaces = 3;

bool IsLowercase(WideChar c) {
  return (c >= u'a' && c <= u'z') || (c >= 0xDF && c <= 0xFF && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9) ||
         (c >= 0x430 && c <= 0x45F);
}

// Text ending in a hyphen right after a letter ("pack-"), not a dash or a
// number range ("10-").
bool EndsHyphenated(const WideString& s) {
  return s.size() >= 2 && s.back() == u'-' && IsWordChar(s[s.size() - 2]) && !IsAsciiDigit(s[s.size() - 2]);
}

bool StartsLowercase(const TvlFormatterTextLine& Line) {
  return !Line.Texts.empty() && !Line.Texts[0]->Text.empty() && IsLowercase(Line.Texts[0]->Text[0]);
}

bool EndsWithSpace(const WideString& s) { return !s.empty() && s.back() == u' '; }
bool StartsWithSpace(const WideString& s) { return !s.empty() && s.front() == u' '; }

// How a run is written so that it is as wide as From..To on the source
// page: a reader then breaks the paragraph's lines where the source does,
// and words stay where they were when the output font is narrower or wider.
// The width is matched by scaling the characters (Scale percent), and what
// is left by letter spacing in twips: Lead characters get Spacing + 1, the
// rest Spacing, which leaves the run less than a twip short. Letter-spaced
// text keeps its spacing and is not scaled.
struct TvlFit {
  int Scale = 100;
  long Spacing = 0;
  size_t Lead = 0;
};

TvlFit FitRun(const WideString& Text, const TvlFormatterText& Run, double From, double To) {
  // Glyphs without a character are not written: the reader sets the rest,
  // and the room they took on the page is no reason to widen it.
  const bool dropped = Text.find(WideChar(0xFFFF)) != WideString::npos;
  WideString kept;
  if (dropped)
    for (WideChar c : Text)
      if (c != 0xFFFF) kept.push_back(c);
  const WideString& shown = dropped ? kept : Text;
  size_t chars = 0;
  for (WideChar c : shown) chars += (c < 0xDC00 || c > 0xDFFF) ? 1 : 0;
  // Joined letters are measured in the forms the reader sets them in.
  const double natural = ExactWidth(HasJoiningScript(shown) ? ArabicForms(shown) : shown, Run.Font);
  if (chars == 0 || !(To > From) || !(natural > 0)) return {};
  if (dropped) To = std::min(To, From + natural);
  const double size = std::max(1, std::abs(Run.Font.Size));
  TvlFit fit;
  const double ratio = (To - From) / natural;
  const bool spaced = Run.CharSpacing > 0.05 * size;
  if (!spaced && std::fabs(ratio - 1) > 0.02)
    fit.Scale = static_cast<int>(std::lround(std::clamp(ratio, 0.67, 1.5) * 100));
  // Spacing beyond a tenth of the size would split words for a reader of
  // the text; letter-spaced text may have more.
  const double most = (spaced ? 0.6 : 0.1) * size * static_cast<double>(chars);
  const double extra =
      std::clamp(To - From - natural * fit.Scale / 100.0, -0.1 * size * static_cast<double>(chars), most);
  const long twips = static_cast<long>(std::floor(extra * 20));
  const long n = static_cast<long>(chars);
  fit.Spacing = twips >= 0 ? twips / n : -((-twips + n - 1) / n);
  fit.Lead = static_cast<size_t>(twips - fit.Spacing * n);
  return fit;
}

// One run as it is written: its text, and where on the page it starts and
// where the next text starts. A piece of a line with right-to-left text
// reads right to left or not (Rtl) and carries the fit of the run it was
// cut from (Fitted).
struct TvlPiece {
  const TvlFormatterText* Run;
  WideString Text;
  double Tab = 0;
  double From = 0, To = 0;
  bool Rtl = false;
  bool Fitted = false;
  TvlFit Fit = {};
  bool Leader = false;  // led up to by dots from the text before
};

bool IsLeaderDot(WideChar c) { return c == u'.' || c == u'\u00B7' || c == u'\u2024' || c == u'\u2026'; }

// Where the row of dots that ends T begins (with the blanks before and
// among them), or npos when T does not end in at least four of them.
size_t LeaderStart(const WideString& T) {
  size_t i = T.size(), dots = 0;
  while (i > 0 && (T[i - 1] == u' ' || IsLeaderDot(T[i - 1]))) {
    --i;
    if (T[i] != u' ') dots += T[i] == u'\u2026' ? 3 : 1;
  }
  return dots >= 4 ? i : WideString::npos;
}

// A page number as contents list it: arabic or roman, or a few letters and
// digits joined by a hyphen or point (A-3, 2.14).
bool IsPageLabel(const WideString& T) {
  if (T.empty() || T.size() > 8) return false;
  bool digit = false, roman = true;
  for (WideChar c : T) {
    const bool d = c >= u'0' && c <= u'9';
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (!d && !letter && c != u'-' && c != u'.') return false;
    digit = digit || d;
    roman = roman && WideString(u"ivxlcdmIVXLCDM").find(c) != WideString::npos;
  }
  return digit || roman;
}

WideString Trimmed(const WideString& T) {
  const size_t b = T.find_first_not_of(u' ');
  if (b == WideString::npos) return WideString();
  return T.substr(b, T.find_last_not_of(u' ') - b + 1);
}

// A line's pieces (left to right, as the page shows them) in logical
// order. The stretches between tabs are reordered each on its own; in a
// right-to-left paragraph they follow each other from the right, and a tab
// before one is measured from the column's right edge.
void ToLogical(std::vector<TvlPiece>& Pieces, bool Rtl, double ColumnRight) {
  std::vector<std::pair<size_t, size_t>> groups;  // [from, to) of the pieces
  for (size_t i = 0; i < Pieces.size(); ++i)
    if (i == 0 || Pieces[i].Tab > 0)
      groups.push_back({i, i + 1});
    else
      groups.back().second = i + 1;
  if (Rtl) std::reverse(groups.begin(), groups.end());
  std::vector<TvlPiece> out;
  for (size_t g = 0; g < groups.size(); ++g) {
    const size_t from = groups[g].first, to = groups[g].second;
    std::vector<WideString> texts;
    for (size_t i = from; i < to; ++i) texts.push_back(Pieces[i].Text);
    const std::vector<TvlLogicalPiece> logical = LogicalPieces(texts, Rtl);
    // Each piece keeps its width on the page, whatever order its
    // characters are written in.
    std::vector<WideString> written(to - from);
    std::vector<size_t> cuts(to - from, 0);
    for (const TvlLogicalPiece& lp : logical) {
      written[lp.Source] += lp.Text;
      ++cuts[lp.Source];
    }
    std::vector<TvlFit> fits(to - from);
    for (size_t i = from; i < to; ++i) {
      fits[i - from] = FitRun(written[i - from], *Pieces[i].Run, Pieces[i].From, Pieces[i].To);
      // A piece cut in several gets one spacing throughout.
      if (cuts[i - from] > 1) fits[i - from].Lead = 0;
      // Right-to-left text is narrowed to its width on the page, never
      // widened: readers set it a little wider than it measures here, and
      // a line that outgrows its room breaks in two.
      if (Rtl && (fits[i - from].Scale > 100 || fits[i - from].Spacing > 0)) {
        fits[i - from].Scale = std::min(fits[i - from].Scale, 100);
        fits[i - from].Spacing = std::min(fits[i - from].Spacing, 0L);
        fits[i - from].Lead = 0;
      }
    }
    double tab = Pieces[from].Tab;
    if (Rtl) tab = g > 0 || (groups.size() == 1 && Pieces[from].Tab > 0) ? ColumnRight - Pieces[to - 1].To + 2 : 0;
    for (size_t k = 0; k < logical.size(); ++k) {
      const TvlPiece& src = Pieces[from + logical[k].Source];
      TvlPiece p{src.Run, logical[k].Text, k == 0 ? tab : 0, src.From, src.To};
      p.Rtl = logical[k].Rtl;
      p.Fitted = true;
      p.Fit = fits[logical[k].Source];
      out.push_back(std::move(p));
    }
  }
  Pieces = std::move(out);
}

// Writes Text as fitted: the first Lead characters one twip wider than the
// rest, cut after the blank nearest to them so that no word is cut in two (a
// reader of the text would see two words); text without a blank gets the
// narrower spacing throughout.
void WriteFitted(TvlDocumentWriter& Writer, const WideString& Text, const TvlFit& Fit, double Tab) {
  size_t lead = 0;
  for (size_t seen = 0; lead < Text.size() && seen < Fit.Lead; ++lead)
    if (Text[lead] < 0xDC00 || Text[lead] > 0xDFFF) ++seen;
  size_t split = WideString::npos;
  for (size_t i = 0; i < Text.size(); ++i)
    if (Text[i] == u' ' && i + 1 < Text.size() &&
        (split == WideString::npos ||
         (i + 1 > lead ? i + 1 - lead : lead - i - 1) < (split > lead ? split - lead : lead - split)))
      split = i + 1;
  if (Fit.Lead == 0 || split == WideString::npos) {
    Writer.WriteScaledText(Text, Fit.Spacing / 20.0, Tab, Fit.Scale);
    return;
  }
  Writer.WriteScaledText(Text.substr(0, split), (Fit.Spacing + 1) / 20.0, Tab, Fit.Scale);
  Writer.WriteScaledText(Text.substr(split), Fit.Spacing / 20.0, 0, Fit.Scale);
}

}  // namespace

namespace {

double CharLeft(const TvlFormatterText& Run, size_t Index);

// A contents entry (a title, a row of dots, a page number at the line's
// end): the dots become the leader of a tab stop at the number's right end,
// which the reader fills across whatever room its font leaves; written out
// they run onto a line of their own when the font is a little wider.
void DotsToLeader(std::vector<TvlPiece>& Pieces) {
  if (Pieces.empty()) return;
  TvlPiece last = Pieces.back();
  // The number ends the line, after a space or right after the dots.
  const WideString& t = last.Text;
  const size_t end = t.find_last_not_of(u' ');
  if (end == WideString::npos) return;
  size_t numberAt = end + 1;
  while (numberAt > 0 && t[numberAt - 1] != u' ' && !IsLeaderDot(t[numberAt - 1])) --numberAt;
  // A point inside the number (2.14) is its own.
  while (numberAt > 1 && t[numberAt - 1] == u'.' && t[numberAt - 2] != u'.' && t[numberAt - 2] != u' ')
    for (--numberAt; numberAt > 0 && t[numberAt - 1] != u' ' && !IsLeaderDot(t[numberAt - 1]);) --numberAt;
  const WideString number = t.substr(numberAt, end + 1 - numberAt);
  if (!IsPageLabel(number)) return;
  // The dots end the text before the number, in its piece or the one before.
  const bool own = Trimmed(last.Text.substr(0, numberAt)).empty();
  if (own && Pieces.size() < 2) return;
  TvlPiece& before = own ? Pieces[Pieces.size() - 2] : Pieces.back();
  const WideString head = own ? before.Text : last.Text.substr(0, numberAt);
  const size_t dots = LeaderStart(head);
  if (dots == WideString::npos) return;
  TvlPiece entry = last;
  // The dots keep a space from the title and from the number, as the
  // source set them.
  entry.Text = u" " + number;
  entry.From = (own ? last.From : CharLeft(*last.Run, numberAt)) - Metrics(last.Run->Font).SpaceWidth;
  entry.Leader = true;
  entry.Tab = 1;  // set against the number's right end when written
  before.Text = head.substr(0, dots);
  if (!own) before.To = CharLeft(*before.Run, dots);
  else if (dots < head.size()) before.To = std::min(before.To, CharLeft(*before.Run, dots));
  if (own) Pieces.pop_back();
  if (Trimmed(Pieces.back().Text).empty()) Pieces.pop_back();
  if (!Pieces.empty()) {
    // The title ends in one space: blanks a producer set up to the dots
    // (under them, even) are the leader's room.
    TvlPiece& title = Pieces.back();
    const size_t last = title.Text.find_last_not_of(u' ');
    if (last != WideString::npos && last + 2 < title.Text.size()) {
      title.Text.erase(last + 2);
      title.To = std::min(title.To, CharLeft(*title.Run, last + 2));
    }
    if (!EndsWithSpace(title.Text)) title.Text.push_back(u' ');
  }
  Pieces.push_back(std::move(entry));
}

}  // namespace

void TvlFormatterParagraph::Render(TvlDocumentWriter& Writer) {
  TvlTextFormatting& tf = Writer.GetTextFormatting();
  tf.SetAlignment(Alignment);
  tf.SetLeftIndent(LeftIndent);
  tf.SetFirstLineIndent(FirstIndent);
  tf.SetRightIndent(RightIndent);
  tf.SetSpaceBefore(SpaceBefore);
  tf.SetUseLineSpacing(true);
  tf.SetLineSpacing(LineSpacing);
  tf.SetLineSpacingAtLeast(false);
  double rightIndent = RightIndent;
  if (!Lines.empty() && !Lines[0]->Texts.empty()) rightIndent -= Metrics(Lines[0]->Texts[0]->Font).SpaceWidth / 2;
  tf.SetRightIndent(rightIndent);
  // Where a reader's line ends, from the column's left edge (where tab
  // stops are measured from).
  double lineEnd = ColumnRect.Right - rightIndent - ColumnRect.Left;
  if (RightToLeft) {
    // Right-to-left lines end at the left, where the room is left; tab
    // stops are measured from the right edge.
    const double leftIndent = LeftIndent - (RightIndent - rightIndent);
    tf.SetRightIndent(RightIndent);
    tf.SetLeftIndent(leftIndent);
    lineEnd = ColumnRect.Right - leftIndent - ColumnRect.Left;
  }
  tf.SetRightToLeft(RightToLeft);
  Writer.BeginParagraph("");
  tf.SetRightToLeft(false);
  bool directed = false;  // a run's direction was set
  for (const WideString& name : Bookmarks) Writer.WriteBookmarkedText(u"", name, 0, 0, 0);
  TvlRunLinks links(Writer, Context().Page);
  bool prevEndsWithSpace = true, prevEndsFullWidth = false;
  std::vector<TvlPiece> pieces;
  const TLine* prevLine = nullptr;
  for (size_t k = 0; k < Lines.size(); ++k) {
    const TLine* line = Lines[k];
    pieces.clear();
    for (size_t i = 0; i < line->Texts.size(); ++i) {
      const TvlFormatterText& run = *line->Texts[i];
      TvlPiece piece{&run, run.Text, 0, run.Left, run.Right};
      // After a list label the text starts at the hanging indent.
      const bool afterLabel =
          FirstIndent < 0 && line == Lines.front() && i > 0 && pieces.back().Text.empty() && pieces.size() == 1;
      if (afterLabel) {
        pieces.back().To = pieces.back().From;
      } else if (i > 0 && run.TabIndex != 0) {
        TvlPiece& prev = pieces.back();
        const TvlFormatterText& p = *prev.Run;
        const double gap = run.Left - p.Right;
        const double space = Metrics(p.Font).SpaceWidth;
        // A run in another font that follows at a word's distance continues
        // the text; a tab there would jump wherever the reader's line ends.
        const bool follows = std::nearbyint(p.Left + p.Width) == std::nearbyint(run.Left) || gap < 3 * space;
        if (follows) {
          // A run that starts back under the start of the one before is a
          // piece of another line set into this row (the next line, beside
          // a piece both reach): a word's space between them, not glued on.
          const bool under = gap < -kUnderSpaces * space && run.Left <= p.Left + space;
          if ((gap > 0.3 * space || under) && !EndsWithSpace(prev.Text) && !StartsWithSpace(piece.Text))
            prev.Text.push_back(u' ');
          prev.To = run.Left;
        } else if (!(line->IsListItem && run.TabIndex == 2)) {
          piece.Tab = run.Left - ColumnRect.Left + 2;
        }
      }
      pieces.push_back(std::move(piece));
    }
    // A piece on the baseline of the line before stands beside it.
    const bool beside = prevLine && prevLine->Top == line->Top && !pieces.empty();
    if (beside && line->Left - prevLine->Right() >= 3 * Metrics(pieces[0].Run->Font).SpaceWidth)
      pieces[0].Tab = line->Left - ColumnRect.Left + 2;
    // Right-to-left text is written in logical order.
    const bool bidi = !pieces.empty() && (RightToLeft || LineHasRtl(*line));
    if (!bidi) DotsToLeader(pieces);
    if (bidi) ToLogical(pieces, RightToLeft, ColumnRect.Right);
    if (line->BreakAfter && !pieces.empty()) {
      // U+2028 is written as a line break.
      pieces.back().Text.push_back(u'\u2028');
    }
    // A word hyphenated at the line's end is written whole, with an optional
    // hyphen where the source broke it: the reader breaks its own lines and
    // shows the hyphen only where it breaks there too.
    const bool hyphenated = !line->BreakAfter && k + 1 < Lines.size() && !pieces.empty() &&
                            EndsHyphenated(pieces.back().Text) && StartsLowercase(*Lines[k + 1]);
    if (hyphenated) pieces.back().Text.back() = u'\u00AD';
    for (size_t i = 0; i < pieces.size(); ++i) {
      TvlPiece& piece = pieces[i];
      const double to = piece.To;
      // A reader breaks a line of ideographs between any two of them, so
      // one a hair too wide loses its last character to a line of its
      // own: such a justified line's end is fitted half a space short (the
      // reader spreads it again), too little room for another character.
      const bool spread = Alignment == 3 && k + 1 < Lines.size() && !line->BreakAfter &&
                          std::any_of(piece.Text.begin(), piece.Text.end(), vl::IsFullWidth);
      const double slack = spread && i + 1 == pieces.size() ? Metrics(piece.Run->Font).SpaceWidth / 2 : 0;
      const TvlFit fit = piece.Fitted ? piece.Fit : FitRun(piece.Text, *piece.Run, piece.From, to - slack);
      // Text set flush with the right edge (a page number after a tab) stops
      // short of the line's end: past it a reader would carry the text onto
      // a line of its own.
      // Better still, such text after the line's last tab is set against a
      // right-aligned stop at its own right end: a reader's wider font
      // then grows it leftwards, into the gap.
      const bool flushRight = (piece.Tab > 0 && !bidi && i + 1 == pieces.size() &&
                               to >= ColumnRect.Right - Context().P().Paragraphs.SameEdge) ||
                              piece.Leader;
      if (flushRight)
        piece.Tab = std::max(1.0, std::min(to - ColumnRect.Left, lineEnd) - 0.5);
      else if (piece.Tab > 0)
        piece.Tab = std::max(1.0, std::min(piece.Tab, lineEnd - (to - piece.From) - 1));
      // A line that continues the paragraph is joined to the one before by
      // a space, which falls at the reader's line end.
      // Ideographs join across the line end with nothing between them.
      const bool ideographsJoin = prevEndsFullWidth && !piece.Text.empty() && vl::IsFullWidth(piece.Text[0]);
      if (i == 0 && !prevEndsWithSpace && !ideographsJoin && piece.Tab == 0)
        piece.Text.insert(piece.Text.begin(), u' ');
      links.Run(*piece.Run);
      Writer.SetFont(piece.Run->Font);
      if (bidi || directed) {
        Writer.SetTextDirection(piece.Rtl);
        directed = true;
      }
      if (i == 0 && piece.Text.size() > 1 && piece.Text[0] == u' ' && piece.Tab == 0) {
        // The joining space carries no spacing of its own.
        Writer.WriteText(piece.Text.substr(0, 1), 0, 0);
        WriteFitted(Writer, piece.Text.substr(1), fit, 0);
      } else {
        if (flushRight) Writer.SetRightTabs(true);
        if (piece.Leader) Writer.SetDotLeaders(true);
        WriteFitted(Writer, piece.Text, fit, piece.Tab);
        if (piece.Leader) Writer.SetDotLeaders(false);
        if (flushRight) Writer.SetRightTabs(false);
      }
    }
    if (!pieces.empty()) {
      const WideString& last = pieces.back().Text;
      prevEndsWithSpace = hyphenated || last.empty() || EndsWithSpace(last) || last.back() == u'\u2028';
      prevEndsFullWidth = !last.empty() && vl::IsFullWidth(last.back());
    }
    prevLine = line;
  }
  links.End();
  if (directed) Writer.SetTextDirection(false);
  Writer.EndParagraph();
}

namespace {

// Where on the page the character at Index of Run's text stands: from the
// glyph boxes when the text has one per character, else measured from the
// run's start.
double CharLeft(const TvlFormatterText& Run, size_t Index) {
  const WideString& t = Run.Text;
  if (Index >= t.size()) return Run.Right;
  if (Run.GlyphRectsPx.size() == t.size()) return Run.GlyphRectsPx[Index].Left / PixelsPerPoint;
  return Run.Left + ExactWidth(t.substr(0, Index), Run.Font);
}

// Where the text after a marker of Count characters starts in Run: the
// first glyph box past the marker's boxes that stands clear of the marker
// (a drawn blank right after the marker does not).
double TextLeftAfter(const TvlFormatterText& Run, size_t Count) {
  size_t marks = 0;
  for (size_t i = 0; i < std::min(Count, Run.Text.size()); ++i) marks += Run.Text[i] > u' ';
  const std::vector<TvlFormatterRect>& boxes = Run.GlyphRectsPx;
  if (marks == 0 || marks > boxes.size()) return CharLeft(Run, Count);
  const double markEnd = boxes[marks - 1].Right;
  const double clear = 0.3 * Metrics(Run.Font).SpaceWidth * PixelsPerPoint;
  for (size_t j = marks; j < boxes.size(); ++j)
    if (boxes[j].Right > boxes[j].Left && boxes[j].Left >= markEnd + clear) return boxes[j].Left / PixelsPerPoint;
  return CharLeft(Run, Count);
}

// Takes the first Count characters (a list marker) and the blanks after them
// off Line's first run; returns where the text after them starts on the page
// (the next run's start when the marker was the whole run).
double StripMarker(TvlFormatterTextLine& Line, size_t Count) {
  TvlFormatterText& run = *Line.Texts[0];
  size_t at = std::min(run.Text.size(), Count);
  while (at < run.Text.size() && run.Text[at] <= u' ') ++at;
  double textLeft = TextLeftAfter(run, Count);
  if (at >= run.Text.size() && Line.Texts.size() > 1) textLeft = Line.Texts[1]->Left;
  // Only the marker side is trimmed: a blank at the run's end separates it
  // from the run after it.
  if (run.GlyphRectsPx.size() == run.Text.size())
    run.GlyphRectsPx.erase(run.GlyphRectsPx.begin(), run.GlyphRectsPx.begin() + static_cast<long>(at));
  run.Text = run.Text.substr(at);
  // What is left of the run starts where its text does: fitted from the
  // marker's left, the text would be set wider by the marker's width.
  if (!run.Text.empty() && textLeft > run.Left && textLeft < run.Right) {
    run.Width = std::max(0.0, run.Width - (textLeft - run.Left));
    run.Left = textLeft;
  }
  return textLeft;
}

bool RunInMarker(const TvlFormatterParagraph& P) {
  if (P.ListKind() == 0 || P.Lines.size() < 2 || P.Lines[0]->Texts.empty()) return false;
  const TLine& first = *P.Lines[0];
  const double near = 0.25 * std::max(1, std::abs(first.Texts[0]->Font.Size));
  for (size_t k = 1; k < P.Lines.size(); ++k)
    if (P.Lines[k]->Left < first.Left + near) return true;
  return false;
}

}  // namespace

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
  const TvlLayoutContext& ctx = Context();
  const TvlPageGeometry& g = ctx.Geometry;
  TvlFormatterPage* page = ctx.Page;
  // Upward text joins the flow between paragraphs of the page's width,
  // outside lists, where it cannot change a column or a list item.
  const bool flowLines =
      page && page->Head.get() != this && page->Foot.get() != this &&
      Rect.Right - Rect.Left >= ctx.P().Place.FlowLineWidth * (g.Width - g.LeftMargin - g.RightMargin);
  double flowY = Rect.Top;
  double lift = 0;  // height of upward lines not yet taken from the spaces before paragraphs
  for (auto& pp : Paragraphs) {
    TvlFormatterParagraph& P = *pp;
    // Where the flow stands before and after the paragraph: a line's top
    // is its baseline, the cell reaches four fifths of its height above it
    // and a fifth below; fillers step the flow down by their height.
    const TLine* first = P.Lines.empty() ? nullptr : P.Lines.front();
    const TLine* last = P.Lines.empty() ? nullptr : P.Lines.back();
    const double above = P.IsFiller || !first ? flowY : first->Top - ctx.P().Ink.CellAbove * first->Height();
    if (flowLines && !bulletOpen && !numberOpen)
      lift += static_cast<double>(page->Drawing.WriteFlowLines(Writer, above, g.LeftMargin));
    // The upward lines stand a point each in the flow: the space before the
    // paragraphs after them gives way, so the body keeps its place.
    const double take = std::min(lift, std::max(0.0, P.SpaceBefore));
    P.SpaceBefore -= take;
    lift -= take;
    flowY = P.IsFiller || !last ? flowY + P.LineSpacing : last->Top + ctx.P().Ink.CellBelow * last->Height();
    // A marker whose item's next lines run back under it is part of the
    // text: as a list label the item would hang from its text and every
    // later line would be set narrower than its source line.
    const int K = RunInMarker(P) ? 0 : P.ListKind();
    TvlFormatterTextLine* line = !P.Lines.empty() && !P.Lines[0]->Texts.empty() ? P.Lines[0] : nullptr;
    TvlFormatterText* run = line ? line->Texts[0].get() : nullptr;
    if (K != prevKind) {
      if (prevKind != 0) Writer.EndList();
      listBroken = true;
      bulletOpen = numberOpen = false;
    }
    // The marker becomes the list's own label; the paragraph hangs from the
    // text's start, with the label where the marker stood.
    double markerLeft = 0, textLeft = 0;
    bool marked = false;
    if (K == 1 && run) {
      WideString t = Trim(run->Text);
      if (!t.empty()) {
        WideChar b = t[0];
        size_t lead = 0;
        while (lead < run->Text.size() && run->Text[lead] <= u' ') ++lead;
        markerLeft = CharLeft(*run, lead);
        textLeft = StripMarker(*line, lead + 1);
        marked = true;
        if (!(bulletOpen && b == prevBullet)) {
          if (bulletOpen) Writer.EndList();
          // The label is followed by a tab, so the text starts at the
          // hanging indent as on the source page.
          Writer.AddBulletList(run->Font, b, taLeftJustify, 0, 0);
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
      markerLeft = run->Left;
      textLeft = StripMarker(*line, d + 1);
      const bool continues = N == prevN + 1 || c == prevC + 1;
      if (!(numberOpen && continues)) {
        if (numberOpen) Writer.EndList();
        if (mayResume && continues && lastNumbered >= 0) {
          Writer.SelectList(lastNumbered);
          marked = true;
        } else {
          int idx = -2;
          if (N >= 0)
            idx = Writer.AddNumberedList(0, taLeftJustify, 0, static_cast<int>(N));
          else if (c >= u'a' && c <= u'z')
            idx = Writer.AddNumberedList(4, taLeftJustify, 0, c - u'a' + 1);
          else if (c >= u'A' && c <= u'Z')
            idx = Writer.AddNumberedList(3, taLeftJustify, 0, c - u'A' + 1);
          if (idx != -2) lastNumbered = idx;
          marked = idx != -2;
        }
        listBroken = false;
      } else {
        marked = true;
      }
      prevN = N;
      prevC = c;
      numberOpen = true;
    }
    if (marked && textLeft > markerLeft) {
      P.LeftIndent = textLeft - P.ColumnRect.Left;
      P.FirstIndent = markerLeft - textLeft;
    }
    const bool blank = P.Count() == 1 && Trim(P.Lines[0]->GetWideLineText()).empty();
    listBroken = listBroken && blank;
    mayResume = listBroken;
    TvlAction action = AskElement(ctx, this, &P);
    if (action == acRetain)
      P.Render(Writer);
    else if (action == acLeaveSpace)
      WriteFillers(Writer, P.Rect.Bottom - P.Rect.Top);
    if (action != acDelete) prevKind = K;
  }
  if (bulletOpen || numberOpen) Writer.EndList();
}

bool TvlFormatterHSection::IsBand() const {
  return FormattingMode() == fmFormatted && !IsTable && ColumnCount() > 1 && ColumnSpecs.size() == Columns.size();
}

void TvlFormatterHSection::Render(TvlDocumentWriter& Writer) {
  const bool columns = IsBand();
  if (columns) Writer.BeginSection(ColumnCount(), 40, ColumnSpecs);
  for (size_t i = 0; i < Contents.size(); ++i) {
    TvlFormatterElement* e = Contents[i];
    if (e->Kind == ekTable) {
      TvlAction action = AskElement(Context(), this, e);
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

namespace {

// Where a paragraph starts in the reader for its first baseline to fall on
// the source's: readers set a line of exact spacing H with its baseline at
// the line cell's share of H below its top, whatever the font.
double ReaderTop(const TvlFormatterParagraph& P) {
  return P.Lines.empty() ? P.Rect.Top : P.Lines.front()->Top - P.Context().P().Ink.CellAbove * P.LineSpacing;
}

// Gives the column's paragraphs the space before them that puts each first
// baseline where the source has it, the column's text starting at Y; returns
// where the column ends and sets FirstGap to its first paragraph's space.
double PlaceColumn(TvlFormatterColumn& C, double Y, double& FirstGap) {
  FirstGap = 0;
  bool first = true;
  for (auto& pp : C.Paragraphs) {
    TvlFormatterParagraph& p = *pp;
    const double gap = std::max(0.0, ReaderTop(p) - Y);
    p.SpaceBefore = gap;
    if (first) FirstGap = gap;
    first = false;
    Y += gap + p.LineSpacing * p.Rows();
  }
  return Y;
}

// The height a reader gives a table: each row at least its source height,
// taller where a cell's lines need more at automatic spacing. A cell that
// reaches down into the rows below is left out: its text has their room.
double TableHeight(const TvlFormatterTable& T) {
  const size_t cols = static_cast<size_t>(std::max(T.ColumnCount, 0));
  double h = 0;
  for (size_t r = 0; r < T.Rows.size(); ++r) {
    double need = 0;
    for (size_t c = 0; c < T.Rows[r].size(); ++c) {
      const size_t below = (r + 1) * cols + c;
      if (T.Ruled && r + 1 < T.Rows.size() && below < T.Looks.size() && (T.Looks[below].Merge & cmUp)) continue;
      double lines = 0, lastTop = -1e300;
      for (const TvlFormatterTextLine* l : T.Rows[r][c]) {
        // Pieces on one baseline are one line.
        if (std::fabs(l->Top - lastTop) <= T.Context().P().Ink.SameLine * std::max(l->Height(), 1.0)) continue;
        lastTop = l->Top;
        const double size =
            !l->Texts.empty() && l->Texts.front()->Font.Size > 1 ? l->Texts.front()->Font.Size : l->Height();
        lines += T.Context().P().Tables.AutoLineShare * size;
      }
      need = std::max(need, lines);
    }
    const double source = r < T.RowHeights.size() ? T.RowHeights[r] : 0;
    if (T.RowPitch(r) > 0) need = 0;
    h += std::max(source, need);
  }
  return std::max(h, T.Rect.Height());
}

// Takes up to Over points from the paragraphs' line spacing, from each in
// proportion to what it has above Least times its font size.
void TightenLines(const std::vector<TvlFormatterParagraph*>& Placed, double Over, double Least) {
  auto spare = [&](const TvlFormatterParagraph& p) {
    const double least = Least * std::abs(p.Font.Size);
    return p.IsFiller || !(least > 0) ? 0.0 : std::max(0.0, p.LineSpacing - least);
  };
  double room = 0;
  for (const TvlFormatterParagraph* p : Placed) room += spare(*p) * p->Rows();
  if (!(room > 0)) return;
  const double share = std::min(1.0, Over / room);
  for (TvlFormatterParagraph* p : Placed) p->LineSpacing -= share * spare(*p);
}

}  // namespace

void TvlFormatterPage::PlaceParagraphs() {
  if (!Settings) return;
  const TvlPageGeometry& g = Context().Geometry;
  std::vector<TvlFormatterParagraph*> placed;
  std::vector<TvlFormatterTable*> tables;
  auto collect = [&](TvlFormatterColumn& c) {
    for (auto& p : c.Paragraphs) placed.push_back(p.get());
  };
  // The text starts at the top margin, lowered to the first paragraph's or
  // table's top when that lies above it.
  double top = g.TopMargin;
  [&] {
    for (auto& s : Sections)
      for (TvlFormatterElement* e : s->Contents) {
        if (e->Kind == ekTable) {
          top = std::max(0.0, std::min(top, e->Rect.Top));
          return;
        }
        if (e->Kind == ekColumn && !static_cast<TvlFormatterColumn*>(e)->Paragraphs.empty()) {
          top = std::max(0.0, std::min(top, ReaderTop(*static_cast<TvlFormatterColumn*>(e)->Paragraphs.front())));
          return;
        }
      }
  }();
  // The running head sits in the page's header, from its first line's top;
  // the body starts below it.
  double headTop = 0, footTop = g.Height, footBottom = g.Height;
  if (Head && !Head->Paragraphs.empty()) {
    double gap = 0;
    headTop = std::max(0.0, ReaderTop(*Head->Paragraphs.front()));
    top = std::max(top, PlaceColumn(*Head, headTop, gap));
  }
  if (Foot && !Foot->Paragraphs.empty()) {
    double gap = 0;
    footTop = std::max(top, ReaderTop(*Foot->Paragraphs.front()));
    footBottom = std::min(g.Height, PlaceColumn(*Foot, footTop, gap));
  }
  double y = top;
  for (auto& sp : Sections) {
    TvlFormatterHSection& s = *sp;
    if (s.IsBand()) {
      // In a reader the columns after the first start where the first
      // column's first paragraph does, below its space before.
      double lead = 0, end = y;
      for (size_t i = 0; i < s.Contents.size(); ++i) {
        auto* c = static_cast<TvlFormatterColumn*>(s.Contents[i]);
        double gap = 0;
        end = std::max(end, PlaceColumn(*c, i == 0 ? y : y + lead, gap));
        if (i == 0) lead = gap;
        collect(*c);
      }
      y = end;
      continue;
    }
    for (TvlFormatterElement* e : s.Contents) {
      if (e->Kind == ekColumn) {
        auto* c = static_cast<TvlFormatterColumn*>(e);
        double gap = 0;
        y = PlaceColumn(*c, y, gap);
        collect(*c);
      } else if (e->Kind == ekTable) {
        // The table writes the space down to its top and its rows; the text
        // below takes its space from the table's bottom.
        auto* t = static_cast<TvlFormatterTable*>(e);
        t->SpaceBefore = std::max(0.0, t->Rect.Top - y);
        t->SpaceAfter = 0;
        y += t->SpaceBefore + TableHeight(*t);
        tables.push_back(t);
      } else {
        y = std::max(y, e->Rect.Top) + std::max(0.0, e->Rect.Height());
      }
    }
  }
  // The page must not grow past its source: the bottom margin gives way
  // first (keeping a little room for a line set wider than the source's),
  // then the spaces between paragraphs shrink. A running foot keeps the
  // space from its first line down; on a full page it moves down towards
  // the page's edge, by as much as the bottom margin would give way.
  const bool foot = Foot && !Foot->Paragraphs.empty();
  double room = (foot ? footTop : g.Height) - y;
  const double slack = Context().P().Place.PageSlack;
  if (foot && room < slack) {
    const double shift = std::min(slack - room, std::max(0.0, g.Height - footBottom - Context().P().Place.FootFloor));
    footTop += shift;
    footBottom += shift;
    room += shift;
  }
  double bottom = foot ? g.Height - footTop
                       : std::min(Settings->BottomMargin(), std::max(0.0, room - slack));
  // A page that ends at its foot keeps a few points free there too, from
  // the spaces between its paragraphs: a row or line the reader sets a
  // little taller would otherwise go to a page of its own.
  const double footRoom = Context().P().Place.FootRoom;
  if (room < footRoom) {
    double spaces = 0;
    for (TvlFormatterParagraph* p : placed) spaces += p->SpaceBefore;
    for (TvlFormatterTable* t : tables) spaces += t->SpaceBefore;
    const double keep = spaces > 0 ? std::max(0.0, 1 + (room - footRoom) / spaces) : 1;
    for (TvlFormatterParagraph* p : placed) p->SpaceBefore *= keep;
    for (TvlFormatterTable* t : tables) t->SpaceBefore *= keep;
    if (room < 0) {
      if (!foot) bottom = 0;
      // Still too tall: the lines close up, each paragraph's no tighter
      // than its font size, so the page still ends where its source page
      // ended.
      const double over = -(room + spaces);
      if (over > 0) TightenLines(placed, over, Context().P().Paragraphs.TightPitchEm);
    }
  }
  const double footery = foot ? std::max(0.0, g.Height - footBottom) : 0;
  if (top == Settings->TopMargin() && bottom == Settings->BottomMargin() && headTop == Settings->HeaderHeight() &&
      footery == Settings->FooterHeight())
    return;
  Settings->SetTopMargin(top);
  Settings->SetBottomMargin(bottom);
  Settings->SetHeaderHeight(headTop);
  Settings->SetFooterHeight(footery);
  if (Doc) Doc->SetCurrentPageSettings(*Settings);
}

void TvlFormatterPage::RenderRunning(TvlDocumentWriter& Writer) {
  using Part = void (TvlDocumentWriter::*)();
  // A page without a head or a foot where the page before had one gets an
  // empty one (a line of a point), which a reader would otherwise repeat.
  auto write = [&](TvlFormatterColumn* Lines, bool PrevHad, Part Begin, Part End) {
    if (!Lines && !PrevHad) return;
    (Writer.*Begin)();
    if (Lines)
      Lines->Render(Writer);
    else
      WritePointParagraph(Writer);
    (Writer.*End)();
  };
  write(Head.get(), PrevHadHead, &TvlDocumentWriter::BeginHeader, &TvlDocumentWriter::EndHeader);
  write(Foot.get(), PrevHadFoot, &TvlDocumentWriter::BeginFooter, &TvlDocumentWriter::EndFooter);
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
