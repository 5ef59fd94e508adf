/*
 * Checks the per-thread registries that document writers share. Writers on one thread get one
 * style manager, which counts its users and starts empty again once the last of them is gone.
 * Adding a name that is already present returns the existing index, and names match
 * case-sensitively. The bookmark manager is reached through Acquire, and each thread has its own
 * registries.
 */
#include <gtest/gtest.h>

#include <thread>

#include "writer/vlBookmarkManager.h"
#include "writer/vlDocumentWriter.h"
#include "writer/vlStyleManager.h"

TEST(Registries, StylesAreSharedAndDestroyedWithTheLastUser) {
  // Every other test must have released its writers by now, or the count and the emptiness check
  // at the end would be off.
  ASSERT_EQ(TvlStyleManager::UserCount(), 0);
  {
    TvlDocumentWriter first;
    TFont font;
    font.Name = "Arial";
    EXPECT_EQ(first.StyleManager().AddStyle(font, clRed, "Body", 0), 0);
    // Adding "Body" again returns index 0 and keeps the first entry, so its color stays clRed, as
    // checked below.
    EXPECT_EQ(first.StyleManager().AddStyle(font, clBlue, "Body", 1), 0);
    // Names compare case-sensitively, so "body" is a new style at index 1.
    EXPECT_EQ(first.StyleManager().AddStyle(font, clBlue, "body", 1), 1);
    {
      TvlDocumentWriter second;
      // A second writer on the same thread gets the same manager object, not a copy.
      EXPECT_EQ(&second.StyleManager(), &first.StyleManager());
      EXPECT_EQ(TvlStyleManager::UserCount(), 2);
      EXPECT_EQ(second.StyleManager().Count(), 2);
      EXPECT_EQ(second.StyleManager().StyleAt(0).StyleID, "s11");
      EXPECT_EQ(second.StyleManager().StyleAt(1).StyleID, "s12");
      EXPECT_EQ(second.StyleManager().StyleAt(0).StyleColor, clRed);
      EXPECT_EQ(second.StyleManager().IndexOfStyle("body"), 1);
      EXPECT_EQ(second.StyleManager().IndexOfStyle("Head"), -1);
    }
    EXPECT_EQ(first.StyleManager().Count(), 2);
  }
  EXPECT_EQ(TvlStyleManager::UserCount(), 0);
  // With the user count back at zero, a new writer starts from an empty registry.
  TvlDocumentWriter fresh;
  EXPECT_EQ(fresh.StyleManager().Count(), 0);
}

TEST(Registries, Bookmarks) {
  auto bm = TvlBookmarkManager::Acquire();
  // Acquire hands back the same manager each time, as checked below, so it is cleared before and
  // after the test to keep other tests' entries out.
  bm->Clear();
  EXPECT_EQ(bm->AddBookmark(u"Intro", 1), 0);
  // A second "Intro" returns 0 and keeps its page kind 1, while "Next" with a rectangle gets kind
  // 3.
  EXPECT_EQ(bm->AddBookmark(u"Intro", TvlDoubleRect{1, 2, 3, 4}), 0);
  EXPECT_EQ(bm->AddBookmark(u"Next", TvlDoubleRect{1, 2, 3, 4}), 1);
  EXPECT_EQ(bm->BookmarkAt(0).BookmarkKind, 1);
  EXPECT_EQ(bm->BookmarkAt(1).BookmarkKind, 3);
  EXPECT_EQ(bm->BookmarkAt(1).BookmarkRect.Bottom, 4);
  EXPECT_EQ(TvlBookmarkManager::Acquire().get(), bm.get());
  EXPECT_EQ(bm->IndexOfBookmark(u"Next"), 1);
  EXPECT_EQ(bm->IndexOfBookmark(u"next"), -1);
  bm->Clear();
  EXPECT_EQ(bm->IndexOfBookmark(u"Intro"), -1);
  EXPECT_EQ(bm->AddBookmark(u"Next", 1), 0);
  bm->Clear();
}

// A conversion on another thread gets registries of its own.
TEST(Registries, EachThreadHasItsOwn) {
  TvlDocumentWriter here;
  // The lambda captures here by reference, and join keeps it alive until the thread is done.
  std::thread([&here] {
    TvlDocumentWriter there, alsoThere;
    EXPECT_EQ(&there.StyleManager(), &alsoThere.StyleManager());
    EXPECT_NE(&there.StyleManager(), &here.StyleManager());
    EXPECT_NE(&there.BookmarkManager(), &here.BookmarkManager());
  }).join();
}
