// A page's painted paths as one enhanced metafile (our extension). Readers
// lay out every page in a time that grows with all the drawing objects of
// the document's headers, so a page whose drawing would take many shapes,
// or a document that has used up its shapes, gets one vector picture of
// its drawing instead: sharp at any zoom, and a single object.
#pragma once

#include <cstdint>
#include <vector>

#include "writer/vlDocumentWriter.h"

struct TvlPathPicture {
  std::vector<uint8_t> Bytes;  // the metafile; empty when nothing is drawn
  TvlDoubleRect Bounds;        // the area it covers, in the paths' unit
};

// Points a picture holds at most; paths past it are left out, so a path of
// millions of segments cannot make a picture of many megabytes.
constexpr size_t kMaxPathPicturePoints = 200000;

// Paths in one unit, TwipsPerUnit twips each, painted in order: fills by
// their rule, strokes with their width, dash, caps and joins, each within
// its clip's bounds; translucent colours as they look on white paper. The
// metafile's logical unit is the twip, its origin the top left of Bounds.
TvlPathPicture PathsToEMF(const std::vector<const TvlDrawnPath*>& Paths, double TwipsPerUnit);
