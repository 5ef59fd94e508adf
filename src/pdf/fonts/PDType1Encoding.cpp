#include "pdf/fonts/PDType1Encoding.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

bool IsDelimiter(char C) {
  return std::isspace(static_cast<unsigned char>(C)) || C == '/' || C == '[' || C == ']' || C == '{' ||
         C == '}' || C == '(' || C == ')' || C == '<' || C == '>' || C == '%';
}

// The next token of clear-text PostScript: a name with its slash, a number
// or a word; empty at the end.
std::string_view NextToken(std::string_view S, size_t& P) {
  while (P < S.size() && std::isspace(static_cast<unsigned char>(S[P]))) ++P;
  if (P >= S.size()) return {};
  const size_t b = P++;
  if (S[b] == '/' || !IsDelimiter(S[b]))
    while (P < S.size() && !IsDelimiter(S[P])) ++P;
  return S.substr(b, P - b);
}

}  // namespace

bool ReadType1BuiltInEncoding(std::span<const std::uint8_t> Program, bool& Standard,
                              std::array<std::string, 256>& Names) {
  // A PFB segment header before the text is skipped; the clear text ends
  // where the encrypted part begins.
  size_t start = Program.size() >= 6 && Program[0] == 0x80 && Program[1] == 1 ? 6 : 0;
  std::string_view text(reinterpret_cast<const char*>(Program.data()) + std::min(start, Program.size()),
                        Program.size() - std::min(start, Program.size()));
  if (const size_t e = text.find("eexec"); e != std::string_view::npos) text = text.substr(0, e);
  const size_t at = text.find("/Encoding");
  if (at == std::string_view::npos) return false;
  size_t p = at + 9;
  std::string_view t = NextToken(text, p);
  Standard = false;
  if (t == "StandardEncoding") {
    Standard = true;
    return true;
  }
  // "dup <code> /<name> put" up to the def that closes the array.
  bool any = false;
  std::string_view prev2, prev1;
  for (int guard = 0; guard < 100000; ++guard) {
    t = NextToken(text, p);
    if (t.empty() || t == "def" || t == "readonly") break;
    if (t == "put" && prev1.size() > 1 && prev1[0] == '/' && !prev2.empty()) {
      int code = -1;
      if (std::all_of(prev2.begin(), prev2.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) &&
          prev2.size() <= 3)
        code = std::stoi(std::string(prev2));
      if (code >= 0 && code <= 255 && prev1 != "/.notdef") {
        Names[code] = std::string(prev1.substr(1));
        any = true;
      }
    }
    prev2 = prev1;
    prev1 = t;
  }
  return any;
}
