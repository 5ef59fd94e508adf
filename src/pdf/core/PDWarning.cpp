/*
 * Each thread keeps a stack of scopes linked by FPrevious; reports go to the newest, so scopes
 * must end in reverse creation order.
 */
#include "pdf/core/PDWarning.h"

namespace {

thread_local TvlWarningScope* gCurrent = nullptr;

}  // namespace

TvlWarningScope::TvlWarningScope(TvlWarningSink Sink) : FSink(std::move(Sink)), FPrevious(gCurrent) {
  gCurrent = this;
}

TvlWarningScope::~TvlWarningScope() { gCurrent = FPrevious; }

void ReportWarning(TvlWarningKind Kind, const AnsiString& Detail) {
  if (gCurrent && gCurrent->FSink) gCurrent->FSink(Kind, Detail);
}
