/*
 * Turns each warning kind into a short phrase for messages.
 */
#include "entry/vlEvents.h"

const char* TvlWarningEventArgs::KindText(TvlWarningKind Kind) {
  switch (Kind) {
    case wkRepairedCrossReference: return "damaged cross-reference rebuilt";
    case wkPageFailed: return "pages left out or cut short";
    case wkDamagedContent: return "damaged content streams";
    case wkUnknownFilter: return "streams in an unknown filter kept as stored";
    case wkUnreadableImage: return "unreadable images";
    case wkLayoutLimit: return "layout limits reached";
  }
  // A value outside the listed kinds falls out of the switch and gets the generic phrase.
  return "warnings";
}
