// Lines into blocks: side-by-side lines merged into one.
#pragma once

#include <memory>
#include <vector>

#include "formatter/vlFormatterElements.h"

namespace vlfmt {

// One line made of the runs of Lines in Left order, tab-separated (a merged
// block); the lines are left empty and marked Absorbed.
std::unique_ptr<TvlFormatterTextLine> MergeLines(const std::vector<TvlFormatterTextLine*>& Lines,
                                                 TvlDocumentWriter* Doc, bool ListLine);

}  // namespace vlfmt
