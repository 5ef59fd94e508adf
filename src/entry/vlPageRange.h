// Page ranges as people type them: on the command line and in the exported
// call, both of which read them here.
#pragma once

#include <string>

// Reads Text: items separated by commas or blanks, each a page ("7"), a span
// ("3-5"), or an open span ("2-": to the last page, "-3": from the first).
// On success Range holds the same pages in the converter's own syntax
// (comma-separated pages and closed spans) and the result is empty; otherwise
// the result says what is wrong. A blank Text selects all pages.
std::string ReadPageRange(const std::string& Text, std::string& Range);
