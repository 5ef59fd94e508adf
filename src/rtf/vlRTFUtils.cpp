#include "rtf/vlRTFUtils.h"

#include <charconv>
#include <cmath>

namespace vl::rtf {

namespace {

// The substitute character is written as \'3f rather than a literal "?":
// pandoc 2.17 (Debian 12) reads \uN? as if it were followed by two
// substitutes and drops the letter after it.
constexpr std::string_view kSubstitute = "\\'3f";

void AppendUnicode(AnsiString& out, char16_t c) {
  out.append("\\u");
  AppendInt(out, c > 32767 ? static_cast<int64_t>(c) - 65536 : static_cast<int64_t>(c));
  out.append(kSubstitute);
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

void AppendEncodedText(AnsiString& out, std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0x20 && c < 0x7F) {
      if (c == u'\\' || c == u'{' || c == u'}') out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c == u'\t') {
      out.append("\\tab ");
    } else if (c == 0x2028) {
      out.append("\\line ");
    } else if (c == 0xAD) {
      // The soft hyphen is RTF's optional hyphen.
      out.append("\\-");
    } else if (c < 0xA0 || c == 0xFFFE || c == 0xFFFF) {
      // Control codes (glyph codes of fonts without a character map) and
      // non-characters stand for no character: they are left out.
    } else if (IsHighSurrogate(c)) {
      if (i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
        AppendUnicode(out, c);
        AppendUnicode(out, text[++i]);
      }
    } else if (!IsLowSurrogate(c)) {
      AppendUnicode(out, c);
    }
  }
}

void AppendHyperlinkStart(AnsiString& out, std::u16string_view target, bool internal) {
  out.append("{\\field{\\*\\fldinst{HYPERLINK ");
  if (internal) out.append("\\\\l ");
  out.push_back('"');
  static const char kHex[] = "0123456789ABCDEF";
  auto percent = [&](unsigned b) {
    out.push_back('%');
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  };
  for (size_t i = 0; i < target.size(); ++i) {
    uint32_t c = target[i];
    // D83D followed by DE00 combines to 0x1F600, which encodes as %F0%9F%98%80. A lone surrogate
    // stays a single unit and takes the three-byte branch.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < target.size() && target[i + 1] >= 0xDC00 && target[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (target[++i] - 0xDC00);
    if (c < 0x20 || c == '"' || c == '\\' || c == 0x7F) {
      percent(c);
    } else if (c < 0x80) {
      if (c == '{' || c == '}') out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      percent(0xC0 | (c >> 6));
      percent(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      percent(0xE0 | (c >> 12));
      percent(0x80 | ((c >> 6) & 0x3F));
      percent(0x80 | (c & 0x3F));
    } else {
      percent(0xF0 | (c >> 18));
      percent(0x80 | ((c >> 12) & 0x3F));
      percent(0x80 | ((c >> 6) & 0x3F));
      percent(0x80 | (c & 0x3F));
    }
  }
  out.append("\"}}{\\fldrslt{");
}

AnsiString EncodeText(std::u16string_view text) {
  AnsiString out;
  out.reserve(text.size());
  AppendEncodedText(out, text);
  return out;
}

void AppendShapeText(AnsiString& out, std::string_view rtf) {
  size_t i = 0;
  while (i < rtf.size()) {
    // A plain byte, or a backslash that ends the input, is copied unchanged.
    if (rtf[i] != '\\' || i + 1 >= rtf.size()) {
      out.push_back(rtf[i++]);
      continue;
    }
    if (rtf[i + 1] == 'u') {
      size_t j = i + 2;
      if (j < rtf.size() && rtf[j] == '-') ++j;
      const size_t digits = j;
      while (j < rtf.size() && rtf[j] >= '0' && rtf[j] <= '9') ++j;
      if (j > digits && rtf.substr(j, kSubstitute.size()) == kSubstitute) {
        out.append("\\uc0");
        out.append(rtf.substr(i, j - i));
        out.push_back(' ');
        i = j + kSubstitute.size();
        continue;
      }
    }
    // A control word or an escaped character goes over as it is.
    out.append(rtf.substr(i, 2));
    i += 2;
  }
}

void AppendEscapedAnsi(AnsiString& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Every control byte, tab and line end included, is dropped.
    if (c < 0x20 || c == 0x7F) continue;
    if (c >= 0x80) {
      out.append("\\'");
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
      continue;
    }
    if (c == '\\' || c == '{' || c == '}') out.push_back('\\');
    out.push_back(ch);
  }
}

// NaN and infinity give 0. 1e12 is clamped to 2147483647, 2.5 gives 2 and 3.5 gives 4.
int64_t RoundHalfEven(double value) {
  if (!std::isfinite(value)) return 0;
  constexpr double kLimit = 2147483647.0;
  if (value > kLimit) value = kLimit;
  if (value < -kLimit) value = -kLimit;
  // nearbyint follows the default rounding mode, which is ties-to-even.
  return static_cast<int64_t>(std::nearbyint(value));
}

void AppendInt(AnsiString& out, int64_t value) {
  // 24 bytes hold the longest int64, which is 20 characters with its sign.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

}  // namespace vl::rtf
