/*
 * Gathers a PDF's bookmarks and link areas for the writer. The constructor reads outline entries
 * and the destinations of internal links on in-range pages into per-page marks, naming each place
 * once through TargetName and UniqueName. WritePage then maps a page's marks and link annotations
 * into writer points with a TvlPagePlacement and hands them to the writer. An internal link is
 * written only when its target was recorded beforehand. Read failures drop an outline, a page or a
 * page's links without stopping the run.
 */
#include "entry/vlPDFLinks.h"

#include <algorithm>
#include <cmath>

#include "pdf/content/PDState.h"
#include "pdf/core/PDRect.h"
#include "pdf/pages/PDAnnotations.h"
#include "pdf/pages/PDCatalog.h"
#include "pdf/pages/PDDocument.h"
#include "pdf/pages/PDPage.h"
#include "pdf/pages/PDPageTree.h"
#include "writer/vlConvUtils.h"
#include "writer/vlDocumentWriter.h"

namespace {

// Default user space of a page to the writer's page points, y down, the
// same way its content is placed (rotation and page box included).
class TvlPagePlacement {
public:
  // Normalises the turn into 0..359 so a negative extra rotation still works: a page rotated 90
  // played with -180 gives -90, then 270.
  TvlPagePlacement(TvlPDPage& Page, int ExtraRotate) {
    int rotate = (Page.GetRotate() + ExtraRotate) % 360;
    if (rotate < 0) rotate += 360;
    TvlPDRect* crop = Page.GetCropBox();
    TvlPDRect* box = crop ? crop : Page.GetMediaBox();
    FState = std::make_unique<TvlPDState>(rotate, ScreenPixelsPerInch, ScreenPixelsPerInch, box);
  }
  void ToPage(double X, double Y, double& PX, double& PY) const {
    double dx, dy;
    FState->CTM.Transform(X, Y, dx, dy);
    // Flips y against the state's page height and divides out PixelsPerPoint, so the result is in
    // points measured from the top.
    PX = dx / PixelsPerPoint;
    PY = (FState->PageHeight - dy) / PixelsPerPoint;
  }

private:
  std::unique_ptr<TvlPDState> FState;
};

}  // namespace

// Keeps ASCII letters and digits and turns each run of other characters between words into one
// underscore, dropping leading and trailing runs. "3. Results & Data" gives "3_Results_Data",
// which starts with a digit and so becomes "B_3_Results_Data". The result is cut to 36 characters
// after the prefix.
WideString TvlPDFLinks::BookmarkName(const WideString& Title) {
  WideString out;
  bool gap = false;
  for (char16_t c : Title) {
    const bool word = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    if (!word) {
      gap = !out.empty();
      continue;
    }
    if (gap) out.push_back(u'_');
    gap = false;
    out.push_back(c);
    if (out.size() >= 36) break;
  }
  if (out.empty() || !((out[0] >= u'a' && out[0] <= u'z') || (out[0] >= u'A' && out[0] <= u'Z')))
    out.insert(0, u"B_");
  return out.substr(0, 36);
}

WideString TvlPDFLinks::UniqueName(WideString Name) {
  // Counts uses per name: the first "Intro" stays as it is, the second becomes "Intro2" and the
  // third "Intro3".
  int& uses = FUsed[Name];
  if (++uses > 1)
    for (char c : std::to_string(uses)) Name.push_back(static_cast<char16_t>(c));
  return Name;
}

