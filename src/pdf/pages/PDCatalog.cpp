/*
 * Builds the catalog's page tree, optional content and annotations objects on first request and
 * looks up /AcroForm once. The catalog owns what it builds and returns the same object on later
 * calls.
 */
#include "pdf/pages/PDCatalog.h"

#include "pdf/content/PDOptionalContent.h"
#include "pdf/core/PDBaseObject.h"
#include "pdf/pages/PDAnnotations.h"
#include "pdf/pages/PDPageTree.h"

TvlPDCatalog::TvlPDCatalog(TvlPDDocument* Doc, TvlPDDictionary* Root) : FDoc(Doc), FRoot(Root) {}

TvlPDCatalog::~TvlPDCatalog() = default;

TvlPDPageTree* TvlPDCatalog::GetPageTree() {
  if (!FPageTree) {
    TvlPDDictionary* pages = FRoot ? FRoot->GetDictionary("Pages") : nullptr;
    FPageTree = std::make_unique<TvlPDPageTree>(FDoc, this, pages);
  }
  return FPageTree.get();
}

TvlPDDictionary* TvlPDCatalog::GetAcroForm() {
  if (!FAcroFormRead) {
    FAcroFormRead = true;
    // The read flag, not a null check, marks the lookup as done, so a catalog without /AcroForm is
    // not searched again.
    FAcroForm = FRoot ? FRoot->GetDictionary("AcroForm") : nullptr;
  }
  return FAcroForm;
}

const TvlPDOptionalContent* TvlPDCatalog::GetOptionalContent() {
  if (!FOptionalContent)
    FOptionalContent =
        std::make_unique<TvlPDOptionalContent>(FRoot ? FRoot->GetDictionary("OCProperties") : nullptr);
  return FOptionalContent.get();
}

TvlPDAnnotations* TvlPDCatalog::GetAnnotations() {
  if (!FAnnotations) FAnnotations = std::make_unique<TvlPDAnnotations>(FDoc);
  return FAnnotations.get();
}
