/*
 * Decodes a whole JPEG 2000 image at once when the stream is reset. All source bytes are gathered
 * into memory and given to OpenJPEG through three callbacks that share one read position. The
 * decoded components are then converted into a packed 8-bit RGB buffer, with an optional alpha
 * plane beside it. Decode hands that buffer out in order, tracking FPos, until it runs out.
 * ReleaseDecoder empties everything, so any early return in ResetDecoder leaves a 0 x 0 image.
 */
#include "pdf/filters/JPX.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The bytes OpenJPEG reads, with the position that ReadFn, SkipFn and SeekFn all move.
struct Input {
  const uint8_t* Data;
  size_t Size;
  size_t Pos = 0;
};

// Copies up to N bytes from the current position. OpenJPEG treats (OPJ_SIZE_T)-1 as end of data,
// so that value is returned once nothing remains, rather than 0.
OPJ_SIZE_T ReadFn(void* Buffer, OPJ_SIZE_T N, void* User) {
  auto* in = static_cast<Input*>(User);
  size_t n = std::min<size_t>(N, in->Size - in->Pos);
  if (n == 0) return static_cast<OPJ_SIZE_T>(-1);
  std::memcpy(Buffer, in->Data + in->Pos, n);
  in->Pos += n;
  return n;
}

// Both directions clamp at the buffer's ends and report the distance actually moved. Skipping -10
// at position 4 moves back 4 and returns -4.
OPJ_OFF_T SkipFn(OPJ_OFF_T N, void* User) {
  auto* in = static_cast<Input*>(User);
  if (N < 0) {
    size_t back = std::min<size_t>(static_cast<size_t>(-N), in->Pos);
    in->Pos -= back;
    return -static_cast<OPJ_OFF_T>(back);
  }
  size_t n = std::min<size_t>(static_cast<size_t>(N), in->Size - in->Pos);
  in->Pos += n;
  return static_cast<OPJ_OFF_T>(n);
}

// A target equal to Size is accepted and places the position at the end; negative targets and
// targets beyond the end fail.
OPJ_BOOL SeekFn(OPJ_OFF_T N, void* User) {
  auto* in = static_cast<Input*>(User);
  if (N < 0 || static_cast<size_t>(N) > in->Size) return OPJ_FALSE;
  in->Pos = static_cast<size_t>(N);
  return OPJ_TRUE;
}

// Discards OpenJPEG's info, warning and error messages; failures are seen only through return
// values.
void Quiet(const char*, void*) {}

struct CodecDeleter {
  void operator()(opj_codec_t* C) const { opj_destroy_codec(C); }
};
struct StreamDeleter {
  void operator()(opj_stream_t* S) const { opj_stream_destroy(S); }
};
struct ImageDeleter {
  void operator()(opj_image_t* I) const { opj_image_destroy(I); }
};

inline uint8_t Clamp(int V) { return static_cast<uint8_t>(V < 0 ? 0 : V > 255 ? 255 : V); }

// A component's sample at image pixel (X, Y) as 8 bits.
struct Channel {
  const opj_image_comp_t* C = nullptr;
  int Shift = 0, Offset = 0;
  // Shift brings any precision to 8 bits: 12-bit data gives Shift 4, so 4095 >> 4 = 255, and 4-bit
  // data gives -4 and is shifted up. Signed samples are first raised by half their range, so
  // -2048..2047 at 12 bits becomes 0..4095.
  explicit Channel(const opj_image_comp_t* Comp) : C(Comp) {
    int prec = static_cast<int>(C->prec);
    Shift = prec - 8;
    Offset = C->sgnd ? 1 << (prec - 1) : 0;
  }
  int At(int X, int Y) const {
    int dx = static_cast<int>(C->dx ? C->dx : 1), dy = static_cast<int>(C->dy ? C->dy : 1);
    // Pixel coordinates are divided by the component's subsampling, so with dx 2 pixels 6 and 7
    // both read sample 3. The min repeats the last sample when the image grid is wider or taller
    // than the component.
    int x = std::min(X / dx, static_cast<int>(C->w) - 1), y = std::min(Y / dy, static_cast<int>(C->h) - 1);
    if (x < 0 || y < 0) return 0;
    int v = C->data[static_cast<size_t>(y) * C->w + x] + Offset;
    v = Shift >= 0 ? v >> Shift : v << -Shift;
    return v < 0 ? 0 : v > 255 ? 255 : v;
  }
};

}  // namespace

TvlJPXStream::~TvlJPXStream() = default;

void TvlJPXStream::ReleaseDecoder() {
  FRGB = {};
  FAlpha = {};
  FWidth = FHeight = FComponents = 0;
  FPos = 0;
}

