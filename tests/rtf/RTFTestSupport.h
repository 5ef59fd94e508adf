// Helpers shared by the RTF tests.
#pragma once

#include <string>
#include <string_view>

namespace rtftest {

// Replaces the numbers drawn at random (list, level, style and shape ids)
// by '#', so the rest of the text can be compared byte for byte.
inline std::string MaskIds(const std::string& text) {
  static constexpr std::string_view kWords[] = {"\\listtemplateid", "\\leveltemplateid", "\\listid",
                                                "\\styrsid", "\\shplid"};
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    bool masked = false;
    for (std::string_view w : kWords) {
      if (text.compare(i, w.size(), w) != 0) continue;
      size_t j = i + w.size();
      if (j >= text.size() || text[j] < '0' || text[j] > '9') continue;
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
      out.append(w);
      out.push_back('#');
      i = j;
      masked = true;
      break;
    }
    if (!masked) out.push_back(text[i++]);
  }
  return out;
}

// The depth of braces at the end of an RTF text (0 when balanced), or -1
// when a group closes that was never opened; escaped braces are text.
inline int Balance(const std::string& rtf) {
  int depth = 0;
  for (size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      ++i;
      continue;
    }
    if (rtf[i] == '{') ++depth;
    if (rtf[i] == '}' && --depth < 0) return -1;
  }
  return depth;
}

}  // namespace rtftest
