#include "entry/vlPageRange.h"

#include <cstdint>
#include <vector>

namespace {

// The converter reads page numbers as 32-bit integers; an open end becomes
// this, which it treats as "past the last page" without walking to it.
constexpr int64_t kLastPage = INT32_MAX;

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Reads the digits of one end of a span; empty Digits is an open end and
// leaves Page as it is.
std::string ReadPage(const std::string& Item, const std::string& Digits, int64_t& Page) {
  if (Digits.empty()) return {};
  int64_t n = 0;
  for (char c : Digits) {
    n = n * 10 + (c - '0');
    if (n > kLastPage) return Quoted(Item) + " is too large a page number";
  }
  if (n == 0) return Quoted(Item) + ": pages are numbered from 1";
  Page = n;
  return {};
}

std::string ReadItem(const std::string& Item, std::string& Out) {
  const size_t dash = Item.find('-');
  const bool span = dash != std::string::npos;
  if (Item.find_first_not_of("0123456789-") != std::string::npos ||
      (span && Item.find('-', dash + 1) != std::string::npos) || Item == "-")
    return Quoted(Item) + (span ? " is not a page range" : " is not a page number");
  int64_t first = 1, last = kLastPage;
  if (!span) {
    std::string error = ReadPage(Item, Item, first);
    if (!error.empty()) return error;
    Out = std::to_string(first);
    return {};
  }
  std::string error = ReadPage(Item, Item.substr(0, dash), first);
  if (error.empty()) error = ReadPage(Item, Item.substr(dash + 1), last);
  if (!error.empty()) return error;
  if (first > last) return Quoted(Item) + " ends before it starts";
  Out = std::to_string(first) + "-" + std::to_string(last);
  return {};
}

}  // namespace

std::string ReadPageRange(const std::string& Text, std::string& Range) {
  Range.clear();
  std::vector<std::string> items;
  std::string item;
  bool blank = true;
  for (char c : Text) {
    if (static_cast<unsigned char>(c) > ' ') blank = false;
    if (c == ',' || static_cast<unsigned char>(c) <= ' ') {
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item.push_back(c);
    }
  }
  if (!item.empty()) items.push_back(item);
  if (blank) return {};
  if (items.empty()) return "it names no page";
  for (const std::string& i : items) {
    std::string converted;
    std::string error = ReadItem(i, converted);
    if (!error.empty()) return error;
    Range += (Range.empty() ? "" : ",") + converted;
  }
  return {};
}
