// A laid-out page's element tree as JSON, for looking at a layout and for
// tests that assert on it: sections, columns, tables with their cells,
// paragraphs, lines and runs (boxes in points from the page's top-left
// corner, y down; a line's "baseline" is its Top), and the reasons the
// layout recorded.
#pragma once

#include <string>
#include <vector>

#include "formatter/vlFormatterElements.h"

namespace vlfmt {

std::string LayoutJson(const TvlFormatterPage& Page, const std::vector<std::string>& Reasons);

}  // namespace vlfmt
