/*
 * Reads one page's boxes, rotation, resources and contents on demand and plays them on an export
 * device, falling back to values inherited through the page tree. Each lookup is done once,
 * guarded by a read flag. DrawWidgets walks /Annots and field kids and draws each widget's
 * appearance form, picking the state from the form field's value. ReleaseCaches drops contents,
 * appearances and resources so that they are rebuilt on the next use.
 */
#include "pdf/pages/PDPage.h"

#include <algorithm>
#include <cmath>

#include "pdf/content/PDContents.h"
#include "pdf/content/PDExportDevice.h"
#include "pdf/content/PDForm.h"
#include "pdf/content/PDState.h"
#include "pdf/core/PDBaseObject.h"
#include "pdf/core/PDModelException.h"
#include "pdf/pages/PDAnnotations.h"
#include "pdf/pages/PDCatalog.h"
#include "pdf/pages/PDDocument.h"
#include "pdf/pages/PDInheritedProperty.h"
#include "pdf/pages/PDPageTree.h"
#include "pdf/pages/PDResource.h"

TvlPDPage::TvlPDPage(TvlPDDocument* Doc, TvlPDPageTree* Tree, TvlPDDictionary* Dict,
                     int PageNumber_, std::shared_ptr<TvlPDInheritedProperty> Property)
    : PageNumber(PageNumber_), FDoc(Doc), FTree(Tree), FDict(Dict), FProperty(std::move(Property)) {}

TvlPDPage::~TvlPDPage() = default;

// Read is set only after the type check, so a box that raises ExBadPage raises again on every
// call, while an absent box is remembered as absent. Only the MediaBox key starts with M, and that
// letter selects which inherited value to fall back to.
TvlPDRect* TvlPDPage::ReadBox(const char* Key, std::optional<TvlPDRect>& Cache, bool& Read) {
  if (!Read) {
    TvlPDBaseObject* box = FDict ? FDict->Get(Key) : nullptr;
    if (!box && FProperty) {
      box = Key[0] == 'M' ? FProperty->InheritedMediaBox() : FProperty->InheritedCropBox();
    }
    if (box && !box->IsArray()) throw ExBadPage();
    Read = true;
    if (box) Cache = TvlPDRect::FromObject(box);
  }
  return Cache ? &*Cache : nullptr;
}

TvlPDRect* TvlPDPage::GetMediaBox() { return ReadBox("MediaBox", FMediaBox, FMediaBoxRead); }
TvlPDRect* TvlPDPage::GetCropBox() { return ReadBox("CropBox", FCropBox, FCropBoxRead); }

int TvlPDPage::GetRotate() {
  TvlPDBaseObject* r = FDict ? FDict->Get("Rotate") : nullptr;
  if (!r && FProperty) r = FProperty->InheritedRotate();
  if (!r) return 0;
  if (!r->IsInteger()) throw ExBadPage();
  return r->IntegerValue();
}

void TvlPDPage::GetPageSize(double& Width, double& Height) {
  Width = Height = 0;
  if (TvlPDRect* c = GetCropBox()) {
    Width = c->Right - c->Left;
    Height = c->Top - c->Bottom;
  } else if (TvlPDRect* m = GetMediaBox()) {
    Width = std::fabs(m->Right - m->Left);
    Height = std::fabs(m->Top - m->Bottom);
  }
}

// A /Resources that is not a dictionary leaves the page without resources, and the flag stops it
// from being looked up again.
TvlPDResource* TvlPDPage::GetResources() {
  if (!FResourcesRead) {
    FResourcesRead = true;
    TvlPDBaseObject* r = FDict ? FDict->Get("Resources") : nullptr;
    if (!r && FProperty) r = FProperty->InheritedResources();
    if (r && r->IsDictionary()) FResources = std::make_unique<TvlPDResource>(FDoc, r->AsDictionary());
  }
  return FResources.get();
}

TvlPDContents* TvlPDPage::GetContents() {
  if (!FContentsRead) {
    FContentsRead = true;
    TvlPDBaseObject* c = FDict ? FDict->Get("Contents") : nullptr;
    if (c) FContents = std::make_unique<TvlPDContents>(FDoc, this, GetResources(), c);
  }
  return FContents.get();
}

