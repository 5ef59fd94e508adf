#include "entry/vlEvents.h"

const char* TvlWarningEventArgs::KindText(TvlWarningKind Kind) {
  switch (Kind) {
    case wkRepairedCrossReference: return "damaged cross-reference rebuilt";
    case wkPageFailed: return "pages left out";
  }
  return "warnings";
}
