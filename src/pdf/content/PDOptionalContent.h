// Optional content (layers): which groups the document's default
// configuration turns off, and whether a group or membership dictionary
// that marks content is visible. Our extension: content that is off is not
// converted, in page content, forms and annotations alike.
#pragma once

#include <cstdint>
#include <unordered_set>

class TvlPDBaseObject;
class TvlPDDictionary;

class TvlPDOptionalContent {
public:
  // OCProperties: the catalog's /OCProperties (null: everything is on).
  explicit TvlPDOptionalContent(TvlPDDictionary* OCProperties);
  // True when OC, an optional-content group or membership dictionary, is
  // off. Anything else (null, other kinds, unknown groups) counts as on.
  bool IsHidden(const TvlPDBaseObject* OC) const;
  // Whether any group is off at all (nothing needs checking otherwise).
  bool AnyHidden() const { return !FOff.empty(); }

private:
  bool GroupOff(const TvlPDBaseObject* Group) const;
  // A visibility expression (/VE) of a membership dictionary.
  bool ExpressionOn(const TvlPDBaseObject* Expr, int Depth) const;
  static const void* Key(const TvlPDBaseObject* Group);
  std::unordered_set<const void*> FOff;
  std::unordered_set<int32_t> FOffNumbers;
};
