// Many files at once: each conversion runs in a process of its own, up to a
// number of them at a time. The converter keeps process-wide state (font
// caches, style registries, one formatter at a time), which stays private to
// each process this way, and a file that brings its process down fails alone.
#pragma once

#include <vector>

#include "pdf2rtfConvert.h"

namespace pdf2rtf {

// One worker per core this process may run on.
int DefaultWorkers();

// Converts every job with up to Workers processes at a time. Shows one
// progress line for the batch on a terminal, relays each file's warnings,
// and ends with a summary: how many converted, and each failed file with its
// reason. True when every file converted.
bool RunBatch(const Options& O, const std::vector<Job>& Jobs, int Workers);

}  // namespace pdf2rtf
