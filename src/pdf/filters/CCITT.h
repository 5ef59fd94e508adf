// CCITTFaxDecode: Group 3 (one- and two-dimensional) and Group 4 fax data
// into packed 1-bit rows, most significant bit first, each row padded to a
// whole byte; 0 is black unless BlackIs1.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "pdf/filters/FilterStream.h"

struct TvlCCITTParams {
  int K = 0;  // < 0 Group 4, 0 Group 3 1-D, > 0 Group 3 mixed (tagged lines)
  bool EndOfLine = false;
  bool EncodedByteAlign = false;
  int Columns = 1728;
  int Rows = 0;  // 0: unknown
  bool EndOfBlock = true;
  bool BlackIs1 = false;
};

class TvlCCITTStream : public TvlFilterStream {
public:
  // Columns beyond this give no data: one line of changing elements per
  // column is kept, and no real fax is that wide.
  static constexpr int kMaxColumns = 1 << 20;

  TvlCCITTStream(TvlStream* Source, bool OwnsSource, const TvlCCITTParams& Params);
  TvlStreamKind GetKind() const override { return skCCITT; }
  const TvlCCITTParams& Params() const { return FParams; }

protected:
  size_t Decode(uint8_t* Out, size_t Capacity) override;
  void ResetDecoder() override;
  void ReleaseDecoder() override;

private:
  // Input bits, most significant first. Past the end of the input the
  // buffer reads as zeros and Available() tells how many real bits remain.
  void Fill();
  uint32_t Peek(int N) {
    if (FBitCount < N) Fill();
    return static_cast<uint32_t>(FBits >> (64 - N));
  }
  void Skip(int N) {
    FBits <<= N;
    FBitCount -= N;
  }
  int Available() {
    if (FBitCount < 32) Fill();
    return FBitCount;
  }
  int ReadBit() {
    if (Available() < 1) return -1;
    int b = static_cast<int>(FBits >> 63);
    Skip(1);
    return b;
  }

  // One run of the given colour (0 white, 1 black): make-up codes summed
  // with the terminating code; -1 at the end of the input.
  int ReadRun(int Color);
  // The next line into FCoding; false when the data has ended.
  bool DecodeLine();
  bool DecodeLine2D();
  bool DecodeLine1D();
  // Adds a changing element, kept within [last, Columns].
  void AddChange(int Pos);
  // Skips fill bits before an EOL and consumes it; true when one was read.
  bool SkipToEOL();
  // After a damaged line: drops bits until an EOL; false at the end.
  bool ResyncToEOL();
  // Everything between lines: alignment, EOLs, end of block, the tag bit.
  bool EndLine();
  void EmitRow();

  TvlCCITTParams FParams;
  bool FDone = false;
  bool FNext2D = false;
  bool FLineError = false;
  int FRow = 0;
  uint64_t FBits = 0;
  int FBitCount = 0;
  bool FInputEnded = false;
  // Changing elements: the reference line (closed with Columns entries) and
  // the line being decoded.
  std::vector<int> FRef;
  std::vector<int> FCoding;
  int FCodingCount = 0;
  // The packed row waiting to be copied out, and how much of it is copied.
  std::vector<uint8_t> FRowBytes;
  size_t FRowPos = 0;
};
