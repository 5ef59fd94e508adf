/*
 * Turns CMap bytes into lookups. TvlPSTokenizer cuts the data into tokens, and the parser's
 * constructor scans them for the operators it knows, handing each begin…end block to ReadRanges,
 * ReadCodes or ReadCodespace. Number tokens go through NumberValue; destinations go through
 * DestinationValue, which tries Latin ligatures and multi-unit text first, while KeepText stores
 * that text for MapText. BuildIndex runs once, at the end of the constructor, and turns the
 * collected lists into the hash indexes that MapCode and MapRange read. Nothing shown changes the
 * lists after BuildIndex has run.
 */
#include "pdf/fonts/PDCMapParser.h"

#include <charconv>
#include <cstring>

#include "pdf/core/PDSyntax.h"

namespace {

// Longest token kept; longer ones are cut (the rest is still consumed).
constexpr std::size_t kMaxTokenLength = 128;
// Ranges up to this many codes are expanded into the hash index.
constexpr int kShortRangeLength = 256;
// Bound on the expanded entries, so a hostile map cannot blow up memory;
// ranges beyond it are searched linearly instead.
constexpr std::size_t kMaxExpandedCodes = 1 << 17;

bool IsWhite(std::uint8_t c) { return vl::IsPDWhite(c); }
bool IsDelimiter(std::uint8_t c) { return vl::IsPDDelimiter(c); }

// A hex-string token still has its angle brackets: "<0041>" passes, and so does "<>", which
// HexValue then rejects.
bool IsHexToken(const std::string& t) { return t.size() >= 2 && t.front() == '<' && t.back() == '>'; }

[[noreturn]] void InvalidInteger(const std::string& token) {
  throw EConvertError("'" + token + "' is not a valid integer value");
}

// Hex digits between the angle brackets; MaxDigits limits how many are
// read (0: all). Only the low 32 bits of a long value are kept.
int HexValue(const std::string& token, std::size_t MaxDigits) {
  // IsHexToken has checked for both brackets, so n is the digit count; "<>" gives 0 and throws.
  // With MaxDigits 4, "<00410042>" reads only "0041", giving 0x41.
  std::size_t n = token.size() - 2;
  if (n == 0) InvalidInteger(token);
  if (MaxDigits && n > MaxDigits) n = MaxDigits;
  std::uint32_t v = 0;
  for (std::size_t i = 1; i <= n; ++i) {
    const int d = vl::HexDigitValue(token[i]);
    if (d < 0) InvalidInteger(token);
    // Each digit shifts in four bits, so past eight digits the high ones fall off the 32-bit
    // value.
    v = (v << 4) | std::uint32_t(d);
  }
  return static_cast<int>(v);
}

int DecimalValue(const std::string& token) {
  int v = 0;
  const char* first = token.data();
  const char* last = first + token.size();
  // from_chars accepts a leading minus but not a plus, so a plus is stepped over. A lone "+"
  // leaves first == last and is rejected, as is any trailing character or a value outside int.
  if (first != last && *first == '+') ++first;
  auto [ptr, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || ptr != last || first == last) InvalidInteger(token);
  return v;
}

int NumberValue(const std::string& token, std::size_t MaxHexDigits) {
  return IsHexToken(token) ? HexValue(token, MaxHexDigits) : DecimalValue(token);
}

// A destination of several UTF-16 units cannot be held in one character.
// For the Latin ligatures (the common case: TeX and office fonts map their
// fi/fl glyphs to the letter pairs) the presentation form keeps the text,
// which readers fold back to the letters; 0 for anything else.
int LigatureValue(const std::string& token) {
  // The token needs at least eight digits in whole groups of four, which means two or more UTF-16
  // units. For example, "<00660069>" gives the units f and i and so returns 0xFB01.
  if (!IsHexToken(token) || token.size() <= 6 || (token.size() - 2) % 4 != 0) return 0;
  std::u16string units;
  for (std::size_t i = 1; i + 4 <= token.size() - 1; i += 4) {
    int u = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const int d = vl::HexDigitValue(token[i + k]);
      if (d < 0) return 0;
      u = (u << 4) | d;
    }
    units.push_back(static_cast<char16_t>(u));
  }
  static const struct {
    const char16_t* letters;
    int form;
  } kLigatures[] = {{u"ff", 0xFB00}, {u"fi", 0xFB01}, {u"fl", 0xFB02}, {u"ffi", 0xFB03},
                    {u"ffl", 0xFB04}, {u"st", 0xFB06}};
  // The whole unit string is compared, so "<006600690066>" (fif) matches nothing and gives 0.
  for (const auto& l : kLigatures)
    if (units == l.letters) return l.form;
  return 0;
}

