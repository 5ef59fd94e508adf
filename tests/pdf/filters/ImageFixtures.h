// Image decoder fixtures made by the usual command-line tools at test time
// (ImageMagick, libtiff's tools, cjpeg, img2pdf, opj_compress) and read back
// here: PNM files, TIFF strips, the image streams of a PDF.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TvlStream;

namespace vltest {

// The bytes of S read with ReadBuffer in blocks of several sizes and read
// byte by byte (peeking before each); a marker in place of the bytes when
// the ways disagree. Every decoder must give the same bytes to every read.
std::string ReadEveryWay(TvlStream& S);
// Data decoded by the filters that the stream dictionary DictText names,
// read every way; "<null>" when the dictionary builds no stream.
std::string DecodeWith(const std::string& DictText, const std::string& Data);

// True when the program can be found on PATH.
bool HaveTool(const std::string& Name);
// Runs the command; true when it exits with status 0.
bool Run(const std::vector<std::string>& Argv);

struct Pnm {
  int Width = 0, Height = 0, Channels = 0;  // 0 channels: 1-bit (P4)
  std::string Data;                         // rows as stored in the file
};
// P4, P5 or P6 files (maxval 255).
std::optional<Pnm> ReadPnm(const std::string& Path);

// The concatenated strips of the first image of a TIFF file.
std::string TiffStripData(const std::string& Path);

struct PdfImage {
  std::string Dict;     // the stream dictionary, as PDF text
  int Object = 0;
  std::string Decoded;  // the stream data after our decoding chain
};
// Every image XObject of the file, in object-number order.
std::vector<PdfImage> PdfImages(const std::string& Path);

// One row of `pdfimages -list` (the image number, its type, encoding,
// component count and object); empty when the program cannot run.
struct ListedImage {
  int Page = 0, Num = 0, Object = 0, Comps = 0;
  std::string Type, Enc;
};
std::vector<ListedImage> ListPdfImages(const std::string& Pdf, const std::string& Password = {});

// Peak signal-to-noise ratio of two equally long byte strings (dB; 99 when
// they are equal).
double Psnr(const std::string& A, const std::string& B);

// A deterministic test picture of Width x Height: shapes and noise-free
// gradients, written by ImageMagick to Path (any format it knows by the
// extension). Bilevel when Bilevel.
bool DrawPicture(const std::string& Path, int Width, int Height, bool Bilevel);

}  // namespace vltest
