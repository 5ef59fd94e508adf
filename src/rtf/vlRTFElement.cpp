#include "rtf/vlRTFElement.h"

void TvlRTFElement::RenderTo(AnsiString&) const {}

void TvlRTFElements::RenderTo(AnsiString& Text) const {
  for (const auto& item : Items) item->RenderTo(Text);
}

void TvlRTFElements::WriteTo(AnsiString& Text, TvlRTFSink& Out) const {
  for (const auto& item : Items) {
    item->WriteTo(Text, Out);
    Out.Offer(Text);
  }
}

void TvlRTFSink::Put(AnsiString& Text) {
  Write(Text);
  Text.clear();
  // A buffer grown by one large element is not kept for the small ones after it.
  if (Text.capacity() > 4 * kChunk) AnsiString().swap(Text);
}
