/*
 * Splits a content stream's bytes, from P to End, into operands and operators, one token per Next
 * call, and returns tkEOF once only white space and comments remain. String and name bytes are
 * decoded into the shared Pool, and operands point into it by Start and Length; operator text is a
 * view into the input itself. Arrays and dictionaries are gathered without recursion: their
 * elements are staged in Scratch and moved into Items when the container closes, and the container
 * operand refers to that slice. A bad byte yields tkError after at least one byte is consumed, so
 * the caller can keep calling Next.
 */
#include "pdf/content/PDContentLexer.h"

#include <array>
#include <cmath>

// A comment runs to the end of its line, and the line break is then consumed as white space;
// scanning stops at the first other byte or at End.
void TvlPDContentLexer::SkipWhiteAndComments() {
  while (P < End) {
    const uint8_t c = *P;
    if (IsWhite(c)) {
      ++P;
    } else if (c == '%') {
      while (P < End && *P != '\n' && *P != '\r') ++P;
    } else {
      return;
    }
  }
}

TvlPDContentLexer::TvlToken TvlPDContentLexer::Next(TvlOperand& Out, std::string_view& Op) {
  SkipWhiteAndComments();
  if (P >= End) return tkEOF;
  return ReadValue(Out, Op, false);
}

// Nested is true only when called from ReadContainer, which handles '[' and '<<' itself. A lone
// closing delimiter costs one byte and an error. Any other run of regular bytes is a number if it
// starts with a digit, sign or dot; otherwise it is true, false, null or an operator.
TvlPDContentLexer::TvlToken TvlPDContentLexer::ReadValue(TvlOperand& Out, std::string_view& Op,
                                                         bool Nested) {
  const uint8_t c = *P;
  switch (c) {
    case '(':
      ReadLiteralString(Out);
      return tkOperand;
    case '/':
      ReadName(Out);
      return tkOperand;
    case '[':
      if (Nested) break;  // containers handle their own nesting
      ++P;
      return ReadContainer(Out, false);
    case '<':
      if (P + 1 < End && P[1] == '<') {
        if (Nested) break;
        P += 2;
        return ReadContainer(Out, true);
      }
      ReadHexString(Out);
      return tkOperand;
    case ')': case '>': case ']': case '{': case '}':
      ++P;
      return tkError;
    default:
      break;
  }
  if (!IsRegular(c)) {
    ++P;
    return tkError;
  }
  const uint8_t* s = P;
  while (P < End && IsRegular(*P)) ++P;
  const std::string_view tok(reinterpret_cast<const char*>(s), static_cast<size_t>(P - s));
  const char f = tok[0];
  // A token such as 1.2.3 or 5x starts like a number, fails to parse and becomes tkError, not an
  // operator.
  if ((f >= '0' && f <= '9') || f == '-' || f == '+' || f == '.') {
    return ReadNumber(tok, Out) ? tkOperand : tkError;
  }
  if (tok == "true" || tok == "false") {
    Out = TvlOperand();
    Out.Kind = TvlOperandKind::Boolean;
    Out.Bool = tok[0] == 't';
    return tkOperand;
  }
  if (tok == "null") {
    Out = TvlOperand();
    return tkOperand;
  }
  Op = tok;
  return tkOperator;
}

// Reads signs, then integer digits, then an optional fraction. Every byte of Tok must be used and
// at least one digit must appear, so '.' and '-' fail while '5.' and '.5' succeed; '-+5' gives 5.
bool TvlPDContentLexer::ReadNumber(std::string_view Tok, TvlOperand& Out) {
  size_t i = 0;
  bool neg = false;
  // Producers sometimes write doubled signs ("--5"); the last one counts.
  while (i < Tok.size() && (Tok[i] == '-' || Tok[i] == '+')) neg = Tok[i++] == '-';
  int64_t ip = 0;
  bool digits = false, overflow = false;
  while (i < Tok.size() && Tok[i] >= '0' && Tok[i] <= '9') {
    // Digits stop accumulating at 2^53 and the value saturates there, which keeps ip exact as a
    // double and clear of int64 overflow.
    if (ip < (int64_t(1) << 53)) ip = ip * 10 + (Tok[i] - '0'); else overflow = true;
    digits = true;
    ++i;
  }
  double frac = 0;
  bool real = false;
  if (i < Tok.size() && Tok[i] == '.') {
    real = true;
    ++i;
    double scale = 0.1;
    while (i < Tok.size() && Tok[i] >= '0' && Tok[i] <= '9') {
      frac += (Tok[i] - '0') * scale;
      scale *= 0.1;
      digits = true;
      ++i;
    }
  }
  if (!digits || i != Tok.size()) return false;
  Out = TvlOperand();
  double v = static_cast<double>(ip) + frac;
  if (overflow) v = 9007199254740992.0;  // beyond any meaningful coordinate
  if (neg) v = -v;
  Out.Num = v;
  // Num is always set. Integer is used only without a dot, without saturation and up to INT32_MAX,
  // so both 3000000000 and 5.0 come out as Real.
  if (!real && !overflow && ip <= INT32_MAX) {
    Out.Kind = TvlOperandKind::Integer;
    Out.Int = static_cast<int32_t>(neg ? -ip : ip);
  } else {
    Out.Kind = TvlOperandKind::Real;
  }
  return true;
}

