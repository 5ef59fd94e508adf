// Pictures of a page's images: each image's picture made once per document
// however often it is drawn, then turned, flipped and cut to stand on the
// page the way the image's matrix and the clip show it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>

#include "platform/vlBitmap.h"
#include "platform/vlJPEG.h"
#include "writer/vlConvUtils.h"

class TvlPDImage;
class TvlPDState;
class TvlPDDocument;

namespace vlextract {

// Where an image's unit square lands on the page, in page points with y
// down: Origin is the top-left corner of its data (row 0, column 0), U runs
// across its columns and V down its rows, each over the whole image.
struct TvlImagePlacement {
  TvlDoublePoint Origin, U, V;
  TvlDoubleRect Bounds() const;
  // The point of the page at (S, T) of the image (0..1 across, 0..1 down).
  TvlDoublePoint At(double S, double T) const {
    return {Origin.X + S * U.X + T * V.X, Origin.Y + S * U.Y + T * V.Y};
  }
};

// The picture of an image as the page shows it.
struct TvlPlacedPicture {
  std::unique_ptr<TGraphic> Graphic;
  TvlDoubleRect Box;  // page points, y down
};

// Turns, flips and cuts Base (the image's picture, row 0 at the top) to
// the placement: the result covers Visible ∩ the image's box (page points,
// y down). Inside, when given, tells for a page point (x, y down) whether
// the clip shows it; the picture is clear where it does not. A JPEG
// picture stays as it is only when it needs neither turning nor cutting;
// otherwise JpegBitmap gives its pixels. Nothing when no part is visible.
TvlPlacedPicture PlacePicture(const TGraphic& Base, const std::function<std::shared_ptr<const TBitmap>()>& JpegBitmap,
                              const TvlImagePlacement& Placement, const TvlDoubleRect& Visible,
                              const std::function<bool(double, double)>* Inside);

// The pictures of one document's images, by image and, for image masks,
// by the colour that paints them. Pictures are kept up to a total size;
// the ones used least recently go first. The size is that of a few pages'
// pictures: an image drawn on every page (a logo, a page background) is
// made once, while the pictures of a long illustrated document are not
// all kept to its end (the writer holds an image as long as it is here).
class TvlPictureCache {
public:
  static constexpr size_t kDefaultBudget = size_t(8) << 20;
  explicit TvlPictureCache(size_t Budget = kDefaultBudget) : FBudget(Budget) {}

  struct Picture {
    std::shared_ptr<const TJPEGImage> Jpeg;   // the data as stored, when it can stand
    std::shared_ptr<const TBitmap> Bitmap;    // the pixels (made when needed)
  };
  // The picture of Image drawn with State; the bitmap is made when Bitmap
  // is asked for or there is no JPEG. Null members when the image gives
  // nothing. Decoder failures propagate.
  Picture Get(TvlPDImage& Image, const TvlPDState& State, bool WantBitmap);
  void Clear();
  size_t Decodes() const { return FDecodes; }

private:
  struct Key {
    const void* Doc;
    const void* Stream;
    TColor Fill;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& K) const {
      return std::hash<const void*>()(K.Stream) * 31 + std::hash<const void*>()(K.Doc) + static_cast<size_t>(K.Fill);
    }
  };
  struct Slot {
    Picture P;
    bool JpegTried = false, BitmapTried = false;
    size_t Bytes = 0;
    std::list<Key>::iterator Use;
  };
  void Charge(Slot& S);

  size_t FBudget;
  size_t FUsed = 0;
  size_t FDecodes = 0;
  std::unordered_map<Key, Slot, KeyHash> FSlots;
  std::list<Key> FOrder;  // most recently used first
};

}  // namespace vlextract
