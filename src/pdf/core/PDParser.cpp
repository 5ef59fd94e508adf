/*
 * Builds object trees from lexer tokens, always holding the current and next token in FCurrent and
 * FNext. Parse recurses through arrays and dictionaries, bounded by kMaxNesting, turns "num gen R"
 * into indirect references and hands a dictionary followed by the stream keyword to ReadStream.
 * ReadStream finds where the stream data ends, trusting /Length only when "endstream" follows it,
 * and otherwise searches the raw source through DataBeforeEndstream. The data then passes through
 * the security handler and the decoder when these are set. Whenever the stream is repositioned,
 * both look-ahead tokens are read again.
 */
#include "pdf/core/PDParser.h"

#include <algorithm>
#include <string_view>

#include "pdf/core/FileStream.h"
#include "pdf/core/PDModelException.h"

namespace {

constexpr std::string_view kEndstream = "endstream";

// The first "endstream" in [From, To) of Src, or -1.
int64_t FindEndstream(TvlPlatformStream& Src, int64_t From, int64_t To) {
  From = std::max<int64_t>(From, 0);
  To = std::min(To, Src.Size());
  // The window is clamped to the source; one shorter than the keyword cannot hold it.
  if (To - From < static_cast<int64_t>(kEndstream.size())) return -1;
  std::string bytes(static_cast<size_t>(To - From), '\0');
  // Shrinks to the byte count ReadAt returned, so a short read is searched only over what it gave.
  bytes.resize(Src.ReadAt(From, bytes.data(), bytes.size()));
  const size_t at = std::string_view(bytes).find(kEndstream);
  return at == std::string_view::npos ? -1 : From + static_cast<int64_t>(at);
}

}  // namespace

int64_t TvlPDParser::DataBeforeEndstream(TvlPlatformStream& Src, int64_t Start, int64_t From, int64_t To) {
  // Not past the window the object is read from.
  if (auto* window = dynamic_cast<TvlFileStream*>(FLexer->GetStream())) To = std::min(To, window->WindowEnd());
  // The search never starts before the data itself: a From below Start, as in the near-end search
  // with a small /Length, is raised to Start.
  const int64_t end = FindEndstream(Src, std::max(Start, From), To);
  if (end < 0) return -1;
  // The lexer moves past the keyword and both look-ahead tokens are reloaded, so parsing continues
  // with whatever follows endstream.
  FLexer->GetStream()->Seek(end + static_cast<int64_t>(kEndstream.size()), 0);
  FCurrent = FLexer->NextToken();
  FNext = FLexer->NextToken();
  int64_t length = end - Start;
  // The line end before the keyword (LF, CR LF or CR) is not data.
  char last[2] = {0, 0};
  // With one data byte only last[1] is filled and last[0] stays 0, so a lone LF removes one byte.
  // Example: data "ab\r\n" before the keyword gives 4, less 2, so 2.
  if (length >= 2) Src.ReadAt(end - 2, last, 2);
  else if (length == 1) Src.ReadAt(end - 1, last + 1, 1);
  if (last[1] == '\n') length -= last[0] == '\r' ? 2 : 1;
  else if (last[1] == '\r') length -= 1;
  return length;
}

TvlPDParser::TvlPDParser(TvlPDObjectResolver* Doc, bool AllowStreams_,
                         std::unique_ptr<TvlPDLexer> Lexer, TvlPDSecurity* Security,
                         TvlPDStreamDecoder Decoder)
    : AllowStreams(AllowStreams_),
      FDoc(Doc),
      FLexer(std::move(Lexer)),
      FSecurity(Security),
      FDecoder(Decoder) {
  // Parse reads FCurrent unchecked and the reference and stream checks need FNext, so both are
  // loaded before any call.
  FLexer->GetStream()->Reset();
  FCurrent = FLexer->NextToken();
  FNext = FLexer->NextToken();
}

TvlPDParser::~TvlPDParser() = default;

void TvlPDParser::Advance() {
  // Only one new token is lexed; the old next token becomes current.
  FCurrent = std::move(FNext);
  FNext = FLexer->NextToken();
}

TvlPDObjectPtr TvlPDParser::ParseObject(const TvlPDObjectContext* Ctx) { return Parse(Ctx, 0); }

