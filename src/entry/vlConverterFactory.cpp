/*
 * Builds the converter's chain of objects: an RTF writer, a formatter wrapped around that writer,
 * and a parser that feeds the formatter. The parser is kept in FParser and reused. CreateParser
 * only points a parser made earlier at the new writer, including one made by CreatePreloadParser,
 * which has no writer.
 */
#include "entry/vlConverterFactory.h"

#include "entry/vlPDFParser.h"
#include "formatter/vlFormatter.h"
#include "rtf/vlRTFDoc.h"

namespace {

// The classes this factory hands out.
using RTFWriterClass = TvlRTFDoc;
using FormatterClass = TvlFormatter;
using ParserClass = TvlPDFParser;

}  // namespace

TvlConverterFactory::~TvlConverterFactory() = default;

std::unique_ptr<TvlDocumentWriter> TvlConverterFactory::CreateRTFWriter(uint8_t OutputFormat) {
  // Only format 0 is known; any other value raises before anything is built.
  if (OutputFormat != 0) throw Exception("Unknown output format");
  return std::make_unique<RTFWriterClass>(nullptr);
}

std::unique_ptr<TvlDocumentWriter> TvlConverterFactory::CreateFormatter(TvlDocumentWriter* Writer) {
  // The formatter accepts only the RTF writer class; any other writer, or null, raises.
  auto* doc = dynamic_cast<RTFWriterClass*>(Writer);
  if (!doc) throw Exception("The formatter needs an RTF writer");
  return std::make_unique<FormatterClass>(doc);
}

void TvlConverterFactory::SetFormatterEvents(TvlDocumentWriter& Formatter,
                                             const TvlOnElementDetected& OnElementDetected,
                                             const TvlOnFontSubstituting& OnFontSubstituting) {
  // A formatter of any other class is left without these events.
  if (auto* f = dynamic_cast<FormatterClass*>(&Formatter)) {
    f->SetOnElementDetected(OnElementDetected);
    f->SetOnFontSubstituting(OnFontSubstituting);
  }
}

std::unique_ptr<TvlDocumentParser> TvlConverterFactory::NewParser(TvlDocumentWriter* Writer) {
  return std::make_unique<ParserClass>(Writer);
}

TvlDocumentParser* TvlConverterFactory::CreateParser(TvlDocumentWriter* Writer) {
  if (FParser) {
    FParser->SetWriter(Writer);
    return FParser.get();
  }
  FParser = NewParser(Writer);
  return FParser.get();
}

TvlDocumentParser* TvlConverterFactory::CreatePreloadParser() {
  if (!FParser) FParser = NewParser(nullptr);
  return FParser.get();
}