// The UTF-16 units of a hex destination of more than one unit; empty for
// any other token.
std::u16string DestinationUnits(const std::string& token) {
  std::u16string units;
  // The length rule is the same as in LigatureValue; a bad digit in any group empties the result.
  if (!IsHexToken(token) || token.size() <= 6 || (token.size() - 2) % 4 != 0) return units;
  for (std::size_t i = 1; i + 4 <= token.size() - 1; i += 4) {
    int u = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const int d = vl::HexDigitValue(token[i + k]);
      if (d < 0) return {};
      u = (u << 4) | d;
    }
    units.push_back(static_cast<char16_t>(u));
  }
  return units;
}

int DestinationValue(const std::string& token, std::size_t MaxHexDigits) {
  // The order matters. A ligature wins over its first unit, so "<00660069>" gives 0xFB01 rather
  // than 0x66. "<D835DC00>" gives its high surrogate 0xD835, and KeepText holds both units. A
  // four-digit or decimal token goes to NumberValue.
  const int ligature = LigatureValue(token);
  if (ligature) return ligature;
  // Text of several units: its first, the whole kept beside it.
  if (const std::u16string units = DestinationUnits(token); !units.empty()) return units[0];
  return NumberValue(token, MaxHexDigits);
}

// Registry and Ordering arrive as literal-string tokens such as "(Adobe)"; every parenthesis is
// dropped, giving "Adobe".
std::string WithoutParens(const std::string& s) {
  std::string r;
  for (char c : s)
    if (c != '(' && c != ')') r += c;
  return r;
}

}  // namespace

bool TvlPSTokenizer::NextToken(std::string& Token) {
  Token.clear();
  const std::size_t size = FData.size();
  // Characters past kMaxTokenLength are consumed but not kept, so the next token still starts
  // where the data puts it.
  auto add = [&](std::uint8_t c) {
    if (Token.size() < kMaxTokenLength) Token += static_cast<char>(c);
  };
  // This loops because whitespace and several comment lines may alternate; a comment runs to the
  // next LF or CR.
  for (;;) {
    while (FPos < size && IsWhite(FData[FPos])) ++FPos;
    if (FPos < size && FData[FPos] == '%') {
      while (FPos < size && FData[FPos] != 10 && FData[FPos] != 13) ++FPos;
      continue;
    }
    break;
  }
  if (FPos >= size) return false;
  // The first character always joins the token, even a delimiter: "/Registry" keeps its slash, and
  // a stray ')' or '{' is a one-character token. After it, '(' reads a literal string, '<' a hex
  // string, a bracket stands alone, and anything else runs to whitespace or a delimiter.
  std::uint8_t c = FData[FPos++];
  add(c);
  // The token keeps both parentheses. A backslash escapes the next character and a doubled
  // backslash escapes nothing, so "(a\)b)" ends at its last parenthesis.
  if (c == '(') {
    bool escaped = false;
    while (FPos < size) {
      std::uint8_t d = FData[FPos++];
      add(d);
      if (d == ')' && !escaped) break;
      escaped = (d == '\\') && !escaped;
    }
  } else if (c == '[' || c == ']') {
    // a bracket stands alone
  } else if (c == '<') {
    // Whitespace inside the brackets is dropped, so "<00 41>" becomes "<0041>"; the token ends at
    // the first '>'.
    while (FPos < size) {
      std::uint8_t d = FData[FPos++];
      if (IsWhite(d)) continue;
      add(d);
      if (d == '>') break;
    }
  } else {
    while (FPos < size && !IsWhite(FData[FPos]) && !IsDelimiter(FData[FPos])) add(FData[FPos++]);
  }
  return true;
}

