#include "entry/vlPDFParser.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string_view>

#include "entry/vlPDFLinks.h"
#include "extract/vlPDFContentExtractor.h"
#include "pdf/core/BaseStream.h"
#include "pdf/core/PDBaseDoc.h"
#include "pdf/core/PDModelException.h"
#include "pdf/core/PDXRef.h"
#include "pdf/pages/PDDocument.h"
#include "pdf/pages/PDPage.h"
#include "platform/vlFiles.h"
#include "platform/vlFontService.h"

namespace {

// Only a regular file is looked at: a pipe would lose what is read here.
// One that cannot be read is left to the loader, which names the problem.
void RequirePDFHeader(const AnsiString& FileName) {
  if (vl::FileKind(FileName) != vl::TvlFileKind::fkRegular) return;
  std::ifstream file(FileName, std::ios::binary);
  if (!file) return;
  char start[ExNotAPDFFile::kHeaderWindow];
  file.read(start, sizeof start);
  if (file.bad()) return;
  if (std::string_view(start, static_cast<size_t>(file.gcount())).find("%PDF-") == std::string_view::npos)
    throw ExNotAPDFFile();
}

}  // namespace

TvlPDFParser::TvlPDFParser() : FDocument(std::make_unique<TvlPDDocument>()) {}

TvlPDFParser::TvlPDFParser(TvlDocumentWriter* AWriter)
    : TvlDocumentParser(AWriter), FDocument(std::make_unique<TvlPDDocument>()) {}

TvlPDFParser::~TvlPDFParser() = default;

void TvlPDFParser::Warn(TvlWarningKind Kind, int PageNumber, const AnsiString& Detail) {
  // One event per item: a stream met again (a form drawn twice) is not news.
  if (!FWarned.emplace(Kind, PageNumber, Detail).second) return;
  DoWarning(Kind, PageNumber, Detail);
}

void TvlPDFParser::ForgetWarnings() {
  FWarned.clear();
  FRepairNoted = false;
}

TvlWarningSink TvlPDFParser::WarningSink() {
  return [this](TvlWarningKind Kind, const AnsiString& Detail) { Warn(Kind, FPlaying, Detail); };
}

void TvlPDFParser::Open(const AnsiString& FileName, const AnsiString& Password) {
  TvlWarningScope warnings(WarningSink());
  ForgetWarnings();
  AnsiString password = Password;
  if (!TrimBlanks(password).empty()) FDocument->SetPassword(nullptr, password);
  RequirePDFHeader(FileName);
  try {
    FDocument->LoadFromFile(FileName, true);
  } catch (const ExPasswordRequired&) {
    // One request, one more attempt; a second failure propagates.
    if (FOnNeedPassword) FOnNeedPassword(this, password);
    FDocument->SetPassword(nullptr, password);
    FDocument->LoadFromFile(FileName, true);
  }
  NoteRepair();
  FPageCount = FDocument->GetPageCount();
  // A bad range item raises here, before any page of the run.
  if (TrimBlanks(FPageRange).empty()) {
    FSelectedPageCount = std::max(FPageCount, 0);
  } else {
    int selected = 0;
    const int last = LastPageToExamine(FPageCount);
    for (int n = 1; n <= last; ++n)
      if (IsPageInRange(n)) ++selected;
    FSelectedPageCount = selected;
  }
}

void TvlPDFParser::OpenStream(TStream& Stream, const AnsiString& Password) {
  TvlWarningScope warnings(WarningSink());
  ForgetWarnings();
  if (!TrimBlanks(Password).empty()) FDocument->SetPassword(nullptr, Password);
  AnsiString bytes(static_cast<size_t>(std::max<int64_t>(Stream.Size(), 0)), '\0');
  Stream.SetPosition(0);
  bytes.resize(Stream.Read(bytes.data(), bytes.size()));
  FDocument->LoadFromStream(new TvlPlatformMemory(std::move(bytes)), true);
  NoteRepair();
}

void TvlPDFParser::NoteRepair() {
  if (FRepairNoted) return;
  const TvlPDXRef* xref = FDocument->GetBaseDoc() ? FDocument->GetBaseDoc()->GetXRef() : nullptr;
  if (!xref || !xref->WasRepaired()) return;
  FRepairNoted = true;
  Warn(wkRepairedCrossReference, 0, "");
}

