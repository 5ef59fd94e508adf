/*
 * Gives host services in two builds: on Windows, the system ANSI code page and the shell's open
 * verb; elsewhere, a ShellOpen that does nothing. Code page 1252 conversion goes both ways through
 * one 32-entry table of the bytes 0x80..0x9F.
 */
#include "platform/vlSystem.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace vl {

#ifdef _WIN32
unsigned GetACP() { return ::GetACP(); }

bool ShellOpen(const AnsiString& FileName) {
  // ShellExecute reports success as a value above 32.
  return reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", FileName.c_str(), nullptr, nullptr,
                                                  SW_SHOWNORMAL)) > 32;
}
#else
bool ShellOpen(const AnsiString& FileName) {
  (void)FileName;
  return false;
}
#endif

namespace {
// Code page 1252 positions 0x80..0x9F; 0 marks an unassigned byte.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

char16_t Cp1252ToUnicode(unsigned char c) {
  // Only listed positions are translated; every other byte, e.g. 0x41 or 0xE9, returns its own
  // value.
  if (c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80] != 0) return kCp1252High[c - 0x80];
  return c;
}

int UnicodeToCp1252(char16_t ch) {
  // ASCII and 0xA0..0xFF are identical in both sets; anything else is found by a linear search,
  // where index i gives byte 0x80 + i.
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return ch;
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == ch) return 0x80 + i;
  return 0;
}

}  // namespace vl
