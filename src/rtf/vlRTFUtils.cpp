#include "rtf/vlRTFUtils.h"

#include <charconv>
#include <cmath>

namespace vl::rtf {

void AppendEncodedText(AnsiString& out, std::u16string_view text) {
  for (char16_t c : text) {
    if (c < 256) {
      if (c == u'\\' || c == u'{' || c == u'}') out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else {
      out.append("\\u");
      AppendInt(out, c > 32767 ? static_cast<int64_t>(c) - 65536 : static_cast<int64_t>(c));
      out.push_back('?');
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

void AppendEscapedAnsi(AnsiString& out, std::string_view text) {
  for (char c : text) {
    if (c == '\\' || c == '{' || c == '}') out.push_back('\\');
    out.push_back(c);
  }
}

int64_t RoundHalfEven(double value) {
  if (!std::isfinite(value)) return 0;
  constexpr double kLimit = 2147483647.0;
  if (value > kLimit) value = kLimit;
  if (value < -kLimit) value = -kLimit;
  // nearbyint follows the default rounding mode, which is ties-to-even.
  return static_cast<int64_t>(std::nearbyint(value));
}

void AppendInt(AnsiString& out, int64_t value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

}  // namespace vl::rtf
