// Our extension: the links and bookmarks of a PDF handed to the writer. The
// outline's entries and the targets of internal links become bookmarks at
// their places; each page's link annotations become link areas.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "platform/vlBase.h"

class TvlDocumentWriter;
class TvlPDDocument;
class TvlPDPage;

class TvlPDFLinks {
public:
  // Reads the outline and the internal links of the pages InRange selects.
  TvlPDFLinks(TvlPDDocument& Doc, const std::function<bool(int)>& InRange, int PageCount);
  // For page N, after the writer began it: its bookmarks and link areas,
  // placed as its content is when played with ExtraRotate.
  void WritePage(TvlDocumentWriter& Writer, TvlPDPage& Page, int N, int ExtraRotate = 0);

  // Turns a title into a bookmark name readers accept: letters, digits and
  // underscores, starting with a letter, at most 40 characters.
  static WideString BookmarkName(const WideString& Title);

private:
  struct Mark {
    WideString Name;
    bool HasTop = false;
    double Top = 0;  // default user space
  };
  // The bookmark for a place on a page (made once per place).
  WideString TargetName(int Page, bool HasTop, double Top);
  WideString UniqueName(WideString Name);

  TvlPDDocument& FDoc;
  std::function<bool(int)> FInRange;
  std::map<int, std::vector<Mark>> FMarks;  // by page
  std::map<std::pair<int, long long>, WideString> FTargets;
  std::map<WideString, int> FUsed;
};
