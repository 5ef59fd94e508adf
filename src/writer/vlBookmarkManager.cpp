/*
 * Keeps one bookmark registry per thread, held through a weak pointer. Acquire returns the live
 * manager or makes a new one, so after every owner lets go the next Acquire starts empty. FIndex
 * maps each narrowed name to its list position.
 */
#include "writer/vlBookmarkManager.h"

#include "writer/vlConvUtils.h"

namespace {
// One registry per thread: the writers of a conversion share it, and
// conversions on other threads have their own.
std::weak_ptr<TvlBookmarkManager>& Shared() {
  static thread_local std::weak_ptr<TvlBookmarkManager> instance;
  return instance;
}

}  // namespace

void TvlBookmark::Assign(const TPersistent& Source) {
  auto* s = dynamic_cast<const TvlBookmark*>(&Source);
  if (!s) return TPersistent::Assign(Source);
  *this = *s;
}

std::shared_ptr<TvlBookmarkManager> TvlBookmarkManager::Acquire() {
  std::shared_ptr<TvlBookmarkManager> p = Shared().lock();
  if (!p) {
    p = std::make_shared<TvlBookmarkManager>();
    Shared() = p;
  }
  return p;
}

long TvlBookmarkManager::UserCount() { return Shared().use_count(); }

void TvlBookmarkManager::Assign(const TPersistent& Source) {
  auto* s = dynamic_cast<const TvlBookmarkManager*>(&Source);
  if (!s) return TPersistent::Assign(Source);
  // Without this check, clearing would also empty the source before it is copied.
  if (s == this) return;
  FBookmarks.clear();
  FIndex = s->FIndex;
  // Deep copies, so the positions copied in FIndex match the new list.
  for (const auto& b : s->FBookmarks) FBookmarks.push_back(std::make_unique<TvlBookmark>(*b));
}

int TvlBookmarkManager::IndexOfBookmark(const WideString& Name) const {
  // Names that narrow alike, such as two that differ only in characters that become "?", find the
  // same bookmark.
  auto it = FIndex.find(NarrowToAnsi(Name));
  return it == FIndex.end() ? -1 : it->second;
}

int TvlBookmarkManager::AddBookmark(const WideString& Name, uint8_t Kind) {
  int i = IndexOfBookmark(Name);
  // A duplicate name returns the earlier index and keeps that bookmark's kind.
  if (i >= 0) return i;
  auto b = std::make_unique<TvlBookmark>();
  b->BookmarkName = Name;
  b->BookmarkKind = Kind;
  // Count() is read before the push, so it is the new entry's position.
  FIndex.emplace(NarrowToAnsi(Name), Count());
  FBookmarks.push_back(std::move(b));
  return Count() - 1;
}

int TvlBookmarkManager::AddBookmark(const WideString& Name, const TvlDoubleRect& Rect) {
  int i = IndexOfBookmark(Name);
  if (i >= 0) return i;
  auto b = std::make_unique<TvlBookmark>();
  b->BookmarkName = Name;
  b->BookmarkKind = 3;
  b->BookmarkRect = Rect;
  FIndex.emplace(NarrowToAnsi(Name), Count());
  FBookmarks.push_back(std::move(b));
  return Count() - 1;
}
