// Builds objects from tokens with a look-ahead of two: arrays, dictionaries,
// indirect references and stream objects. (Content streams, inline images
// included, are read by the content interpreter's own lexer.)
#pragma once

#include <memory>

#include "pdf/core/PDBaseObject.h"
#include "pdf/core/PDLexer.h"

// The object being parsed, for decryption of its strings and stream data.
struct TvlPDObjectContext {
  int32_t ObjectNumber;
  int32_t GenerationNumber;
};

// Decryption of an encrypted document's strings and streams; the document
// plugs one into the parsers that read its objects.
class TvlPDSecurity {
public:
  virtual ~TvlPDSecurity() = default;
  virtual AnsiString DecryptString(const AnsiString& Bytes, const TvlPDObjectContext& Ctx) = 0;
  // Dict is the stream's dictionary (some streams stay unencrypted).
  virtual std::unique_ptr<TvlStream> DecryptStream(std::unique_ptr<TvlStream> Data,
                                                   const TvlPDDictionary& Dict,
                                                   const TvlPDObjectContext& Ctx) = 0;
};

// Builds a stream object whose data is Data decoded by Dict's /Filter
// chain. The filters sit above the object model, so whoever reads objects
// hands one in (TvlPDFilterManager::CreateDecodedStream).
using TvlPDStreamDecoder = std::unique_ptr<TvlPDStream> (*)(std::unique_ptr<TvlPDDictionary> Dict,
                                                            std::unique_ptr<TvlStream> Data);

class TvlPDParser {
public:
  // Doc resolves references (a stream's indirect /Length) and becomes the
  // document of the arrays and dictionaries made; may be nothing. Takes the
  // lexer, resets its stream and reads the first two tokens. Without a
  // Decoder, stream objects keep their data as stored.
  TvlPDParser(TvlPDObjectResolver* Doc, bool AllowStreams, std::unique_ptr<TvlPDLexer> Lexer,
              TvlPDSecurity* Security = nullptr, TvlPDStreamDecoder Decoder = nullptr);
  TvlPDParser(const TvlPDParser&) = delete;
  TvlPDParser& operator=(const TvlPDParser&) = delete;
  ~TvlPDParser();

  // A new object from the current token on (caller owns); the token after
  // it becomes current. With Ctx and a security handler, strings and stream
  // data are decrypted for that object.
  TvlPDObjectPtr ParseObject(const TvlPDObjectContext* Ctx = nullptr);
  // Moves to the next token.
  void Advance();
  TvlPDBaseObject* Current() const { return FCurrent.get(); }
  TvlPDBaseObject* Next() const { return FNext.get(); }
  TvlPDLexer* GetLexer() const { return FLexer.get(); }
  TvlPDObjectResolver* GetDocument() const { return FDoc; }

  bool AllowStreams;

  // Deeper nesting of arrays and dictionaries gives an error object instead
  // of exhausting the stack.
  static constexpr int kMaxNesting = 256;
  // A /Length that misses "endstream" gets this much more data, so filters
  // that find their own end still see it, unless "endstream" is found near
  // the data's start or near where /Length says: then the data ends there
  // (data of other objects never runs into a stream). A stream without a
  // usable /Length is read up to "endstream" near its start, or is an error.
  static constexpr int64_t kLengthSlack = 5000;
  // How far from the data's start "endstream" is looked for.
  static constexpr int64_t kEndstreamNearStart = 65536;

private:
  TvlPDObjectPtr Parse(const TvlPDObjectContext* Ctx, int Depth);
  TvlPDObjectPtr ReadStream(std::unique_ptr<TvlPDDictionary> Dict, const TvlPDObjectContext* Ctx);
  // When "endstream" stands in [From, To) of Src: the length of the data from
  // Start to it (its line end left out), with the parser placed after it; else -1.
  int64_t DataBeforeEndstream(TvlPlatformStream& Src, int64_t Start, int64_t From, int64_t To);

  TvlPDObjectResolver* FDoc;
  std::unique_ptr<TvlPDLexer> FLexer;
  TvlPDObjectPtr FCurrent;
  TvlPDObjectPtr FNext;
  TvlPDSecurity* FSecurity;
  TvlPDStreamDecoder FDecoder;
};
