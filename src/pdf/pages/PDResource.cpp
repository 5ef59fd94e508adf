/*
 * Resolves named resources for content (fonts, colour spaces, graphics states, XObjects, patterns,
 * shadings and marked-content properties) from one resource dictionary. Each cached category is
 * built on its first lookup and then searched by name, and the first matching entry wins. A set
 * made by Nested keeps its creator as FFontSource. When the set's own dictionary lacks a category,
 * lookups go to that creator, so a chain of nested sets falls back outward. Fonts named by
 * indirect reference come from the document's shared cache, while fonts from direct dictionaries
 * or AddFont are owned by this set.
 */
#include "pdf/pages/PDResource.h"

#include "pdf/content/PDColorSpace.h"
#include "pdf/content/PDGState.h"
#include "pdf/content/PDXObject.h"
#include "pdf/core/PDBaseObject.h"
#include "pdf/fonts/PDFont.h"
#include "pdf/pages/PDDocument.h"

TvlPDResource::TvlPDResource(TvlPDDocument* Doc, TvlPDDictionary* Dict, TvlPDResource* FontSource)
    : FDoc(Doc), FDict(Dict), FFontSource(FontSource) {}

TvlPDResource::~TvlPDResource() = default;

// The new set keeps a raw pointer to this one as its lender, so this set must outlive it; every
// category missing from Dict is then looked up here.
std::unique_ptr<TvlPDResourceLookup> TvlPDResource::Nested(TvlPDDictionary* Dict) {
  return std::make_unique<TvlPDResource>(FDoc, Dict, this);
}

namespace {
// A null resource dictionary is treated like one without the category, so every lookup on an empty
// set falls through to the lender or to null.
TvlPDDictionary* Category(TvlPDDictionary* Dict, const char* Key) {
  return Dict ? Dict->GetDictionary(Key) : nullptr;
}
}  // namespace

// The flag is set before any work so the list is built at most once per set, even when a font
// fails to build.
void TvlPDResource::BuildFonts() {
  if (FFontsBuilt) return;
  FFontsBuilt = true;
  TvlPDDictionary* fonts = Category(FDict, "Font");
  // Borrowing happens only when the Font entry is missing entirely; an empty Font dictionary gives
  // an empty list rather than the lender's fonts.
  if (!fonts && FFontSource && FFontSource != this) {
    FBorrowedFonts = FFontSource;
    return;
  }
  if (!fonts) return;
  for (int i = 0; i < fonts->Count(); ++i) {
    TvlPDBaseObject* v = fonts->ValueAt(i);
    TvlPDDictionary* d = v ? v->AsDictionary() : nullptr;
    if (!d) continue;
    const AnsiString& name = fonts->KeyAt(i);
    // A font object named by every page is built once for the document.
    const TvlPDBaseObject* ref = fonts->DirectValueAt(i);
    // The cache is keyed by object number, so two pages naming object 12 share one font; a null
    // from the cache drops the entry.
    if (FDoc && ref && ref->IsIndirectRef()) {
      if (TvlPDFont* f = FDoc->SharedFont(ref->ObjectNumber, d)) FFonts.push_back({name, f});
      continue;
    }
    // A font that cannot be built is left out, like one that gives no font.
    try {
      auto f = TvlPDFont::CreateFont(FDoc, this, d, name);
      if (f) {
        FFonts.push_back({name, f.get()});
        FOwnedFonts.push_back(std::move(f));
      }
    } catch (const std::exception&) {
    }
  }
}

// When borrowing, the lender's own Fonts() runs, so its list is built too, and a chain of
// borrowers resolves to the first set with a Font entry.
const std::vector<TvlPDResource::NamedFont>& TvlPDResource::Fonts() {
  BuildFonts();
  return FBorrowedFonts ? FBorrowedFonts->Fonts() : FFonts;
}

int TvlPDResource::FontCount() { return static_cast<int>(Fonts().size()); }

void TvlPDResource::AddFont(std::unique_ptr<TvlPDFont> Font) {
  // Building first keeps dictionary fonts ahead of added ones and stops a later build from
  // appending them after.
  BuildFonts();
  if (!Font) return;
  FFonts.push_back({Font->ResourceName(), Font.get()});
  FOwnedFonts.push_back(std::move(Font));
}

