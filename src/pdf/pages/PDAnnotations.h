// Our extension: what the annotations of a page add to the conversion. The
// appearances of printing annotations are played like page content, form
// fields without an appearance show their value as text, and link
// annotations become links. Optional content that is off hides any of them.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "pdf/core/PDRect.h"
#include "platform/vlBase.h"

class TvlPDBaseObject;
class TvlPDDictionary;
class TvlPDDocument;
class TvlPDExportDevice;
class TvlPDPage;
class TvlPDState;

// Where a destination points: a page (1-based; 0 when unknown) and the top
// of the view on it in default user space, when the destination gives one.
struct TvlPDDestination {
  int Page = 0;
  bool HasTop = false;
  double Top = 0;
};

// A link annotation: its rectangle and either a URI or a destination.
struct TvlPDLink {
  TvlPDRect Area;
  WideString URI;
  TvlPDDestination Destination;
};

// One outline entry, in outline order, with its nesting level (0 top).
struct TvlPDOutlineEntry {
  WideString Title;
  int Level = 0;
  TvlPDDestination Destination;
};

// What a page's annotations keep alive while the page is played: appearance
// forms, their resources and the dictionaries made for field values.
struct TvlPDAnnotationKeep;

class TvlPDAnnotations {
public:
  // Walks so many annotations per page, outline entries and name-tree nodes
  // at most; malformed files must not make any walk unbounded.
  static constexpr int kMaxAnnotations = 20000;
  static constexpr int kMaxOutlineEntries = 100000;
  static constexpr int kMaxNameTreeNodes = 100000;

  explicit TvlPDAnnotations(TvlPDDocument* Doc);
  ~TvlPDAnnotations();
  TvlPDAnnotations(const TvlPDAnnotations&) = delete;
  TvlPDAnnotations& operator=(const TvlPDAnnotations&) = delete;

  // Plays the appearances of Page's printing annotations (and the values of
  // fields without one) on Device, from the page's initial state.
  void Play(TvlPDPage& Page, TvlPDExportDevice& Device, const TvlPDState& PageState);
  // The link annotations of Page that have a rectangle and a target.
  std::vector<TvlPDLink> Links(TvlPDPage& Page);
  // The document outline, cycles and repeats cut off.
  std::vector<TvlPDOutlineEntry> Outline();
  // A destination value (explicit array, name or string) resolved.
  TvlPDDestination ResolveDestination(TvlPDBaseObject* Dest, int Depth = 0);

  // A PDF text string (UTF-16BE or UTF-8 with a byte-order mark, else
  // PDFDocEncoding) as wide text.
  static WideString DecodeTextString(const AnsiString& Bytes);

private:
  int PageNumberOf(TvlPDBaseObject* PageRef);
  TvlPDBaseObject* LookupName(const AnsiString& Name);
  void PlayFieldValue(TvlPDPage& Page, TvlPDExportDevice& Device, const TvlPDState& PageState,
                      TvlPDDictionary* Widget);

  TvlPDDocument* FDoc;
  std::vector<int> FPageObjects;  // object number of page N at N - 1
  std::unordered_map<int32_t, int> FPageOfObject;  // the first page of each object
  bool FPagesRead = false;
  std::vector<std::unique_ptr<TvlPDAnnotationKeep>> FKeep;
};