void TvlJPXStream::ResetDecoder() {
  ReleaseDecoder();
  std::string data;
  char buf[16384];
  size_t got;
  while ((got = FSource->ReadBuffer(buf, sizeof buf)) > 0) data.append(buf, got);
  // Under 12 bytes nothing is decoded, and ReleaseDecoder has already left the image at 0 x 0.
  if (data.size() < 12) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  // 0xFF 0x4F is the start-of-codestream marker of a bare J2K codestream; any other start is
  // treated as a JP2 file.
  bool codestream = bytes[0] == 0xFF && bytes[1] == 0x4F;
  std::unique_ptr<opj_codec_t, CodecDeleter> codec(
      opj_create_decompress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
  if (!codec) return;
  opj_set_info_handler(codec.get(), Quiet, nullptr);
  opj_set_warning_handler(codec.get(), Quiet, nullptr);
  opj_set_error_handler(codec.get(), Quiet, nullptr);
  opj_dparameters_t params;
  opj_set_default_decoder_parameters(&params);
  if (!opj_setup_decoder(codec.get(), &params)) return;
  opj_decoder_set_strict_mode(codec.get(), OPJ_FALSE);

  // input is declared before stream, so the stream is destroyed first. It holds only a pointer to
  // input and is given no function to free it.
  Input input{bytes, data.size()};
  std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(1 << 16, OPJ_TRUE));
  if (!stream) return;
  opj_stream_set_user_data(stream.get(), &input, nullptr);
  opj_stream_set_user_data_length(stream.get(), data.size());
  opj_stream_set_read_function(stream.get(), ReadFn);
  opj_stream_set_skip_function(stream.get(), SkipFn);
  opj_stream_set_seek_function(stream.get(), SeekFn);

  opj_image_t* raw = nullptr;
  if (!opj_read_header(stream.get(), codec.get(), &raw)) {
    if (raw) opj_image_destroy(raw);
    return;
  }
  std::unique_ptr<opj_image_t, ImageDeleter> image(raw);
  if (image->numcomps < 1 || image->x1 <= image->x0 || image->y1 <= image->y0) return;
  size_t w = image->x1 - image->x0, h = image->y1 - image->y0;
  // rows caps the decoded samples at kMaxSamples. For w 10000 and 3 components, 50331648 / 30000
  // gives 1677 rows, and only that top area is requested from the decoder.
  size_t rows = std::min(h, kMaxSamples / (w * image->numcomps));
  if (rows == 0) return;
  if (rows < h &&
      !opj_set_decode_area(codec.get(), image.get(), static_cast<OPJ_INT32>(image->x0),
                           static_cast<OPJ_INT32>(image->y0), static_cast<OPJ_INT32>(image->x1),
                           static_cast<OPJ_INT32>(image->y0 + rows)))
    return;
  // A cut or damaged codestream still leaves what was decoded in the
  // components; a failure here is not the end.
  bool decoded = opj_decode(codec.get(), stream.get(), image.get());
  if (decoded) opj_end_decompress(codec.get(), stream.get());

  std::vector<Channel> color;
  const opj_image_comp_t* alpha = nullptr;
  for (OPJ_UINT32 i = 0; i < image->numcomps; ++i) {
    const opj_image_comp_t& c = image->comps[i];
    // A precision of 1 to 31 keeps Channel's shifts defined; a component with no data ends
    // decoding with no image.
    if (!c.data || c.w == 0 || c.h == 0 || c.prec < 1 || c.prec > 31) return;
    // The first component flagged as alpha becomes the alpha plane. Every other component,
    // including any further alpha ones, fills the colour list up to four.
    if (c.alpha && !alpha)
      alpha = &c;
    else if (color.size() < 4)
      color.emplace_back(&c);
  }
  if (color.empty()) return;
  // With two colour components only the first is kept, so the image is delivered as gray.
  if (color.size() == 2) color.pop_back();
  FComponents = static_cast<int>(color.size());
  // The decoded area: the first component's grid at full resolution.
  FWidth = static_cast<int>(w);
  // The height is also limited to the first component's height times its subsampling, e.g. h 500
  // with dy 2 allows 1000 rows.
  FHeight = static_cast<int>(std::min<size_t>(rows, static_cast<size_t>(color[0].C->h) *
                                                         (color[0].C->dy ? color[0].C->dy : 1)));
  FRGB.resize(static_cast<size_t>(FWidth) * FHeight * 3);
  const bool ycc = image->color_space == OPJ_CLRSPC_SYCC || image->color_space == OPJ_CLRSPC_EYCC;
  uint8_t* out = FRGB.data();
  for (int y = 0; y < FHeight; ++y)
    for (int x = 0; x < FWidth; ++x, out += 3) {
      if (FComponents == 1) {
        out[0] = out[1] = out[2] = static_cast<uint8_t>(color[0].At(x, y));
      } else if (FComponents == 3 && ycc) {
        // The YCbCr to RGB factors are 16.16 fixed point: 91881 / 65536 is about 1.402. For
        // example, with Y 100 and Cr 178, cr is 50, (91881 * 50 + 32768) >> 16 gives 70, and R is
        // 170.
        int Y = color[0].At(x, y), cb = color[1].At(x, y) - 128, cr = color[2].At(x, y) - 128;
        out[0] = Clamp(Y + ((91881 * cr + 32768) >> 16));
        out[1] = Clamp(Y - ((22553 * cb + 46802 * cr - 32768) >> 16));
        out[2] = Clamp(Y + ((116130 * cb + 32768) >> 16));
      } else if (FComponents == 3) {
        for (int k = 0; k < 3; ++k) out[k] = static_cast<uint8_t>(color[static_cast<size_t>(k)].At(x, y));
      } else {
        // Four components are read as CMYK, and each channel becomes (255 - C) * (255 - K) / 255;
        // for example, C 0 and K 128 give 127.
        int k = color[3].At(x, y);
        for (int i = 0; i < 3; ++i)
          out[i] = static_cast<uint8_t>((255 - color[static_cast<size_t>(i)].At(x, y)) * (255 - k) / 255);
      }
    }
  if (alpha) {
    Channel a(alpha);
    FAlpha.resize(static_cast<size_t>(FWidth) * FHeight);
    for (int y = 0; y < FHeight; ++y)
      for (int x = 0; x < FWidth; ++x) FAlpha[static_cast<size_t>(y) * FWidth + x] = static_cast<uint8_t>(a.At(x, y));
  }
}

size_t TvlJPXStream::Decode(uint8_t* Out, size_t Capacity) {
  // Hands out at most Capacity bytes from FPos and returns 0 once all of FRGB has been delivered.
  size_t n = std::min(Capacity, FRGB.size() - FPos);
  if (n == 0) return 0;
  std::memcpy(Out, FRGB.data() + FPos, n);
  FPos += n;
  return n;
}
