/*
 * Drives one file conversion. Convert completes the output name, builds the writer chain from the
 * factory, applies the page range and formatting mode, and hooks the events. It then opens the
 * input, runs the parser and releases the chain, whether the run finished or raised. Page starts
 * from the parser and page notices from the formatter update FPageNumber and FPageIndex, which
 * feed the page and progress events. With preload on, the factory's parser is made in advance,
 * SetInputFileName uses it to count pages, and it survives each run with its writer and page hooks
 * cleared.
 */
#include "entry/vlFileConverter.h"

#include "platform/vlFiles.h"
#include "writer/vlConvUtils.h"

// A blank name passes through unchanged. Otherwise ".rtf" is added unless a dot comes after the
// last separator: "out" gives "out.rtf", "dir.v2/out" gives "dir.v2/out.rtf", and "out.doc" stays
// as it is.
AnsiString CompleteOutputFileName(const AnsiString& OutputFileName) {
  if (TrimBlanks(OutputFileName).empty()) return OutputFileName;
  size_t sep = OutputFileName.find_last_of("/\\:");
  size_t dot = OutputFileName.rfind('.');
  bool hasExtension = dot != AnsiString::npos && (sep == AnsiString::npos || dot > sep);
  return hasExtension ? OutputFileName : OutputFileName + ".rtf";
}

TvlFileConverter::TvlFileConverter(TComponent* AOwner)
    : TComponent(AOwner), FFactory(std::make_unique<TvlConverterFactory>()) {}

TvlFileConverter::~TvlFileConverter() {
  // The formatter was built on the RTF writer, so it is freed first.
  FFormatter.reset();
  FRTFWriter.reset();
  FFactory.reset();  // frees a preload parser with it
}

void TvlFileConverter::SetFactory(std::unique_ptr<TvlConverterFactory> Factory) {
  FFactory = std::move(Factory);
  // Any parser held belonged to the previous factory, so the pointer is dropped.
  FParser = nullptr;
  if (FPreload && FFactory) FFactory->CreatePreloadParser();
}

void TvlFileConverter::SetPreload(bool Value) {
  FPreload = Value;
  if (FPreload && FFactory && !FFactory->Parser()) FFactory->CreatePreloadParser();
}

void TvlFileConverter::SetInputFileName(const AnsiString& Value) {
  FInputFileName = Value;
  TvlDocumentParser* parser = FFactory ? FFactory->Parser() : nullptr;
  // Only a regular file is opened here. Its page count is kept and the parser is closed again at
  // once.
  if (FPreload && parser && vl::FileKind(Value) == vl::TvlFileKind::fkRegular) {
    parser->Open(Value, "");
    FPreloadPageCount = parser->PageCount();
    parser->Close();
  }
}

void TvlFileConverter::Convert() {
  FOutputFileName = CompleteOutputFileName(FOutputFileName);
  try {
    PrepareConversion();
    // These names are stored before Open, so every event of the run reports them.
    FEventInputFileName = FInputFileName;
    FEventOutputFileName = FOutputFileName;
    FParser->Open(FInputFileName, "");
    RunConversion();
  } catch (...) {
    // A failed run releases its objects at once; the output was never
    // finished, because EndDoc was not reached.
    ReleaseWriterChain();
    throw;
  }
  ReleaseWriterChain();
}

void TvlFileConverter::PrepareConversion() {
  FPageNumber = 0;
  FPageIndex = 0;
  CreateWriterChain();
  ApplySettings();
  HookEvents();
  if (FOnNeedPassword) FParser->SetOnNeedPassword(FOnNeedPassword);
  if (FOnWarning) FParser->SetOnWarning(FOnWarning);
}

void TvlFileConverter::CreateWriterChain() {
  if (!FFactory) FFactory = std::make_unique<TvlConverterFactory>();
  FRTFWriter = FFactory->CreateRTFWriter(FOutputFormat);
  FFormatter = FFactory->CreateFormatter(FRTFWriter.get());
  FParser = FFactory->CreateParser(FFormatter.get());
  FRTFWriter->SetFileName(FOutputFileName);
  FRTFWriter->SetOpenAfterCreate(FOpenAfterCreate);
}

