// The catalog wrapper: finds the page tree and the interactive form.
#pragma once

#include <memory>

class TvlPDDocument;
class TvlPDDictionary;
class TvlPDPageTree;
class TvlPDOptionalContent;
class TvlPDAnnotations;

class TvlPDCatalog {
public:
  TvlPDCatalog(TvlPDDocument* Doc, TvlPDDictionary* Root);
  ~TvlPDCatalog();
  TvlPDCatalog(const TvlPDCatalog&) = delete;
  TvlPDCatalog& operator=(const TvlPDCatalog&) = delete;

  TvlPDPageTree* GetPageTree();
  // /AcroForm, or null.
  TvlPDDictionary* GetAcroForm();
  TvlPDDictionary* Dictionary() const { return FRoot; }
  // The optional content the default configuration turns off (built on
  // first use from /OCProperties).
  const TvlPDOptionalContent* GetOptionalContent();
  // Annotations, links, destinations and the outline (our extension).
  TvlPDAnnotations* GetAnnotations();

private:
  TvlPDDocument* FDoc;
  TvlPDDictionary* FRoot;
  std::unique_ptr<TvlPDPageTree> FPageTree;
  TvlPDDictionary* FAcroForm = nullptr;
  bool FAcroFormRead = false;
  std::unique_ptr<TvlPDOptionalContent> FOptionalContent;
  std::unique_ptr<TvlPDAnnotations> FAnnotations;
};
