/*
 * Plays a page's content on an export device: every stream of /Contents in order, then the
 * annotations or widgets, all between one StartPage and one EndPage. Streams() reads the contents
 * object once and caches the streams it finds, whether there is one stream or an array of them.
 * Play builds one state, which goes to the first content stream, and each later stream continues
 * from the one before it. Annotations get a fresh state built from the same page arguments.
 */
#include "pdf/content/PDContents.h"

#include "pdf/content/PDContentStream.h"
#include "pdf/content/PDExportDevice.h"
#include "pdf/content/PDState.h"
#include "pdf/core/PDBaseObject.h"

TvlPDContents::TvlPDContents(TvlPDDocument* Doc, TvlPDContentPage* Page,
                             TvlPDResourceLookup* Resources,
                             TvlPDBaseObject* ContentsObject)
    : FDoc(Doc), FPage(Page), FResources(Resources), FContentsObject(ContentsObject) {}

TvlPDContents::~TvlPDContents() = default;

int TvlPDContents::StreamCount() const {
  // Counts every array element, streams or not, so it can exceed Streams().size(); a null or
  // non-array object counts as 1.
  if (FContentsObject && FContentsObject->IsArray()) return FContentsObject->AsArray()->Count();
  return 1;
}

const std::vector<TvlPDStream*>& TvlPDContents::Streams() {
  if (!FStreamsBuilt) {
    // The flag is set before building, so a null contents object also caches an empty list and
    // later calls return at once.
    FStreamsBuilt = true;
    if (!FContentsObject) return FStreams;
    if (TvlPDStream* s = FContentsObject->AsStream()) {
      FStreams.push_back(s);
    } else if (TvlPDArray* a = FContentsObject->AsArray()) {
      for (int i = 0; i < a->Count(); ++i) {
        TvlPDBaseObject* e = a->Get(i);
        // Null and non-stream elements of the array are skipped, not kept as gaps.
        if (e && e->IsStream()) FStreams.push_back(e->AsStream());
      }
    }
  }
  return FStreams;
}

void TvlPDContents::Play(TvlPDExportDevice& Device, int PageNumber, bool DrawAnnotations,
                         const TvlPDRect* PageBox, const TvlPDRect* ClipRect, int Rotate,
                         double HDPI, double VDPI) {
  const std::vector<TvlPDStream*>& streams = Streams();
  // Made before StartPage because the device receives it there; it is held by unique_ptr so the
  // first content stream can take it over.
  auto state = std::make_unique<TvlPDState>(Rotate, HDPI, VDPI, PageBox);
  state->PageNumber = PageNumber;
  Device.StartPage(PageNumber, *state);
  // With no streams the page is still started, gets its annotations and is ended.
  if (!streams.empty()) {
    // A page box changed after it was read becomes the first clip.
    if (PageBox && PageBox->Changed) {
      state->MoveTo(PageBox->Left, PageBox->Bottom);
      state->LineTo(PageBox->Right, PageBox->Bottom);
      state->LineTo(PageBox->Right, PageBox->Top);
      state->LineTo(PageBox->Left, PageBox->Top);
      state->ClosePath();
      // This clip is set on the state before the first stream takes it, so it applies to all
      // streams through ContinueFrom.
      Device.ClipPath(*state);
      state->ClearPath();
    }
    std::unique_ptr<TvlPDContentStream> previous;
    for (TvlPDStream* s : streams) {
      auto cs = std::make_unique<TvlPDContentStream>(FDoc, FPage, FResources, s);
      // previous stays alive until the next stream has copied its state; each stream is released
      // once the one after it has started.
      if (previous) {
        cs->ContinueFrom(*previous);
      } else {
        // Only the first stream receives the state built above; after the move, state is null.
        cs->State = std::move(state);
      }
      cs->Display(Device, PageNumber, PageBox, ClipRect, Rotate, HDPI, VDPI);
      previous = std::move(cs);
    }
  }
  if (DrawAnnotations && FPage) {
    if (Device.PlaysForms) {
      // A new state, so whatever the content streams changed does not carry into the annotation
      // appearances.
      TvlPDState pageState(Rotate, HDPI, VDPI, PageBox);
      pageState.PageNumber = PageNumber;
      FPage->PlayAnnotations(Device, pageState);
    } else {
      // Devices that do not play forms get only the widgets, not the other annotation appearances.
      FPage->DrawWidgets(Device);
    }
  }
  Device.EndPage();
}