WideString TvlPDFLinks::TargetName(int Page, bool HasTop, double Top) {
  // Keys a place by page and Top rounded to whole units, with -1000000 standing for no usable top.
  // WritePage must build the same key. Page 4 at top 700.4 gives key 700 and the name
  // "Link_p4_700"; a negative top is spelled 0.
  const long long key = HasTop && std::isfinite(Top) ? std::llround(Top) : -1000000;
  auto it = FTargets.find({Page, key});
  if (it != FTargets.end()) return it->second;
  WideString n = u"Link_p";
  for (char c : std::to_string(Page)) n.push_back(static_cast<char16_t>(c));
  if (key != -1000000) {
    n.push_back(u'_');
    for (char c : std::to_string(key < 0 ? 0 : key)) n.push_back(static_cast<char16_t>(c));
  }
  const WideString name = UniqueName(n);
  FTargets[{Page, key}] = name;
  // Also queues the place as a mark on its page, so the bookmark is written wherever the link that
  // uses it sits.
  FMarks[Page].push_back({name, HasTop, Top});
  return name;
}

TvlPDFLinks::TvlPDFLinks(TvlPDDocument& Doc, const std::function<bool(int)>& InRange, int PageCount)
    : FDoc(Doc), FInRange(InRange) {
  TvlPDCatalog* catalog = nullptr;
  try {
    catalog = FDoc.GetCatalog();
  } catch (const std::exception&) {
    // Without a catalog the object stays empty and WritePage adds nothing beyond what a later read
    // yields.
    return;
  }
  TvlPDAnnotations& annotations = *catalog->GetAnnotations();
  try {
    for (const TvlPDOutlineEntry& e : annotations.Outline()) {
      const int page = e.Destination.Page;
      // Outline entries without a page, or for pages outside the run, are skipped.
      if (page <= 0 || !FInRange(page)) continue;
      FMarks[page].push_back({UniqueName(BookmarkName(e.Title)), e.Destination.HasTop, e.Destination.Top});
    }
  } catch (const std::exception&) {
  }
  // Targets of internal links on the pages converted, so that a link's
  // bookmark exists whichever page comes first (the pages the tree holds,
  // not the count it claims).
  const int found = std::min(PageCount, catalog->GetPageTree()->PagesFound());
  for (int n = 1; n <= found; ++n) {
    if (!FInRange(n)) continue;
    try {
      TvlPDPage* page = FDoc.GetPage(n);
      if (!page) continue;
      for (const TvlPDLink& l : annotations.Links(*page))
        if (l.URI.empty() && FInRange(l.Destination.Page))
          TargetName(l.Destination.Page, l.Destination.HasTop, l.Destination.Top);
    } catch (const std::exception&) {
    }
  }
}

void TvlPDFLinks::WritePage(TvlDocumentWriter& Writer, TvlPDPage& Page, int N, int ExtraRotate) {
  try {
    TvlPagePlacement place(Page, ExtraRotate);
    auto it = FMarks.find(N);
    if (it != FMarks.end()) {
      for (const Mark& m : it->second) {
        // A mark without a top is placed at y 0, the top of the page; the max keeps a mark above
        // the page at 0 too.
        double x, y = 0;
        if (m.HasTop) place.ToPage(0, m.Top, x, y);
        Writer.AddBookmarkAt(m.Name, std::max(0.0, y));
      }
    }
    TvlPDAnnotations& annotations = *FDoc.GetCatalog()->GetAnnotations();
    for (const TvlPDLink& l : annotations.Links(Page)) {
      double x0, y0, x1, y1;
      place.ToPage(l.Area.Left, l.Area.Bottom, x0, y0);
      place.ToPage(l.Area.Right, l.Area.Top, x1, y1);
      // Both corners are mapped separately and reordered, since rotation and the y flip can swap
      // left with right and top with bottom.
      const TvlDoubleRect area{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
      if (!l.URI.empty()) {
        Writer.AddLink(area, l.URI, false);
      } else if (FInRange(l.Destination.Page)) {
        // A link whose target was not recorded by the constructor is left out.
        auto t = FTargets.find({l.Destination.Page, l.Destination.HasTop && std::isfinite(l.Destination.Top)
                                                        ? std::llround(l.Destination.Top)
                                                        : -1000000});
        if (t != FTargets.end()) Writer.AddLink(area, t->second, true);
      }
    }
  } catch (const std::exception&) {
    // A page whose annotations cannot be read converts without links.
  }
}
