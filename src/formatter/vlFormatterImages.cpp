// The page's images in the layout: collected as they are drawn, marked
// where text runs into them, and written ahead of the page's text at their
// places relative to the text area.
#include <algorithm>

#include "formatter/vlFormatter.h"
#include "formatter/vlFormatterElements.h"

namespace {

// Pictures a page writes at most: a reader lays out a page in a time that
// grows fast with its drawing objects, and a page of thousands of images
// (a bitmap font drawn glyph by glyph) is not read as pictures anyway. The
// largest are kept.
constexpr size_t kMaxPageImages = 200;

}  // namespace

void TvlFormatter::DrawImage(const TvlDoubleRect& Bounds, const TGraphic* Graphic) {
  if (!FPage || !Graphic) return;
  auto image = std::make_unique<TvlFormatterImage>(FDoc);
  image->Graphic = Graphic->Clone();
  image->Rect = TvlFormatterRect(Bounds.Left, Bounds.Top, Bounds.Right, Bounds.Bottom);
  image->Left = Bounds.Left;
  image->Top = Bounds.Top;
  FPage->Images.push_back(std::move(image));
}

void TvlFormatterImage::Render(TvlDocumentWriter& Writer) {
  TvlImageSettings& settings = Writer.ImageSettings();
  settings.BehindText = OverlapsText;
  settings.PlacementValue = PlacementValue;
  Writer.DrawImage(TvlDoubleRect{Rect.Left, Rect.Top, Rect.Right, Rect.Bottom}, Graphic.get());
}

void TvlFormatterPage::MarkImagesOverlappingText() {
  // Lines are sorted by their baseline; a line's band runs from its top
  // (baseline minus height) to its baseline.
  for (auto& img : Images) {
    const TvlFormatterRect& r = img->Rect;
    for (const auto& line : Lines) {
      const double top = line->Top - line->Height(), base = line->Top;
      if (top > r.Bottom) break;
      const bool across = (top > r.Top && top < r.Bottom) || (base > r.Top && base < r.Bottom);
      // A line that runs over the whole width of the image overlaps it as
      // much as one that ends inside it.
      const bool along = line->Left < r.Right && line->Right() > r.Left;
      if (across && along) {
        img->OverlapsText = true;
        break;
      }
    }
  }
}

void TvlFormatterPage::RenderImages(TvlDocumentWriter& Writer) {
  if (Images.empty()) return;
  if (Images.size() > kMaxPageImages) {
    Context().GiveUp(std::to_string(Images.size() - kMaxPageImages) + " of " + std::to_string(Images.size()) +
                     " pictures left out: a page keeps its " + std::to_string(kMaxPageImages) + " largest");
    std::vector<size_t> order(Images.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto area = [&](size_t i) { return Images[i]->Rect.Width() * Images[i]->Rect.Height(); };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return area(a) > area(b); });
    std::vector<bool> keep(Images.size(), false);
    for (size_t i = 0; i < kMaxPageImages; ++i) keep[order[i]] = true;
    size_t n = 0;
    for (size_t i = 0; i < Images.size(); ++i)
      if (keep[i]) Images[n++] = std::move(Images[i]);
    Images.resize(n);
  }
  const TvlPageGeometry& g = Context().Geometry;
  TvlFormatter* f = Context().Formatter;
  // The text area's top as the page's text was finally placed.
  const double top = Settings ? Settings->TopMargin() : g.TopMargin;
  for (auto& img : Images) {
    img->Rect.Top -= top;
    img->Rect.Bottom -= top;
    img->Rect.Left -= g.LeftMargin;
    img->Rect.Right -= g.LeftMargin;
    TvlAction action = acRetain;
    if (f && f->OnElementDetected) f->OnElementDetected(this, img.get(), action);
    if (action == acRetain) img->Render(Writer);
  }
}
