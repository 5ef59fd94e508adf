// Base of the RTF element tree. The writer keeps a page as elements and
// renders it when the page is finished, handing the text out as it goes.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/vlBase.h"

// Where rendered text goes as it is made (the writer's page file, a file,
// a string). Elements gather their text in a buffer and hand it over at
// their ends, so no more than about one element is held as text at once.
class TvlRTFSink {
public:
  // Text past this size is handed over at the next element's end.
  static constexpr size_t kChunk = size_t(1) << 16;

  virtual ~TvlRTFSink() = default;
  // Takes Data as the next bytes of the output.
  virtual void Write(std::string_view Data) = 0;
  // Writes Text and empties it, letting go of a large buffer.
  void Put(AnsiString& Text);
  // Put, once Text has grown past kChunk.
  void Offer(AnsiString& Text) {
    if (Text.size() >= kChunk) Put(Text);
  }
};

class TvlRTFElement {
public:
  virtual ~TvlRTFElement() = default;

  // Appends the element's complete RTF to Text. Appending (instead of
  // returning a string per element) keeps rendering linear in the size of
  // the document.
  virtual void RenderTo(AnsiString& Text) const;
  // The same bytes as RenderTo, of which the element may hand the text so
  // far (Text, then emptied) and its own large parts to Out on the way.
  virtual void WriteTo(AnsiString& Text, TvlRTFSink& /*Out*/) const { RenderTo(Text); }

  // Sets Text to the element's complete RTF.
  void Render(AnsiString& Text) const {
    Text.clear();
    RenderTo(Text);
  }
};

// Ordered, owning list of elements; renders its items in order, joined
// without separators.
class TvlRTFElements : public TvlRTFElement {
public:
  // Takes ownership and returns the stored element.
  template <class T>
  T* Add(std::unique_ptr<T> element) {
    T* raw = element.get();
    Items.push_back(std::move(element));
    return raw;
  }
  int Count() const { return static_cast<int>(Items.size()); }
  TvlRTFElement* operator[](int i) const { return Items[static_cast<size_t>(i)].get(); }
  void RenderTo(AnsiString& Text) const override;
  void WriteTo(AnsiString& Text, TvlRTFSink& Out) const override;

  std::vector<std::unique_ptr<TvlRTFElement>> Items;
};
