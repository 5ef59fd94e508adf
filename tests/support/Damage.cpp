/*
 * Makes damaged copies of a PDF's bytes for the repair tests. NewestSection reads the offset after
 * the last startxref. DamagedVariants uses it to decide which damages apply, branching on whether
 * that offset starts a classic xref table or a cross-reference stream, and returns the variants in
 * a fixed order, each with a note naming it.
 */
#include "support/Damage.h"

#include <cstdio>
#include <cstdlib>

namespace vltest {

namespace {

// Spaces over [From, To) but line breaks kept, so the file's length and every other offset stay
// the same.
std::string Blanked(std::string S, size_t From, size_t To) {
  for (size_t i = From; i < To && i < S.size(); ++i)
    if (S[i] != '\n' && S[i] != '\r') S[i] = ' ';
  return S;
}

}  // namespace

long long NewestSection(const std::string& Pdf) {
  size_t sx = Pdf.rfind("startxref");
  if (sx == std::string::npos) return -1;
  // The number after the nine letters of startxref; strtoll skips the line break before it and
  // gives 0 when no digits follow.
  return std::strtoll(Pdf.c_str() + sx + 9, nullptr, 10);
}

std::vector<DamagedPdf> DamagedVariants(const std::string& Pdf) {
  std::vector<DamagedPdf> out;
  const long long newest = NewestSection(Pdf);
  const size_t sx = Pdf.rfind("startxref");
  // Zero, a negative value or an offset past the end leaves nothing to aim at, so no variant is
  // made.
  if (newest <= 0 || static_cast<size_t>(newest) >= Pdf.size() || sx == std::string::npos) return out;
  const size_t at = static_cast<size_t>(newest);
  const size_t line = Pdf.find('\n');
  if (line != std::string::npos)
    out.push_back({"junk after the header",
                   Pdf.substr(0, line + 1) + "%" + std::string(38, 'x') + "\n" + Pdf.substr(line + 1)});
  out.push_back({"startxref into the middle",
                 Pdf.substr(0, sx) + "startxref\n" + std::to_string(Pdf.size() / 2) + "\n%%EOF\n"});
  out.push_back({"last startxref cut off", Pdf.substr(0, sx)});
  if (Pdf.compare(at, 4, "xref") == 0) {
    const size_t trailer = Pdf.find("trailer", at);
    if (trailer == std::string::npos) return out;
    out.push_back({"table cut out", Pdf.substr(0, at) + Pdf.substr(trailer)});
    // (Not for the first-page table of a linearized file: that would cut the document.)
    if (at > Pdf.size() / 2) out.push_back({"table and trailer cut out", Pdf.substr(0, at)});
    std::string prev = Pdf;
    const size_t open = prev.find("<<", trailer);
    if (open != std::string::npos && open < sx)
      out.push_back({"/Prev at itself", prev.insert(open + 2, " /Prev " + std::to_string(at) + " ")});
    // Rows are "oooooooooo ggggg n": move each in-use offset by 3.
    std::string shifted = Pdf;
    for (size_t r = shifted.find(" n", at); r != std::string::npos && r < trailer; r = shifted.find(" n", r + 2)) {
      // The offset field starts 16 bytes before " n": ten digits, a space, five generation digits,
      // then " n". A row whose byte 6 before " n" is not a space is left alone.
      if (r < 16 || shifted[r - 6] != ' ') continue;
      const size_t o = r - 16;
      const long long v = std::strtoll(shifted.c_str() + o, nullptr, 10);
      if (v <= 0) continue;
      char row[24];
      std::snprintf(row, sizeof row, "%010lld", v + 3);
      if (v + 3 > 9999999999LL) continue;
      // Ten digits replace ten, so positions further on, the trailer's included, stay valid; e.g.
      // 0000000017 becomes 0000000020.
      shifted.replace(o, 10, row);
    }
    out.push_back({"offsets off by three", shifted});
    // Producers that number the first subsection from 1 shift every entry.
    const size_t sub = Pdf.find("\n0 ", at);
    if (sub != std::string::npos && sub < trailer)
      out.push_back({"first subsection numbered from 1", Pdf.substr(0, sub) + "\n1 " + Pdf.substr(sub + 3)});
  } else {
    const size_t end = Pdf.find("endobj", at);
    if (end != std::string::npos)
      out.push_back({"cross-reference stream blanked", Blanked(Pdf, at, end + 6)});
  }
  return out;
}

}  // namespace vltest
