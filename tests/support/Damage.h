// Damage done to a sound PDF the way mail gateways, broken uploads and hand
// edits do it, for the repair tests. Each returns the damaged bytes, or
// nothing when the file has no part of the kind to damage.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vltest {

struct DamagedPdf {
  std::string Note;
  std::string Bytes;
};

// Offset of the newest cross-reference section (what the last startxref says), or -1.
long long NewestSection(const std::string& Pdf);

// Every kind below that applies to Pdf: junk after the header line,
// startxref into the middle of the file, the last startxref cut off, the
// newest table cut out (its trailer kept), table and trailer cut out,
// /Prev at the section itself, in-use offsets of the newest table off by a
// few bytes, its first subsection numbered from 1, the newest
// cross-reference stream blanked.
std::vector<DamagedPdf> DamagedVariants(const std::string& Pdf);

}  // namespace vltest