TvlPDCMapParser::TvlPDCMapParser(std::span<const std::uint8_t> Data) {
  TvlPSTokenizer tok(Data);
  // previous holds the token before the current one, because usecmap follows its operand. In
  // "/Base usecmap", the name before it, without its slash, becomes FUseCMap.
  std::string t, previous;
  while (tok.NextToken(t)) {
    if (t == "endcmap") break;
    if (t == "usecmap") {
      if (previous.size() > 1 && previous[0] == '/') FUseCMap = previous.substr(1);
    } else if (t == "begincodespacerange") {
      ReadCodespace(tok);
    } else if (t == "/Registry") {
      if (tok.NextToken(t)) FRegistry = t;
    } else if (t == "/Ordering") {
      if (tok.NextToken(t)) FOrdering = t;
    } else if (t == "/Supplement") {
      if (tok.NextToken(t)) FSupplement = t;
    } else if (t == "/WMode") {
      // DecimalValue throws on a non-number. The value is cut to eight bits, so both 1 and 257
      // read as 1.
      if (tok.NextToken(t)) FWMode = static_cast<std::uint8_t>(DecimalValue(t));
    } else if (t == "begincidrange") {
      ReadRanges(tok, "endcidrange");
    } else if (t == "beginbfrange") {
      ReadRanges(tok, "endbfrange");
    } else if (t == "begincidchar") {
      ReadCodes(tok, "endcidchar");
    } else if (t == "beginbfchar") {
      ReadCodes(tok, "endbfchar");
    }
    previous = t;
  }
  FRegistry = WithoutParens(FRegistry);
  FOrdering = WithoutParens(FOrdering);
  // The indexes are built here, after every block has been read, so they reflect the final lists.
  BuildIndex();
}

// Reads low, high and destination triples until EndToken or the end of the data; a triple cut
// short by either is dropped. A plain destination maps the whole range, so <20> <2F> 100 sends
// 0x20..0x2F to 100..115. Low and high take every hex digit.
void TvlPDCMapParser::ReadRanges(TvlPSTokenizer& Tok, const char* EndToken) {
  std::string lowTok, highTok, dest;
  for (;;) {
    if (!Tok.NextToken(lowTok) || lowTok == EndToken) return;
    if (!Tok.NextToken(highTok) || highTok == EndToken) return;
    if (!Tok.NextToken(dest)) return;
    int low = NumberValue(lowTok, 0);
    int high = NumberValue(highTok, 0);
    // An array gives one destination per code from low on, each becoming a single-code range. High
    // is not consulted, so <10> <12> [<0041> <0042> <0043>] maps 0x10, 0x11 and 0x12 to 0x41, 0x42
    // and 0x43.
    if (dest == "[") {
      // One destination per code, low, low+1, ...
      int code = low;
      while (Tok.NextToken(dest) && dest != "]") {
        FRanges.push_back({code, code, DestinationValue(dest, 0)});
        KeepText(code, dest);
        ++code;
      }
    } else {
      // The braces follow TvlCIDRange's field order, which puts High before Low. The destination
      // is read as a plain number, so no multi-unit text is kept for it.
      FRanges.push_back({high, low, NumberValue(dest, 0)});
    }
  }
}

// Reads source and destination pairs until EndToken or the end of the data. Numbers here read at
// most four hex digits, so a plain "<00410042>" source gives 0x41.
void TvlPDCMapParser::ReadCodes(TvlPSTokenizer& Tok, const char* EndToken) {
  std::string src, dest;
  for (;;) {
    if (!Tok.NextToken(src) || src == EndToken) return;
    if (!Tok.NextToken(dest) || dest == EndToken) return;
    // TvlCIDCode lists Destination before Source.
    FCodes.push_back({DestinationValue(dest, 4), NumberValue(src, 4)});
    KeepText(FCodes.back().Source, dest);
  }
}

void TvlPDCMapParser::KeepText(int Code, const std::string& Destination) {
  // A ligature's single character already carries its text, so no text is stored for it. A
  // single-unit destination erases any text an earlier mapping of the code left, which keeps
  // MapText in step with MapCode, where the last mapping wins.
  std::u16string units = LigatureValue(Destination) ? std::u16string() : DestinationUnits(Destination);
  if (units.empty()) {
    FTexts.erase(Code);
  } else if (FTexts.size() < kMaxTexts) {
    FTexts[Code] = std::move(units);
  }
}

// The pointer refers into FTexts and lives as long as the parser.
const std::u16string* TvlPDCMapParser::MapText(int Code) const {
  auto it = FTexts.find(Code);
  return it == FTexts.end() ? nullptr : &it->second;
}