// This is a linear scan; with duplicate names the earlier entry is returned.
TvlPDFont* TvlPDResource::FindFont(std::string_view Name) {
  for (const auto& f : Fonts())
    if (f.Name == Name) return f.Font;
  return nullptr;
}

TvlPDResourceLookup* TvlPDResource::Lender(const char* Key) const {
  if (!FFontSource || FFontSource == this || Category(FDict, Key)) return nullptr;
  return FFontSource;
}

TvlPDBaseObject* TvlPDResource::FindProperties(std::string_view Name) {
  TvlPDDictionary* props = Category(FDict, "Properties");
  // Unlike the other categories, this recurses through FFontSource's own FindProperties rather
  // than through Lender, with the same rule: a Properties entry here, even an empty one, stops the
  // fallback.
  if (!props) return FFontSource && FFontSource != this ? FFontSource->FindProperties(Name) : nullptr;
  return props->Get(Name);
}

TvlPDBaseObject* TvlPDResource::FindPattern(std::string_view Name) {
  if (TvlPDResourceLookup* l = Lender("Pattern")) return l->FindPattern(Name);
  TvlPDDictionary* patterns = Category(FDict, "Pattern");
  return patterns ? patterns->Get(Name) : nullptr;
}

TvlPDBaseObject* TvlPDResource::FindShading(std::string_view Name) {
  if (TvlPDResourceLookup* l = Lender("Shading")) return l->FindShading(Name);
  TvlPDDictionary* shadings = Category(FDict, "Shading");
  return shadings ? shadings->Get(Name) : nullptr;
}

TvlPDColorSpace* TvlPDResource::FindColorSpace(std::string_view Name) {
  if (TvlPDResourceLookup* l = Lender("ColorSpace")) return l->FindColorSpace(Name);
  if (!FColorSpacesBuilt) {
    FColorSpacesBuilt = true;
    if (TvlPDDictionary* spaces = Category(FDict, "ColorSpace")) {
      for (int i = 0; i < spaces->Count(); ++i) {
        auto cs = ColorSpaceFromObject(spaces->ValueAt(i), spaces->KeyAt(i));
        if (cs) FColorSpaces.push_back(std::move(cs));
      }
    }
  }
  for (const auto& cs : FColorSpaces)
    if (cs->Name == Name) return cs.get();
  return nullptr;
}

TvlPDGState* TvlPDResource::FindExtGState(std::string_view Name) {
  if (TvlPDResourceLookup* l = Lender("ExtGState")) return l->FindExtGState(Name);
  if (!FGStatesBuilt) {
    FGStatesBuilt = true;
    if (TvlPDDictionary* states = Category(FDict, "ExtGState")) {
      for (int i = 0; i < states->Count(); ++i) {
        TvlPDBaseObject* v = states->ValueAt(i);
        TvlPDDictionary* d = v ? v->AsDictionary() : nullptr;
        // Every entry becomes a state, even one whose value is not a dictionary; such an entry
        // gets a null dictionary.
        FGStates.push_back(std::make_unique<TvlPDGState>(states->KeyAt(i), d));
      }
    }
  }
  for (const auto& g : FGStates)
    if (g->Name == Name) return g.get();
  return nullptr;
}

TvlPDXObject* TvlPDResource::FindXObject(std::string_view Name) {
  if (TvlPDResourceLookup* l = Lender("XObject")) return l->FindXObject(Name);
  if (!FXObjectsBuilt) {
    FXObjectsBuilt = true;
    if (TvlPDDictionary* xobjects = Category(FDict, "XObject")) {
      for (int i = 0; i < xobjects->Count(); ++i) {
        auto x = XObjectFromDictionary(FDoc, this, xobjects->KeyAt(i), xobjects->ValueAt(i));
        if (x) FXObjects.push_back(std::move(x));
      }
    }
  }
  for (const auto& x : FXObjects)
    if (x->Name == Name) return x.get();
  return nullptr;
}
