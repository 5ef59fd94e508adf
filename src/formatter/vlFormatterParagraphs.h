// Columns into paragraphs: the font fit that paragraphs and table lines share.
#pragma once

#include "formatter/vlFormatterElements.h"

namespace vlfmt {

// The size at which the run's text fits its recorded width; Reduced tells
// whether that is smaller than the run's own (the fitting cache is used).
int FitRunSize(const TvlLayoutContext& Ctx, const TvlFormatterText& Run, bool& Reduced);

}  // namespace vlfmt
