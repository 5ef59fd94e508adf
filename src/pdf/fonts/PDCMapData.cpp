#include "pdf/fonts/PDCMapData.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>

#include "pdf/fonts/PDCMapParser.h"

namespace vl::cmapdata {

namespace {

// Where poppler-data lives on Debian and in a local install.
const char* const kRoots[] = {"/usr/share/poppler", "/usr/local/share/poppler"};
// The collections' folders below cMap; the Identity maps sit in cMap itself.
const char* const kCollections[] = {"Adobe-Japan1", "Adobe-GB1",   "Adobe-CNS1", "Adobe-Korea1",
                                    "Adobe-KR",     "Adobe-Japan2", ""};
// The Adobe files are at most a few hundred kilobytes; anything far larger
// is not one of them.
constexpr std::uintmax_t kMaxFileSize = 8u << 20;
// usecmap chains in the Adobe set are one or two deep.
constexpr int kMaxChain = 8;
constexpr std::size_t kMaxUnknownNames = 1024;
// CIDs are 16 bits.
constexpr std::size_t kMaxCIDs = 0x10000;

// Names become file names: only letters, digits and -_. with no leading dot.
bool PlainName(std::string_view Name) {
  if (Name.empty() || Name.size() > 64 || Name[0] == '.') return false;
  for (char c : Name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')) return false;
  return true;
}

bool ReadFile(const std::filesystem::path& Path, std::vector<std::uint8_t>& Data) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(Path, ec)) return false;
  const std::uintmax_t size = std::filesystem::file_size(Path, ec);
  if (ec || size > kMaxFileSize) return false;
  std::ifstream in(Path, std::ios::binary);
  if (!in) return false;
  Data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

std::mutex gMutex;
std::map<std::string, std::shared_ptr<const TvlPDCMapParser>, std::less<>> gCMaps;  // null: not installed
std::map<std::string, std::shared_ptr<const std::vector<std::uint16_t>>, std::less<>> gTables;

// One CMap file, parsed; null when absent or unreadable.
std::shared_ptr<const TvlPDCMapParser> ParseCMapFile(std::string_view Name) {
  std::shared_ptr<const TvlPDCMapParser> parsed;
  std::vector<std::uint8_t> data;
  for (const char* root : kRoots) {
    for (const char* collection : kCollections) {
      if (!ReadFile(std::filesystem::path(root) / "cMap" / collection / std::string(Name), data)) continue;
      try {
        parsed = std::make_shared<const TvlPDCMapParser>(data);
      } catch (const std::exception&) {
        // A damaged file counts as absent.
      }
      break;
    }
    if (parsed) break;
  }
  return parsed;
}

// The same, kept for the process. Called with the lock held.
std::shared_ptr<const TvlPDCMapParser> CMapLocked(std::string_view Name) {
  if (auto it = gCMaps.find(Name); it != gCMaps.end()) return it->second;
  auto parsed = ParseCMapFile(Name);
  // Names that are not installed are remembered only up to a bound, so
  // documents full of made-up names cannot grow a long-lived process.
  if (parsed || gCMaps.size() < kMaxUnknownNames) gCMaps.emplace(std::string(Name), parsed);
  return parsed;
}

std::shared_ptr<std::vector<std::uint16_t>> ParseTable(const std::vector<std::uint8_t>& Data) {
  // One line per CID: its Unicode value in hex (several values, or one past
  // 16 bits, keep 0).
  auto table = std::make_shared<std::vector<std::uint16_t>>();
  std::size_t i = 0;
  while (i < Data.size() && table->size() < kMaxCIDs) {
    std::uint32_t v = 0;
    int digits = 0;
    bool clean = true;
    for (; i < Data.size() && Data[i] != '\n'; ++i) {
      const char c = static_cast<char>(Data[i]);
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) {
        if (c != '\r') clean = false;
        continue;
      }
      if (++digits <= 6) v = v * 16 + static_cast<std::uint32_t>(d);
    }
    ++i;
    table->push_back(clean && digits >= 1 && digits <= 4 ? static_cast<std::uint16_t>(v) : 0);
  }
  return table;
}

// Adobe's own CID-to-UCS2 CMap of the collection, where it maps a CID,
// overrides the table: it gives the single-byte Latin CIDs of the GB1 and
// CNS1 encodings as ASCII, where the table has full-width forms.
void Overlay(std::vector<std::uint16_t>& Table, const TvlPDCMapParser& Map) {
  auto put = [&](long long CID, long long U) {
    if (CID < 0 || CID >= static_cast<long long>(kMaxCIDs) || U <= 0 || U >= 0xFFFD) return;
    if (static_cast<std::size_t>(CID) >= Table.size()) Table.resize(static_cast<std::size_t>(CID) + 1, 0);
    Table[static_cast<std::size_t>(CID)] = static_cast<std::uint16_t>(U);
  };
  for (const TvlCIDRange& r : Map.Ranges())
    for (long long c = std::max(r.Low, 0); c <= r.High && c < static_cast<long long>(kMaxCIDs); ++c)
      put(c, static_cast<long long>(r.Destination) + (c - r.Low));
  for (const TvlCIDCode& c : Map.Codes()) put(c.Source, c.Destination);
}

}  // namespace

std::vector<std::shared_ptr<const TvlPDCMapParser>> LoadCMap(std::string_view Name) {
  std::vector<std::shared_ptr<const TvlPDCMapParser>> chain;
  std::lock_guard<std::mutex> lock(gMutex);
  std::string name(Name);
  while (PlainName(name) && chain.size() < kMaxChain) {
    auto map = CMapLocked(name);
    if (!map) break;
    chain.push_back(map);
    name = map->UseCMap();
  }
  return chain;
}

std::shared_ptr<const std::vector<std::uint16_t>> LoadCIDToUnicode(std::string_view Collection) {
  if (!PlainName(Collection)) return nullptr;
  std::lock_guard<std::mutex> lock(gMutex);
  if (auto it = gTables.find(Collection); it != gTables.end()) return it->second;
  std::vector<std::uint8_t> data;
  std::shared_ptr<std::vector<std::uint16_t>> built;
  for (const char* root : kRoots)
    if (ReadFile(std::filesystem::path(root) / "cidToUnicode" / std::string(Collection), data)) {
      built = ParseTable(data);
      break;
    }
  if (built)
    if (auto adobe = ParseCMapFile(std::string(Collection) + "-UCS2")) Overlay(*built, *adobe);
  if (built)
    for (std::uint16_t& u : *built)
      // The collections' spaces are listed as no-break or en spaces; in
      // text they separate words like any space.
      if (u == 0x00A0 || u == 0x2002) u = 0x20;
  if (built || gTables.size() < kMaxUnknownNames) gTables.emplace(std::string(Collection), built);
  return built;
}

}  // namespace vl::cmapdata