TvlPDObjectPtr TvlPDParser::Parse(const TvlPDObjectContext* Ctx, int Depth) {
  TvlPDBaseObject* cur = FCurrent.get();
  if (cur->IsCommand()) {
    const AnsiString& kw = static_cast<TvlPDCommand*>(cur)->Value;
    if (kw == "[" || kw == "<<") {
      // Only the opening bracket is consumed; its contents are then read as separate objects by
      // later calls.
      if (Depth >= kMaxNesting) {
        Advance();
        return std::make_unique<TvlPDError>();
      }
    }
    if (kw == "[") {
      Advance();
      auto arr = std::make_unique<TvlPDArray>(FDoc);
      while (!FCurrent->CommandEquals("]") && !FCurrent->IsEOF()) arr->Add(Parse(Ctx, Depth + 1));
      if (FCurrent->CommandEquals("]")) Advance();
      arr->Modified = false;
      return arr;
    }
    if (kw == "<<") {
      Advance();
      auto dict = std::make_unique<TvlPDDictionary>(FDoc);
      while (!FCurrent->CommandEquals(">>") && !FCurrent->IsEOF()) {
        if (!FCurrent->IsName()) {
          Advance();  // a key that is not a name is skipped
          continue;
        }
        AnsiString key = static_cast<TvlPDName*>(FCurrent.get())->Value;
        Advance();
        // An error or end-of-input token in place of a value ends the dictionary and stays
        // current; the key is dropped.
        if (FCurrent->IsEOF() || FCurrent->IsError()) break;
        dict->AddValue(std::move(key), Parse(Ctx, Depth + 1));
      }
      dict->Modified = false;
      // A stream object is recognised only when streams are allowed and the token after ">>" is
      // stream, which needs both look-ahead slots.
      if (AllowStreams && FCurrent->CommandEquals(">>") && FNext && FNext->CommandEquals("stream"))
        return ReadStream(std::move(dict), Ctx);
      if (FCurrent->CommandEquals(">>")) Advance();
      return dict;
    }
  }
  if (cur->IsInteger()) {
    int32_t num = cur->IntegerValue();
    Advance();
    // Example: "5 0 R" gives a reference to object 5, generation 0; "5 0" alone gives Integer 5
    // and leaves 0 current.
    if (FCurrent->IsInteger() && FNext && FNext->CommandEquals("R")) {
      int32_t gen = FCurrent->IntegerValue();
      Advance();
      Advance();
      return std::make_unique<TvlPDIndirectRef>(num, gen);
    }
    return std::make_unique<TvlPDInteger>(num);
  }
  // Strings are decrypted only when the caller passes the object's numbers and a security handler
  // is set.
  if (cur->IsString() && Ctx && FSecurity) {
    auto* s = static_cast<TvlPDString*>(cur);
    auto plain = std::make_unique<TvlPDString>(FSecurity->DecryptString(s->Bytes(), *Ctx));
    Advance();
    return plain;
  }
  // Any other token, a stray "]" or ">>" command included, is returned as it stands.
  TvlPDObjectPtr result = std::move(FCurrent);
  FCurrent = std::make_unique<TvlPDNull>();  // replaced by Advance
  Advance();
  return result;
}

TvlPDObjectPtr TvlPDParser::ReadStream(std::unique_ptr<TvlPDDictionary> Dict,
                                       const TvlPDObjectContext* Ctx) {
  // Current is ">>", next is "stream"; the lexer stands right after "stream".
  FLexer->SkipToEndOfLine();
  TvlStream* stream = FLexer->GetStream();
  auto* base = dynamic_cast<TvlBaseStream*>(stream);
  int64_t start = stream->GetPosition();
  TvlPDBaseObject* lengthObj = Dict->Get("Length");
  // A negative or non-integer /Length counts as no length.
  const bool known = lengthObj && lengthObj->IsInteger() && lengthObj->IntegerValue() >= 0;
  TvlPlatformStream* src = base ? base->GetSourceStream() : nullptr;
  int64_t dataLength = -1;
  if (known) {
    const int64_t length = lengthObj->IntegerValue();
    // Looks for endstream where /Length says the data ends; the lexer skips white space first, so
    // /Length 100 with CR LF and the keyword at start+102 is accepted as 100.
    stream->Seek(start + length, 0);
    FCurrent = FLexer->NextToken();
    FNext = FLexer->NextToken();
    if (FCurrent->CommandEquals("endstream")) {
      Advance();
      dataLength = length;
    } else if (src) {
      // A /Length a little off, or short data with any /Length: the keyword
      // is near the start or near the end /Length gives; looking only there
      // keeps the cost small whatever /Length claims.
      dataLength = DataBeforeEndstream(*src, start, start, start + kEndstreamNearStart);
      if (dataLength < 0)
        dataLength = DataBeforeEndstream(*src, start, start + length - kLengthSlack, start + length + kLengthSlack);
    }
    // Example: /Length 10 with no keyword in either window gives 5010 bytes.
    if (dataLength < 0) dataLength = length + kLengthSlack;
  } else if (src) {
    // No usable /Length (missing, or an object lost with the damage): short
    // data still ends at the keyword near its start.
    dataLength = DataBeforeEndstream(*src, start, start, start + kEndstreamNearStart);
  }
  // The two advances drop the tokens still held so the caller goes on past them; without a source
  // to search, an unknown length ends here as an error.
  if (!base || dataLength < 0) {
    Advance();
    Advance();
    return std::make_unique<TvlPDError>();
  }
  std::unique_ptr<TvlStream> data = base->CreateSubStream(start, dataLength, true);
  // Decryption comes before decoding, so the filters see plain data.
  if (Ctx && FSecurity) data = FSecurity->DecryptStream(std::move(data), *Dict, *Ctx);
  if (!FDecoder) return std::make_unique<TvlPDStream>(std::move(data), std::move(Dict));
  auto result = FDecoder(std::move(Dict), std::move(data));
  // Dict and the data were handed to the decoder, so only an error object can be returned on
  // failure.
  if (!result) return std::make_unique<TvlPDError>();
  return result;
}