void TvlPDPage::Play(TvlPDExportDevice& Device, bool DrawAnnotations, bool Crop, bool UseMediaBox,
                     int ExtraRotate, double HDPI, double VDPI) {
  if (!Device.AcceptPage(this, ExtraRotate, HDPI, VDPI, UseMediaBox, Crop, -1, -1, -1, -1)) return;
  // Rotation is brought into 0..359. For example, ExtraRotate -90 with /Rotate 0 gives -90 % 360 =
  // -90, then 270; 90 plus 270 gives 0.
  int rotate = (ExtraRotate + GetRotate()) % 360;
  if (rotate < 0) rotate += 360;
  TvlPDRect* media = GetMediaBox();
  TvlPDRect* crop = GetCropBox();
  std::optional<TvlPDRect> clip;
  // The clip is a copy of the MediaBox when UseMediaBox is set, else of the CropBox, else of the
  // MediaBox.
  if (TvlPDRect* src = UseMediaBox ? media : (crop ? crop : media)) clip = TvlPDRect(src->Left, src->Bottom, src->Right, src->Top);
  TvlPDContents* contents = GetContents();
  if (!contents) return;
  // The box passed on ignores UseMediaBox: it is the CropBox whenever there is one.
  TvlPDRect* box = crop ? crop : media;
  contents->Play(Device, PageNumber, DrawAnnotations, box, clip ? &*clip : nullptr, rotate, HDPI, VDPI);
}

// Only the top-level /Fields entries and their direct /Kids are matched by object number. The
// first match ends the search and gives its /V when that is a string or a name, and empty text
// otherwise.
AnsiString TvlPDPage::GetFieldValue(int AnnotationNumber) {
  TvlPDCatalog* catalog = FTree ? FTree->Catalog() : nullptr;
  TvlPDDictionary* form = catalog ? catalog->GetAcroForm() : nullptr;
  TvlPDArray* fields = form ? form->GetArray("Fields") : nullptr;
  if (!fields) return {};
  auto numberOf = [](TvlPDBaseObject* Direct) {
    return Direct && Direct->IsIndirectRef() ? Direct->ObjectNumber : -1;
  };
  for (int i = 0; i < fields->Count(); ++i) {
    TvlPDBaseObject* f = fields->Get(i);
    TvlPDDictionary* field = f ? f->AsDictionary() : nullptr;
    if (!field) continue;
    bool match = numberOf(fields->GetDirect(i)) == AnnotationNumber;
    if (!match) {
      if (TvlPDArray* kids = field->GetArray("Kids")) {
        for (int k = 0; k < kids->Count() && !match; ++k)
          match = numberOf(kids->GetDirect(k)) == AnnotationNumber;
      }
    }
    if (!match) continue;
    TvlPDBaseObject* v = field->Get("V");
    if (v && (v->IsString() || v->IsName())) return v->TextValue();
    return {};
  }
  return {};
}

// One annotations object in the catalog serves every page; a page without a tree or catalog plays
// no annotations.
void TvlPDPage::PlayAnnotations(TvlPDExportDevice& Device, const TvlPDState& PageState) {
  TvlPDCatalog* catalog = FTree ? FTree->Catalog() : nullptr;
  if (catalog) catalog->GetAnnotations()->Play(*this, Device, PageState);
}

const TvlPDOptionalContent* TvlPDPage::OptionalContent() {
  TvlPDCatalog* catalog = FTree ? FTree->Catalog() : nullptr;
  return catalog ? catalog->GetOptionalContent() : nullptr;
}

void TvlPDPage::DrawWidgets(TvlPDExportDevice& Device) {
  // The list is cleared first so it covers only this call; annotations given directly rather than
  // by reference appear as -1.
  AnnotationNumbers.clear();
  TvlPDArray* annots = FDict ? FDict->GetArray("Annots") : nullptr;
  if (!annots) return;
  for (int i = 0; i < annots->Count(); ++i) {
    TvlPDBaseObject* a = annots->Get(i);
    TvlPDDictionary* annot = a ? a->AsDictionary() : nullptr;
    if (!annot) continue;
    TvlPDBaseObject* direct = annots->GetDirect(i);
    const int number = direct && direct->IsIndirectRef() ? direct->ObjectNumber : -1;
    DrawWidget(Device, annot, number, GetFieldValue(number), 0);
  }
}

