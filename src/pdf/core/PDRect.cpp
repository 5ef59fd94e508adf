/*
 * Builds rectangles from four-number arrays and writes setter changes back into the mirrored
 * array, so the document's box follows edits.
 */
#include "pdf/core/PDRect.h"


#include "pdf/core/PDBaseObject.h"

TvlPDRect TvlPDRect::FromObject(TvlPDBaseObject* Obj) {
  TvlPDRect r;
  TvlPDArray* a = Obj ? Obj->AsArray() : nullptr;
  if (!a) return r;
  r.Array = a;
  double* fields[4] = {&r.Left, &r.Bottom, &r.Right, &r.Top};
  for (int i = 0; i < 4; ++i) {
    const TvlPDBaseObject* e = a->Get(i);
    if (e && e->IsNumber()) *fields[i] = e->NumberValue();
  }
  return r;
}

void TvlPDRect::Store(int Index, double& Field, double V) {
  Field = V;
  Changed = true;
  // Changed is set even with no array, or an index past a short array; only the field changes
  // then.
  if (!Array || Index >= Array->Count()) return;
  // Write through into the mirrored array, keeping each element's kind.
  TvlPDBaseObject* e = Array->GetDirect(Index);
  if (!e) return;
  if (e->IsReal()) {
    static_cast<TvlPDReal*>(e)->Value = V;
  } else if (e->IsInteger()) {
    // An integer element stays an integer, stored rounded while the field keeps the exact value.
    static_cast<TvlPDInteger*>(e)->Value = vl::RoundToInt32(V);
  }
  Array->Modified = true;
}

void TvlPDRect::Assign(const TvlPDRect& S) {
  SetLeft(S.Left);
  SetBottom(S.Bottom);
  SetRight(S.Right);
  SetTop(S.Top);
}
