/*
 * Turns a resolved stream or dictionary into the XObject class its /Subtype names, and gives a
 * form lazy access to its own resources. XObjectFromDictionary picks the class from the subtype
 * name. TvlPDForm::Resources reads /Resources on its first call only and nests the result in the
 * owner's lookup, so names the form does not define still resolve there.
 */
#include "pdf/content/PDXObject.h"

#include "pdf/content/PDForm.h"
#include "pdf/content/PDImage.h"
#include "pdf/core/BaseStream.h"
#include "pdf/core/PDBaseObject.h"

TvlPDXObject::~TvlPDXObject() = default;

TvlPDStream* TvlPDXObject::Stream() const { return Object ? Object->AsStream() : nullptr; }

std::unique_ptr<TvlPDXObject> XObjectFromDictionary(TvlPDDocument* Doc, TvlPDResourceLookup* Owner,
                                                    const AnsiString& Name, TvlPDBaseObject* Obj,
                                                    bool AppearanceOwner) {
  if (!Obj) return nullptr;
  // A stream's subtype sits in its dictionary; a bare dictionary, such as an appearance without
  // data, is read directly.
  TvlPDDictionary* d = Obj->AsStream() ? Obj->AsStream()->Dictionary() : Obj->AsDictionary();
  if (!d) return nullptr;
  TvlPDBaseObject* subtype = d->Get("Subtype");
  if (!subtype || !subtype->IsName()) {
    // Without a name at /Subtype, only an appearance owner still gets a form.
    if (AppearanceOwner) return std::make_unique<TvlPDForm>(Doc, Owner, Name, Obj);
    return nullptr;
  }
  const AnsiString& s = subtype->TextValue();
  if (s == "Image") return std::make_unique<TvlPDImage>(Doc, Obj, Owner, Name);
  if (s == "Form") return std::make_unique<TvlPDForm>(Doc, Owner, Name, Obj);
  if (s == "Ps") return std::make_unique<TvlPDPostScript>(Doc, Owner, Name, Obj);
  return nullptr;
}

// ---- forms

TvlPDForm::TvlPDForm(TvlPDDocument* Doc, TvlPDResourceLookup* Owner, AnsiString Name,
                     TvlPDBaseObject* Obj)
    : TvlPDXObject(Doc, Owner, std::move(Name), Obj, xkForm) {}

TvlPDForm::~TvlPDForm() = default;

TvlPDResourceLookup* TvlPDForm::Resources() {
  if (!FResourcesRead) {
    // Set before the lookup, so /Resources is looked for once even when the form has none.
    FResourcesRead = true;
    TvlPDDictionary* d = Stream() ? Stream()->Dictionary() : (Object ? Object->AsDictionary() : nullptr);
    TvlPDDictionary* res = d ? d->GetDictionary("Resources") : nullptr;
    if (res && Owner) FResources = Owner->Nested(res);
  }
  // Without resources of its own, or without an owner to nest them in, the form uses the owner's.
  return FResources ? FResources.get() : Owner;
}
