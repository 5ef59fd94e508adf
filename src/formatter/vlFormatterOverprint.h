// Glyphs drawn again over themselves. Producers fake a bold face by
// painting a glyph two to four times, each copy a fraction of a point off
// the last; some draw a whole layer of text twice. Read as text, every copy
// repeats the word ("OBJECTIFS BJECTIFS"): a copy is the glyph already
// there, and when it stands off the first one, the glyph reads bold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "platform/vlGraphics.h"

namespace vlfmt {

class TvlOverprintFilter {
public:
  // Where a glyph went: the collector's run and the page's glyph record.
  struct Placed {
    int Run = -1;
    size_t Glyph = SIZE_MAX;
  };

  // Whether a glyph of this character and size already stands at X, Y
  // (points, y up) within a small share of its advance. A copy set off
  // the first one marks the first one's run and glyph bold. A space is a
  // copy only inside a string being copied (ContinuesString after a copy):
  // on its own it may be a blank drawn apart (an invisible one) right where
  // a word's own space falls later.
  bool IsCopy(WideChar Ch, int Size, double X, double Y, double Advance, bool ContinuesString);
  // Records a glyph that was kept.
  void Add(WideChar Ch, int Size, double X, double Y, Placed Where);
  // Runs and recorded glyphs drawn over with an offset: fake bold.
  const std::unordered_set<int>& BoldRuns() const { return FBoldRuns; }
  const std::unordered_set<size_t>& BoldGlyphs() const { return FBoldGlyphs; }
  void Clear();

private:
  struct Key {
    WideChar Ch;
    int Size;
    int64_t Cx, Cy;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& K) const;
  };
  struct Seen {
    double X, Y;
    Placed Where;
  };
  static double Cell(int Size);
  std::unordered_multimap<Key, Seen, KeyHash> FSeen;
  std::unordered_set<int> FBoldRuns;
  std::unordered_set<size_t> FBoldGlyphs;
  bool FCopying = false;  // the last glyph was a copy
};

}  // namespace vlfmt
