/*
 * Keeps one paragraph-style list per thread and copies styles between lists. Acquire hands out the
 * instance behind a thread-local weak pointer, creating it only when no live owner holds it. The
 * registry itself owns nothing, so the list dies with its last shared owner and the next Acquire
 * starts an empty one.
 */
#include "writer/vlStyleManager.h"

#include <cstdio>

namespace {
// One registry per thread: the writers of a conversion share it, and
// conversions on other threads have their own.
std::weak_ptr<TvlStyleManager>& Shared() {
  // A weak pointer, so that the registry alone never keeps an unused list alive.
  static thread_local std::weak_ptr<TvlStyleManager> instance;
  return instance;
}
}  // namespace

void TvlStyle::Assign(const TPersistent& Source) {
  auto* s = dynamic_cast<const TvlStyle*>(&Source);
  if (!s) return TPersistent::Assign(Source);
  StyleFont.Assign(s->StyleFont);
  StyleColor = s->StyleColor;
  StyleKind = s->StyleKind;
  StyleName = s->StyleName;
  StyleID = s->StyleID;
}

std::shared_ptr<TvlStyleManager> TvlStyleManager::Acquire() {
  std::shared_ptr<TvlStyleManager> p = Shared().lock();
  if (!p) {
    p = std::make_shared<TvlStyleManager>();
    Shared() = p;
  }
  return p;
}

// The weak pointer's use_count counts shared owners only, so it reads 0 once the instance has
// expired.
long TvlStyleManager::UserCount() { return Shared().use_count(); }

void TvlStyleManager::Assign(const TPersistent& Source) {
  auto* s = dynamic_cast<const TvlStyleManager*>(&Source);
  if (!s) return TPersistent::Assign(Source);
  // Self-assignment must return here: clearing FStyles first would also empty the source list
  // being copied.
  if (s == this) return;
  FStyles.clear();
  for (const auto& st : s->FStyles) {
    auto copy = std::make_unique<TvlStyle>();
    copy->Assign(*st);
    FStyles.push_back(std::move(copy));
  }
}

int TvlStyleManager::IndexOfStyle(const AnsiString& Name) const {
  for (size_t i = 0; i < FStyles.size(); ++i)
    if (FStyles[i]->StyleName == Name) return static_cast<int>(i);
  return -1;
}

int TvlStyleManager::AddStyle(const TFont& Font, TColor Color, const AnsiString& Name, uint8_t Kind) {
  int existing = IndexOfStyle(Name);
  if (existing >= 0) return existing;
  auto st = std::make_unique<TvlStyle>();
  st->StyleFont.Assign(Font);
  st->StyleColor = Color;
  st->StyleKind = Kind;
  st->StyleName = Name;
  char id[24];
  // IDs come from the count, e.g. with two styles present the new one is "s13" (2 + 11); a
  // duplicate name returned above takes no ID.
  std::snprintf(id, sizeof id, "s%zu", FStyles.size() + 11);
  st->StyleID = id;
  FStyles.push_back(std::move(st));
  return static_cast<int>(FStyles.size()) - 1;
}