void TvlPDPage::DrawWidget(TvlPDExportDevice& Device, TvlPDDictionary* Annot, int Number,
                           const AnsiString& Value, int Depth) {
  // Kids chains are followed a few levels only: a field tree that loops
  // through references must end.
  if (Depth > 16) return;
  // The number is recorded before the subtype and flags are checked, so hidden widgets, non-widget
  // nodes and field kids are all listed.
  AnnotationNumbers.push_back(Number);
  if (Annot->GetName("Subtype") == "Widget") {
    const int flags = Annot->GetInteger("F", 0);
    if (flags & (3 | 32)) return;  // invisible, hidden or not for viewing
    TvlPDDictionary* ap = Annot->GetDictionary("AP");
    TvlPDBaseObject* n = ap ? ap->Get("N") : nullptr;
    if (!n) return;
    TvlPDBaseObject* appearance = n;
    // N is either the appearance stream or a dictionary of appearance states.
    if (!n->IsStream()) {
      TvlPDDictionary* states = n->AsDictionary();
      if (!states) return;
      // The field value names the state, else /AS, with Off as the fallback; for example, a check
      // box whose field /V is Yes draws the Yes entry of /N.
      AnsiString state = Value.empty() ? Annot->GetName("AS") : Value;
      appearance = states->Get(state);
      if (!appearance) appearance = states->Get("Off");
      if (!appearance) return;
    }
    // Appearances are resolved against the page resources, or against an empty resource set made
    // once per page when the page has none.
    TvlPDResource* owner = GetResources();
    if (!owner) {
      if (!FNoResources) FNoResources = std::make_unique<TvlPDResource>(FDoc, nullptr);
      owner = FNoResources.get();
    }
    auto form = XObjectFromDictionary(FDoc, owner, {}, appearance, true);
    if (!form || form->Kind != xkForm) return;
    TvlPDRect rect = TvlPDRect::FromObject(Annot->Get("Rect"));
    TvlPDState state(0, 72, 72, &rect);
    state.PageNumber = PageNumber;
    Device.BeginAnnotation(state);
    Device.SaveState(state);
    // The form is placed at the rectangle's left edge and at the smaller of Bottom and Top, so
    // either corner order puts it at the lower edge.
    state.CTM.e = rect.Left;
    state.CTM.f = std::min(rect.Bottom, rect.Top);
    Device.UpdateTransform(state, state.CTM);
    Device.DrawForm(state, static_cast<TvlPDForm&>(*form));
    Device.RestoreState(state);
    // The form is kept in the page until ReleaseCaches rather than freed after drawing.
    FAppearances.push_back(std::move(form));
    return;
  }
  // A non-widget node is treated as a field whose /Kids are widgets. Only a name /V is passed
  // down, and it picks each kid's appearance state.
  TvlPDArray* kids = Annot->GetArray("Kids");
  if (!kids) return;
  TvlPDBaseObject* v = Annot->Get("V");
  const AnsiString kidValue = v && v->IsName() ? v->TextValue() : AnsiString();
  for (int k = 0; k < kids->Count(); ++k) {
    TvlPDBaseObject* kid = kids->Get(k);
    TvlPDDictionary* d = kid ? kid->AsDictionary() : nullptr;
    // A kid that is the node itself is skipped; longer loops end at the depth limit.
    if (!d || d == Annot) continue;
    TvlPDBaseObject* direct = kids->GetDirect(k);
    DrawWidget(Device, d, direct && direct->IsIndirectRef() ? direct->ObjectNumber : -1, kidValue,
               Depth + 1);
  }
}

void TvlPDPage::ReleaseCaches() {
  // Contents are released before resources, and appearances before FNoResources and FResources,
  // because each was built over a resource set released after it. Boxes stay cached.
  FContents.reset();
  FContentsRead = false;
  FAppearances.clear();
  FNoResources.reset();
  FResources.reset();
  FResourcesRead = false;
}