// For example, <8140> <9FFC> gives a 2-byte range with Low {0x81,0x40} and High {0x9F,0xFC}. Pairs
// that fail the checks, or that come after kMaxCodespaceRanges ranges, are consumed and skipped.
void TvlPDCMapParser::ReadCodespace(TvlPSTokenizer& Tok) {
  std::string lowTok, highTok;
  for (;;) {
    if (!Tok.NextToken(lowTok) || lowTok == "endcodespacerange") return;
    if (!Tok.NextToken(highTok) || highTok == "endcodespacerange") return;
    // Only hex strings of one to four bytes, both ends alike, make a range.
    const std::size_t digits = lowTok.size() - 2;
    if (!IsHexToken(lowTok) || !IsHexToken(highTok) || highTok.size() != lowTok.size() || digits % 2 != 0 ||
        digits < 2 || digits > 8 || FCodespace.size() >= kMaxCodespaceRanges)
      continue;
    TvlCodespaceRange r{static_cast<int>(digits / 2), {}, {}};
    bool ok = true;
    for (int b = 0; b < r.Bytes; ++b) {
      const int lh = vl::HexDigitValue(lowTok[1 + 2 * b]), ll = vl::HexDigitValue(lowTok[2 + 2 * b]);
      const int hh = vl::HexDigitValue(highTok[1 + 2 * b]), hl = vl::HexDigitValue(highTok[2 + 2 * b]);
      // Any bad digit discards the whole range.
      if (lh < 0 || ll < 0 || hh < 0 || hl < 0) ok = false;
      r.Low[b] = static_cast<std::uint8_t>(lh * 16 + ll);
      r.High[b] = static_cast<std::uint8_t>(hh * 16 + hl);
    }
    if (ok) FCodespace.push_back(r);
  }
}

void TvlPDCMapParser::BuildIndex() {
  // Codes are entered in order, so a later single mapping of a code overwrites an earlier one.
  for (const TvlCIDCode& c : FCodes) FCodeIndex[c.Source] = c.Destination;
  for (std::size_t i = 0; i < FRanges.size(); ++i) {
    const TvlCIDRange& r = FRanges[i];
    if (r.High < r.Low) continue;  // matches no code
    long long length = static_cast<long long>(r.High) - r.Low + 1;
    // Short ranges are expanded while the index stays within kMaxExpandedCodes. Its size counts
    // distinct codes, so overlapping ranges cost only their new codes. A later range overwrites a
    // code's entry, so the entry names the last short range holding it. Long or over-budget ranges
    // go to FLongRanges in ascending position.
    if (length <= kShortRangeLength && FRangeIndex.size() + length <= kMaxExpandedCodes) {
      for (long long code = r.Low; code <= r.High; ++code) FRangeIndex[static_cast<int>(code)] = i;
    } else {
      FLongRanges.push_back(i);
    }
  }
}

// Single mappings are tried before ranges, wherever each appears in the data.
int TvlPDCMapParser::MapCode(int Code) const {
  auto it = FCodeIndex.find(Code);
  if (it != FCodeIndex.end()) return it->second;
  return MapRange(Code);
}

int TvlPDCMapParser::MapRange(int Code) const {
  std::size_t found = SIZE_MAX;
  if (auto it = FRangeIndex.find(Code); it != FRangeIndex.end()) found = it->second;
  // Long ranges are walked from the last one back. Once a position falls below the short range
  // already found, nothing earlier can win. For example, with a short hit at 3 and long ranges at
  // 5 and 1 both holding the code, 5 wins and 1 is never reached.
  for (auto p = FLongRanges.rbegin(); p != FLongRanges.rend(); ++p) {
    if (found != SIZE_MAX && *p < found) break;
    const TvlCIDRange& r = FRanges[*p];
    if (r.Low <= Code && Code <= r.High) {
      found = *p;
      break;
    }
  }
  if (found == SIZE_MAX) return -1;
  const TvlCIDRange& r = FRanges[found];
  // Unsigned arithmetic wraps instead of overflowing. For example, Low 0x20, Destination 100 and
  // Code 0x25 give 105.
  return static_cast<int>(static_cast<std::uint32_t>(r.Destination) +
                          static_cast<std::uint32_t>(static_cast<long long>(Code) - r.Low));
}
