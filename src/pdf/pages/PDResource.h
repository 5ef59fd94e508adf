// A resource dictionary: fonts, colour spaces, graphics states and XObjects
// by name. Each category is built from its sub-dictionary on the first
// lookup, entry by entry, and owned here; fonts that are indirect objects
// are the document's, shared by every page that names them.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "pdf/content/PDContentSource.h"
#include "platform/vlBase.h"

class TvlPDDocument;

class TvlPDResource final : public TvlPDResourceLookup {
public:
  // Dict may be null (an empty resource set). FontSource, when given, lends
  // its fonts if Dict has no Font entry of its own (forms without fonts),
  // and likewise its other categories (producers leave them out of forms).
  TvlPDResource(TvlPDDocument* Doc, TvlPDDictionary* Dict, TvlPDResource* FontSource = nullptr);
  ~TvlPDResource() override;
  TvlPDResource(const TvlPDResource&) = delete;
  TvlPDResource& operator=(const TvlPDResource&) = delete;

  TvlPDFont* FindFont(std::string_view Name) override;
  TvlPDColorSpace* FindColorSpace(std::string_view Name) override;
  TvlPDGState* FindExtGState(std::string_view Name) override;
  TvlPDXObject* FindXObject(std::string_view Name) override;
  TvlPDBaseObject* FindProperties(std::string_view Name) override;
  TvlPDBaseObject* FindPattern(std::string_view Name) override;
  TvlPDBaseObject* FindShading(std::string_view Name) override;
  // Dict's entries, borrowing this set's fonts when Dict has none.
  std::unique_ptr<TvlPDResourceLookup> Nested(TvlPDDictionary* Dict) override;
  int FontCount();
  struct NamedFont {
    AnsiString Name;
    TvlPDFont* Font;
  };
  // The font list in use (possibly borrowed), under this set's names.
  const std::vector<NamedFont>& Fonts();
  // Adds a font under its resource name (fonts built outside a dictionary).
  void AddFont(std::unique_ptr<TvlPDFont> Font);

  TvlPDDictionary* Dictionary() const { return FDict; }
  TvlPDDocument* Document() const { return FDoc; }

private:
  void BuildFonts();
  // The set that lends the category Key when Dict has none of its own.
  TvlPDResourceLookup* Lender(const char* Key) const;
  TvlPDDocument* FDoc;
  TvlPDDictionary* FDict;
  TvlPDResource* FFontSource;
  bool FFontsBuilt = false, FColorSpacesBuilt = false, FGStatesBuilt = false, FXObjectsBuilt = false;
  std::vector<NamedFont> FFonts;
  std::vector<std::unique_ptr<TvlPDFont>> FOwnedFonts;  // direct dictionaries, added fonts
  TvlPDResource* FBorrowedFonts = nullptr;
  std::vector<std::unique_ptr<TvlPDColorSpace>> FColorSpaces;
  std::vector<std::unique_ptr<TvlPDGState>> FGStates;
  std::vector<std::unique_ptr<TvlPDXObject>> FXObjects;
};
