/*
 * Decodes and encodes the ASCIIHex filter: Decode reads digit pairs from FSource into the caller's
 * buffer until '>' or the input ends, and Encode turns raw bytes into hex text ending in '>',
 * which is written to FSource or to another stream.
 */
#include "pdf/filters/ASCIIHex.h"

#include <algorithm>

#include "pdf/core/PDModelException.h"
#include "pdf/core/PDSyntax.h"

namespace {

// A byte that is not a digit counts as 0.
int Nibble(int c) { return std::max(vl::HexDigitValue(c), 0); }

}  // namespace

size_t TvlASCIIHexStream::Decode(uint8_t* Out, size_t Capacity) {
  size_t done = 0;
  // Each pass makes one byte; whitespace before either digit is skipped, so "4 1" decodes like
  // "41".
  while (!FDone && done < Capacity) {
    int c1;
    do c1 = FSource->ReadByte();
    while (vl::IsPDWhite(c1));
    if (c1 == '>') {
      FDone = true;
      break;
    }
    if (c1 < 0) FDone = true;  // still yields the final 0 byte below
    int c2 = -1;
    if (!FDone) {
      do c2 = FSource->ReadByte();
      while (vl::IsPDWhite(c2));
    }
    if (c2 == '>') FDone = true;  // odd digit count: the last digit pads with 0
    if (c2 < 0 && !FDone) FDone = true;
    // For "A>" this gives 0xA0 and sets FDone, so later calls return 0.
    uint8_t hi = static_cast<uint8_t>(c1 < 0 ? 0 : Nibble(c1));
    uint8_t lo = static_cast<uint8_t>(c2 < 0 || c2 == '>' ? 0 : Nibble(c2));
    if (c2 < 0 && c1 >= 0 && c1 != '>') hi = 0;  // end of input makes the byte 0
    Out[done++] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return done;
}

AnsiString TvlASCIIHexStream::Encode(std::string_view Data) {
  static const char kHex[] = "0123456789ABCDEF";
  AnsiString out;
  // Two digits per byte, one break per 64 bytes and the '>'; 128 bytes reserve 259.
  out.reserve(Data.size() * 2 + Data.size() / 64 + 1);
  for (size_t i = 0; i < Data.size(); ++i) {
    auto b = static_cast<unsigned char>(Data[i]);
    out += kHex[b >> 4];
    out += kHex[b & 15];
    if ((i + 1) % 64 == 0) out += '\r';
  }
  out += '>';
  return out;
}

size_t TvlASCIIHexStream::WriteString(std::string_view S) {
  if (!FSource) throw ExInvalidStream();
  return FSource->WriteString(Encode(S));
}

size_t TvlASCIIHexStream::EncodeTo(TvlStream& Dest, size_t Count) {
  if (!FSource) throw ExInvalidStream();
  AnsiString data;
  FSource->ReadString(data, Count);
  // Returns what Dest reports, i.e. the encoded length, not Count.
  return Dest.WriteString(Encode(data));
}