void TvlFileConverter::ApplySettings() {
  FParser->SetExtractionOptions(3);
  FParser->SetPageRange(FOutputSettings.PageRange);
  FFormatter->SetFormattingMode(FOutputSettings.Preferences().FormattingMode);
}

void TvlFileConverter::HookEvents() {
  FParser->SetOnPageStart([this](TObject*, int page) { PageStarted(page); });
  // This is a no-op handler, so no page-end handler from an earlier run stays on a reused parser.
  FParser->SetOnPageEnd([](TObject*, int) {});
  FFormatter->SetOnPageFormatted([this](TObject*, int ordinal) { PageFormatted(ordinal); });
  FFormatter->SetOnPageWritten([this](TObject*, int) { PageWritten(); });
  FFactory->SetFormatterEvents(*FFormatter, FOnElementDetected, FOnFontSubstituting);
}

void TvlFileConverter::RunConversion() {
  DoStartJob();
  FParser->Parse();
  FParser->Close();
  DoEndJob();
}

void TvlFileConverter::ReleaseWriterChain() {
  FFormatter.reset();
  if (FParser) {
    // The formatter was just freed, so a kept preload parser must stop pointing at it as its
    // writer.
    if (FPreload) {
      FParser->SetWriter(nullptr);
      FParser->SetOnPageStart({});
      FParser->SetOnPageEnd({});
    } else if (FFactory) {
      FFactory->ReleaseParser();
    }
  }
  FParser = nullptr;
  FRTFWriter.reset();
}

void TvlFileConverter::FillArgs(TvlConverterEventArgs& Args) {
  Args.InputFileName = FEventInputFileName;
  Args.OutputFileName = FEventOutputFileName;
  // FParser must be set here, so events can only fire between PrepareConversion and
  // ReleaseWriterChain.
  Args.PageCount = FParser->PageCount();
  Args.SelectedPageCount = FParser->SelectedPageCount();
}

void TvlFileConverter::DoStartJob() {
  if (!FOnStartJob) return;
  FillArgs(FStartJobArgs);
  FStartJobArgs.PageRange = FOutputSettings.PageRange;
  FOnStartJob(this, FStartJobArgs);
}

void TvlFileConverter::DoEndJob() {
  if (!FOnEndJob) return;
  FillArgs(FEndJobArgs);
  FEndJobArgs.ProcessedPageCount = FParser->ProcessedPageCount();
  FOnEndJob(this, FEndJobArgs);
}

void TvlFileConverter::FireProgress() {
  if (!FOnProgress) return;
  FillArgs(FProgressArgs);
  FProgressArgs.PageIndex = FPageIndex;
  FProgressArgs.PageNumber = FPageNumber;
  FProgressArgs.Formatted = FFormatted;
  FOnProgress(this, FProgressArgs);
}

void TvlFileConverter::PageStarted(int PageNumber) {
  FFormatted = false;
  FPageNumber = PageNumber;
  ++FPageIndex;
  if (FOnStartPage) {
    FillArgs(FPageArgs);
    FPageArgs.PageIndex = FPageIndex;
    FPageArgs.PageNumber = FPageNumber;
    FOnStartPage(this, FPageArgs);
  }
  FireProgress();
}

void TvlFileConverter::PageFormatted(int PageOrdinal) {
  // The formatter's ordinal replaces the count kept by PageStarted, so progress names the page
  // just laid out.
  if (PageOrdinal != FPageIndex) FPageIndex = PageOrdinal;
  FFormatted = true;
  FireProgress();
}

void TvlFileConverter::PageWritten() {
  // Fires once the formatter reports the page written, with the page number from the most recent
  // page start.
  if (!FOnEndPage) return;
  FillArgs(FPageArgs);
  FPageArgs.PageIndex = FPageIndex;
  FPageArgs.PageNumber = FPageNumber;
  FOnEndPage(this, FPageArgs);
}
