/*
 * Turns bytes from a TvlStream into one token object per NextToken call, reading a byte at a time
 * with one byte of look-ahead through PeekByte. NextToken skips white space and % comments, then
 * dispatches on the first byte. Delimiters give strings, names, dictionary and array brackets or
 * error tokens, and digits, '-' and '.' go to ReadNumber. Other runs of regular bytes pass through
 * the shared FScratch buffer and become booleans, null or command tokens such as obj, R and
 * stream. End of input gives a TvlPDEOF token, and a string cut off by it keeps what was read.
 */
#include "pdf/core/PDLexer.h"

#include <cstring>

TvlPDLexer::TvlPDLexer(TvlStream* Stream, bool OwnsStream)
    : FStream(Stream), FOwnsStream(OwnsStream) {}

TvlPDLexer::~TvlPDLexer() {
  // The stream is deleted only when the constructor was told the lexer owns it.
  if (FOwnsStream) delete FStream;
}

void TvlPDLexer::SkipToEndOfLine() {
  for (;;) {
    int c = FStream->ReadByte();
    if (c < 0 || c == '\n') return;
    if (c == '\r') {
      // CR LF counts as one line end, so its LF is taken too; a lone CR ends the line without
      // consuming the byte after it.
      if (FStream->PeekByte() == '\n') FStream->ReadByte();
      return;
    }
  }
}

size_t TvlPDLexer::ReadWord(int First) {
  size_t n = 0;
  // A First of -1, used for names, starts empty, so the '/' itself is not stored.
  if (First >= 0) FScratch[n++] = static_cast<char>(First);
  for (;;) {
    int c = FStream->PeekByte();
    if (!IsRegular(c)) break;
    FStream->ReadByte();
    // Bytes past kMaxWord are still consumed so the next token starts after the whole word; n
    // never exceeds kMaxWord.
    if (n < kMaxWord) FScratch[n++] = static_cast<char>(c);
  }
  return n;
}

TvlPDObjectPtr TvlPDLexer::NextToken() {
  int c;
  for (;;) {
    c = FStream->ReadByte();
    if (c < 0) return std::make_unique<TvlPDEOF>();
    if (c == '%') {
      // A comment runs to the line end.
      do c = FStream->ReadByte();
      while (c >= 0 && c != '\r' && c != '\n');
      continue;
    }
    if (!IsWhite(c)) break;
  }
  switch (c) {
    case '(': return ReadLiteralString();
    // These bytes cannot start a token here, so each one becomes a single error token and lexing
    // goes on after it.
    case ')': case '{': case '}': return std::make_unique<TvlPDError>();
    case '/': {
      size_t n = ReadWord(-1);
      return std::make_unique<TvlPDName>(std::string_view(FScratch, n));
    }
    case '<':
      if (FStream->PeekByte() == '<') {
        FStream->ReadByte();
        return std::make_unique<TvlPDCommand>("<<");
      }
      return ReadHexString();
    case '>':
      if (FStream->PeekByte() == '>') {
        FStream->ReadByte();
        return std::make_unique<TvlPDCommand>(">>");
      }
      return std::make_unique<TvlPDError>();
    case '[': return std::make_unique<TvlPDCommand>("[");
    case ']': return std::make_unique<TvlPDCommand>("]");
    default: break;
  }
  if (c == '-' || c == '.' || (c >= '0' && c <= '9')) return ReadNumber(c);
  size_t n = ReadWord(c);
  std::string_view word(FScratch, n);
  if (word == "true") return std::make_unique<TvlPDBoolean>(true);
  if (word == "false") return std::make_unique<TvlPDBoolean>(false);
  if (word == "null") return std::make_unique<TvlPDNull>();
  return std::make_unique<TvlPDCommand>(AnsiString(word));
}

TvlPDObjectPtr TvlPDLexer::ReadNumber(int First) {
  bool negative = false;
  int c = First;
  if (c == '-') {
    negative = true;
    int next = FStream->PeekByte();
    // A '-' not followed by a digit or '.' is the integer 0, and the byte after it stays unread.
    if (next != '.' && !(next >= '0' && next <= '9')) return std::make_unique<TvlPDInteger>(0);
    c = FStream->ReadByte();
  }
  // Unsigned accumulation wraps like the 64-bit integer it models.
  uint64_t value = 0;
  while (c >= '0' && c <= '9') {
    value = value * 10 + static_cast<uint64_t>(c - '0');
    int next = FStream->PeekByte();
    // A byte that cannot continue the number is left unread; a '.' is read and ends the integer
    // part with c holding '.'.
    if (!(next >= '0' && next <= '9') && next != '.') {
      c = -1;
      break;
    }
    c = FStream->ReadByte();
  }
  if (c == '.') {
    long double fraction = 0, f = 0.1L;
    for (;;) {
      int next = FStream->PeekByte();
      if (next == '-') {  // a "-" inside the fraction is dropped
        FStream->ReadByte();
        continue;
      }
      if (!(next >= '0' && next <= '9')) break;
      FStream->ReadByte();
      fraction += (next - '0') * f;
      f *= 0.1L;
    }
    // The integer part is cut to its low 32 bits as a signed value before the fraction is added;
    // "3.25" gives 3 + 0.2 + 0.05.
    long double whole = static_cast<int32_t>(static_cast<uint32_t>(value));
    long double r = whole + fraction;
    return std::make_unique<TvlPDReal>(negative ? -r : r);
  }
  // Negation in two's complement over 64 bits, then truncation to 32: "-12" gives 12, then ~12 +
  // 1, whose low 32 bits read as -12.
  uint64_t v = negative ? (~value + 1) : value;
  if (v == 4294967295ull) return std::make_unique<TvlPDInteger>(0);
  return std::make_unique<TvlPDInteger>(static_cast<int32_t>(static_cast<uint32_t>(v)));
}

TvlPDObjectPtr TvlPDLexer::ReadLiteralString() {
  AnsiString s;
  // Starts at 1 for the '(' already consumed; unescaped nested parentheses are kept in the string,
  // and only the balancing ')' ends it.
  int depth = 1;
  for (;;) {
    int c = FStream->ReadByte();
    if (c < 0) break;
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) break;
    } else if (c == '\\') {
      c = FStream->ReadByte();
      if (c < 0) break;
      // Escaped '(', ')' and backslash fall to default and are stored as themselves without
      // changing depth; a backslash before a line end drops both.
      switch (c) {
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 't': c = '\t'; break;
        case 'b': c = 8; break;
        case 'f': c = 12; break;
        case '\r':
          if (FStream->PeekByte() == '\n') FStream->ReadByte();
          continue;
        case '\n': continue;
        default:
          // Up to three octal digits, wrapped to one byte: "\101" gives 65, "\400" gives 0.
          if (c >= '0' && c <= '7') {
            int v = c - '0';
            for (int i = 0; i < 2; ++i) {
              int d = FStream->PeekByte();
              if (d < '0' || d > '7') break;
              FStream->ReadByte();
              v = v * 8 + (d - '0');
            }
            c = v & 0xFF;
          }
          break;
      }
    }
    s.push_back(static_cast<char>(c));
  }
  return std::make_unique<TvlPDString>(std::move(s));
}

TvlPDObjectPtr TvlPDLexer::ReadHexString() {
  AnsiString s;
  for (;;) {
    int c = FStream->ReadByte();
    if (c < 0 || c == '>') break;
    // Hex digits are stored undecoded with white space removed; a missing '>' ends the string at
    // end of input.
    if (!IsWhite(c)) s.push_back(static_cast<char>(c));
  }
  return std::make_unique<TvlPDString>(std::move(s), true);
}