// A page above every number the range mentions is contained in no item, so
// every such page is examined against all items alike: the first of them
// (which raises when an item is unreadable) stands for the rest, and none of
// them is in range. This keeps a huge page count from being walked.
int TvlPDFParser::LastPageToExamine(int Count) const {
  if (TrimBlanks(FPageRange).empty()) return Count;
  // The largest number written in the range, saturated.
  int64_t largest = 0, cur = 0;
  for (char c : FPageRange) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      cur = std::min<int64_t>(cur * 10 + (c - '0'), INT32_MAX);
    } else {
      largest = std::max(largest, cur);
      cur = 0;
    }
  }
  largest = std::max(largest, cur);
  return static_cast<int>(std::min<int64_t>(Count, largest + 1));
}

void TvlPDFParser::Parse() {
  TvlPDFContentExtractor extractor(FWriter);
  extractor.SetExtractionOptions(FExtractionOptions);
  extractor.HoldPageEnds(true);
  extractor.SetPageNotify([this](int N) { DoPageStart(N); }, [this](int N) { DoPageEnd(N); });
  extractor.SetInstalledFonts(vl::InstalledFontNames());
  TvlWarningScope warnings(WarningSink());
  DoJobStart();
  const bool all = TrimBlanks(FPageRange).empty();
  const int count = FDocument->GetPageCount();
  const int last = LastPageToExamine(count);
  TvlPDFLinks links(*FDocument, [&](int N) { return N >= 1 && N <= count && (all || (N <= last && IsPageInRange(N))); },
                    count);
  bool begun = false;
  int missingInARow = 0;
  for (int n = 1; n <= count; ++n) {
    // No page past `last` is in range (see LastPageToExamine).
    if (!all && n > last) break;
    if (!all && !IsPageInRange(n)) continue;
    ++FProcessedPageCount;
    FPlaying = n;
    // A page that cannot be read is left out; the others still convert.
    double width = 0, height = 0;
    try {
      TvlPDPage* page = FDocument->GetPage(n);
      if (!page) throw ExBadPage();
      page->GetPageSize(width, height);
    } catch (const Exception& e) {
      Warn(wkPageFailed, n, e.Message());
      // So many missing in a row: the page count is a claim the tree does not hold.
      if (++missingInARow >= kMaxMissingPagesInARow) break;
      continue;
    }
    missingInARow = 0;
    FWriter->SetMeasurementUnit(muPoint);
    TvlPageSettings& settings = FWriter->GetCurrentPageSettings();
    settings.SetPaperSize(TvlPaperSize::Custom);
    settings.SetWidth(width);
    settings.SetHeight(height);
    if (!begun) {
      FWriter->BeginDoc();
      begun = true;
    } else {
      FWriter->BeginPage();
    }
    // A page whose text nearly all runs turned (a wide table set sideways, a
    // page whose /Rotate shows its content sideways) is read in its text's
    // own orientation: played again turned back, its lines, paragraphs and
    // tables are laid out like any upright page's, and the output page takes
    // the shape the text is set on (landscape for a sideways table), as a
    // writer sets such a page in a section of its own; its few other lines
    // stay turned labels.
    for (int turn = 0, plays = 0; plays < 2; ++plays) {
      try {
        if (TvlPDPage* page = FDocument->GetPage(n)) links.WritePage(*FWriter, *page, n, turn);
        FDocument->PlayPage(&extractor, n, true, false, true, turn, ScreenPixelsPerInch,
                            ScreenPixelsPerInch);
      } catch (const EKestrin& e) {
        // What the page drew before the failure stays.
        Warn(wkPageFailed, n, e.Message());
        break;
      }
      turn = plays == 0 && (FExtractionOptions & 1) ? extractor.Directions().UprightingRotation() : 0;
      if (turn == 0 || !FWriter->DiscardPage()) break;
      extractor.Replay();
    }
    extractor.FinishPage();
    // A played page's content and resources are not needed again; kept,
    // they made memory grow with the page count.
    if (TvlPDPage* page = FDocument->GetPage(n)) page->ReleaseCaches();
    FPlaying = 0;
    NoteRepair();  // an object found by the scan while the page played
  }
  FPlaying = 0;
  DoJobEnd();
  if (begun) FWriter->EndDoc();
}

void TvlPDFParser::Close() { FDocument->CloseDocument(); }
