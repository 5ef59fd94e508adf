// What the interpreter draws on from the page side. Resource dictionaries and
// pages are built above the interpreter (pdf/pages); it reaches them through
// these interfaces only.
#pragma once

#include <memory>
#include <string_view>

class TvlPDColorSpace;
class TvlPDDictionary;
class TvlPDExportDevice;
class TvlPDFont;
class TvlPDGState;
class TvlPDOptionalContent;
class TvlPDState;
class TvlPDXObject;
class TvlPDBaseObject;

// A resource dictionary's entries by name, built on first lookup and owned by
// the implementation; each gives null when the name is not there.
class TvlPDResourceLookup {
public:
  virtual ~TvlPDResourceLookup() = default;
  virtual TvlPDFont* FindFont(std::string_view Name) = 0;
  virtual TvlPDColorSpace* FindColorSpace(std::string_view Name) = 0;
  virtual TvlPDGState* FindExtGState(std::string_view Name) = 0;
  virtual TvlPDXObject* FindXObject(std::string_view Name) = 0;
  // A /Properties entry (marked-content properties: optional-content
  // groups and membership dictionaries), resolved; null when absent.
  virtual TvlPDBaseObject* FindProperties(std::string_view) { return nullptr; }
  // A /Pattern entry, resolved; null when absent.
  virtual TvlPDBaseObject* FindPattern(std::string_view) { return nullptr; }
  // A /Shading entry, resolved; null when absent.
  virtual TvlPDBaseObject* FindShading(std::string_view) { return nullptr; }
  // The resources of a form inside these: Dict's entries, with this set's
  // fonts lent when Dict has no Font entry of its own (caller owns).
  virtual std::unique_ptr<TvlPDResourceLookup> Nested(TvlPDDictionary* Dict) = 0;
};

// The page whose contents are played: it draws its widget annotations after
// the last content stream.
class TvlPDContentPage {
public:
  virtual void DrawWidgets(TvlPDExportDevice& Device) = 0;
  // Our extension, for devices that play forms: the appearances of the
  // page's printing annotations played in the page's initial state.
  virtual void PlayAnnotations(TvlPDExportDevice&, const TvlPDState& /*PageState*/) {}
  // Which optional content the document turns off; null: none.
  virtual const TvlPDOptionalContent* OptionalContent() { return nullptr; }

protected:
  ~TvlPDContentPage() = default;
};