// Balanced parentheses stay in the text, and only the one that brings depth to 0 ends it: (a(b)c)
// gives a(b)c. An escaped parenthesis is stored without changing depth. A backslash before a line
// break drops both. \ddd takes up to three octal digits, so \101 gives A and \0 a zero byte. Any
// other escaped byte stands for itself. Input that ends early keeps what was read.
void TvlPDContentLexer::ReadLiteralString(TvlOperand& Out) {
  ++P;  // (
  Out = TvlOperand();
  Out.Kind = TvlOperandKind::String;
  Out.Start = static_cast<uint32_t>(Pool.size());
  int depth = 1;
  while (P < End) {
    // Plain bytes are copied as one run.
    const uint8_t* run = P;
    while (P < End && *P != '(' && *P != ')' && *P != '\\') ++P;
    Pool.append(reinterpret_cast<const char*>(run), static_cast<size_t>(P - run));
    if (P >= End) break;
    uint8_t c = *P++;
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) break;
    } else if (c == '\\') {
      if (P >= End) break;
      c = *P++;
      switch (c) {
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 't': c = '\t'; break;
        case 'b': c = '\b'; break;
        case 'f': c = '\f'; break;
        case '\r':
          if (P < End && *P == '\n') ++P;
          continue;  // line continuation
        case '\n':
          continue;
        default:
          if (c >= '0' && c <= '7') {
            int v = c - '0';
            for (int k = 0; k < 2 && P < End && *P >= '0' && *P <= '7'; ++k) v = v * 8 + (*P++ - '0');
            c = static_cast<uint8_t>(v);
          }
          break;
      }
    }
    Pool.push_back(static_cast<char>(c));
  }
  Out.Length = static_cast<uint32_t>(Pool.size() - Out.Start);
}

// The hex digits are stored undecoded, with Hex set, and decoding is left to whoever reads the
// operand. A missing '>' ends the string at End.
void TvlPDContentLexer::ReadHexString(TvlOperand& Out) {
  ++P;  // <
  Out = TvlOperand();
  Out.Kind = TvlOperandKind::String;
  Out.Hex = true;
  Out.Start = static_cast<uint32_t>(Pool.size());
  while (P < End && *P != '>') {
    // Copy runs of digits at once; white space inside is dropped.
    const uint8_t* run = P;
    while (P < End && *P != '>' && !IsWhite(*P)) ++P;
    Pool.append(reinterpret_cast<const char*>(run), static_cast<size_t>(P - run));
    while (P < End && IsWhite(*P)) ++P;
  }
  if (P < End) ++P;
  Out.Length = static_cast<uint32_t>(Pool.size() - Out.Start);
}

// Name bytes run to the first non-regular byte, and each well-formed #xx becomes one byte, so
// /A#20B gives "A B".
void TvlPDContentLexer::ReadName(TvlOperand& Out) {
  ++P;  // /
  Out = TvlOperand();
  Out.Kind = TvlOperandKind::Name;
  Out.Start = static_cast<uint32_t>(Pool.size());
  while (P < End && IsRegular(*P)) {
    uint8_t c = *P++;
    // #xx escapes; a malformed one is kept as written rather than failing.
    if (c == '#' && P + 1 < End && vl::HexDigitValue(P[0]) >= 0 && vl::HexDigitValue(P[1]) >= 0) {
      c = static_cast<uint8_t>(vl::HexDigitValue(P[0]) * 16 + vl::HexDigitValue(P[1]));
      P += 2;
    }
    Pool.push_back(static_cast<char>(c));
  }
  Out.Length = static_cast<uint32_t>(Pool.size() - Out.Start);
}

// Each frame records where its elements begin in Scratch. On a closer, that slice is appended to
// Items, and the container's operand replaces it in the parent, or is returned at the outermost
// level. Inner containers therefore land in Items before their parents. With Items empty at the
// start, [1 [2 3] 4] puts 2, 3 at offset 0, then 1, the inner array and 4 at offset 2.
TvlPDContentLexer::TvlToken TvlPDContentLexer::ReadContainer(TvlOperand& Out, bool Dictionary) {
  // An explicit stack of open containers, so deep nesting cannot overflow
  // the call stack.
  std::vector<TvlFrame>& frames = Frames;
  frames.clear();
  frames.push_back({Scratch.size(), Dictionary});
  const size_t base = Scratch.size();
  while (true) {
    SkipWhiteAndComments();
    if (P >= End) {
      // An unterminated container discards the elements staged since the outermost one opened.
      Scratch.resize(base);
      return tkError;  // unterminated
    }
    const uint8_t c = *P;
    const bool closeArray = c == ']';
    // A single '>' is not a closer; it goes to ReadValue, which returns tkError, so it is dropped.
    const bool closeDict = c == '>' && P + 1 < End && P[1] == '>';
    if (closeArray || closeDict) {
      P += closeArray ? 1 : 2;
      const TvlFrame f = frames.back();
      frames.pop_back();
      TvlOperand v;
      v.Kind = f.Dict ? TvlOperandKind::Dictionary : TvlOperandKind::Array;
      v.Start = static_cast<uint32_t>(Items.size());
      v.Length = static_cast<uint32_t>(Scratch.size() - f.First);
      Items.insert(Items.end(), Scratch.begin() + static_cast<ptrdiff_t>(f.First), Scratch.end());
      Scratch.resize(f.First);
      if (frames.empty()) {
        Out = v;
        return tkOperand;
      }
      Scratch.push_back(v);
      continue;
    }
    if (c == '[') {
      ++P;
      frames.push_back({Scratch.size(), false});
      continue;
    }
    if (c == '<' && P + 1 < End && P[1] == '<') {
      P += 2;
      frames.push_back({Scratch.size(), true});
      continue;
    }
    TvlOperand v;
    std::string_view op;
    // Keywords other than true/false/null and stray delimiters are dropped.
    if (ReadValue(v, op, true) == tkOperand) Scratch.push_back(v);
  }
}
