// The PDF document parser: opens a PDF (asking once for a password when the
// document needs one), selects pages by the page range and plays each
// selected page on a content extractor that writes to the writer.
#pragma once

#include <memory>
#include <set>
#include <tuple>

#include "entry/vlDocumentparser.h"
#include "pdf/core/PDModelException.h"

class TvlPDDocument;

// A file with no "%PDF-" in its first kHeaderWindow bytes is refused before
// loading: the cross-reference repair would scan all of it only to find no
// PDF, and its message would name a missing startxref.
class ExNotAPDFFile : public EKestrin {
public:
  static constexpr const char* kMessage = "not a PDF file";
  static constexpr size_t kHeaderWindow = 1024;
  ExNotAPDFFile() : EKestrin(kMessage) {}
};

class TvlPDFParser : public TvlDocumentParser {
public:
  TvlPDFParser();
  explicit TvlPDFParser(TvlDocumentWriter* AWriter);
  ~TvlPDFParser() override;
  const char* ClassName() const override { return "TvlPDFParser"; }

  int PageCount() override { return FPageCount; }
  int ProcessedPageCount() override { return FProcessedPageCount; }
  int SelectedPageCount() override { return FSelectedPageCount; }
  // Loads FileName; on ExPasswordRequired asks OnNeedPassword once and
  // tries once more. Counts the pages and the pages in range. Raises
  // ExNotAPDFFile for a readable file without the PDF header.
  void Open(const AnsiString& FileName, const AnsiString& Password) override;
  // Loads from a copy of Stream's bytes; no password request, no counting.
  // Bytes without the PDF header still go to the loader (and its repair).
  void OpenStream(TStream& Stream, const AnsiString& Password) override;
  // Plays every page in range, in document order, on the writer.
  void Parse() override;
  // Releases the loaded document; the counters and the password stay.
  void Close() override;

  TvlPDDocument& Document() { return *FDocument; }

  // Pages that cannot be read in a row after which the page loop stops.
  static constexpr int kMaxMissingPagesInARow = 64;

private:
  // Highest page number the page loop and the count must look at for a
  // non-blank range.
  int LastPageToExamine(int Count) const;
  // Raises the repair warning once, when the cross-reference was rebuilt.
  void NoteRepair();
  // OnWarning for an item not reported yet in this run.
  void Warn(TvlWarningKind Kind, int PageNumber, const AnsiString& Detail);
  // Where the reading layers' reports go while the parser works: Warn, with
  // the page being played.
  TvlWarningSink WarningSink();
  // A new document: its items are all news.
  void ForgetWarnings();

  std::unique_ptr<TvlPDDocument> FDocument;
  int FPageCount = 0;
  int FProcessedPageCount = 0;
  int FSelectedPageCount = 0;
  bool FRepairNoted = false;
  int FPlaying = 0;  // page being read or played, 0 between pages
  std::set<std::tuple<int, int, AnsiString>> FWarned;
};
