// A form XObject (or widget appearance). It is handed to the device with its
// resources; a device that plays forms has the interpreter run its content.
#pragma once

#include <memory>

#include "pdf/content/PDXObject.h"

class TvlPDForm : public TvlPDXObject {
public:
  TvlPDForm(TvlPDDocument* Doc, TvlPDResourceLookup* Owner, AnsiString Name, TvlPDBaseObject* Obj);
  ~TvlPDForm() override;
  // The form's own Resources (built on first use; a form without fonts of
  // its own borrows the owner's font list), or the owner's resources.
  TvlPDResourceLookup* Resources();

private:
  std::unique_ptr<TvlPDResourceLookup> FResources;
  bool FResourcesRead = false;
};
