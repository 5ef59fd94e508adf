// What reading a document repaired or skipped, reported as it happens (an
// extension of ours: the original contract drops such items silently). The
// layers that meet a damaged item report it here; a converter listens for
// the time of a run on its thread (conversions are single-threaded).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/vlBase.h"

enum TvlWarningKind : uint8_t {
  wkRepairedCrossReference,  // the cross-reference was rebuilt from the file's bytes
  wkPageFailed,              // a page could not be read or played to its end
  wkDamagedContent,          // a content stream ended early: data cut or undecodable, or unreadable
  wkUnknownFilter,           // stream data in a filter that is not decoded (kept as stored)
  wkUnreadableImage,         // an image whose description cannot be drawn
  wkLayoutLimit,             // a page's layout reached a limit: tables not looked for, items left out, drawing as a picture
};
constexpr int kWarningKindCount = 6;

using TvlWarningSink = std::function<void(TvlWarningKind Kind, const AnsiString& Detail)>;

// Sends this thread's warnings to Sink while it lives; the sink in force
// before comes back after.
class TvlWarningScope {
public:
  explicit TvlWarningScope(TvlWarningSink Sink);
  ~TvlWarningScope();
  TvlWarningScope(const TvlWarningScope&) = delete;
  TvlWarningScope& operator=(const TvlWarningScope&) = delete;

private:
  friend void ReportWarning(TvlWarningKind, const AnsiString&);
  TvlWarningSink FSink;
  TvlWarningScope* FPrevious;
};

// Hands the item to the sink in force on this thread; nothing when none is.
void ReportWarning(TvlWarningKind Kind, const AnsiString& Detail = {});
