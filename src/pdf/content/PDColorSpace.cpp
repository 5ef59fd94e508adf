/*
 * Converts colours held as 16.16 fixed-point component arrays into gray, RGB and CMYK for each
 * colour-space family. It also gives each family its starting colour, its default image decode
 * ranges and a deep copy. Device spaces use fixed formulas: RGB to CMYK by complement plus black
 * extraction, CMYK to RGB by interpolating between 16 cube corners, and Lab through XYZ. Compound
 * spaces first turn the colour into one of their inner space and then call that space's converter:
 * Indexed through its lookup bytes, Separation and DeviceN through the tint transform, ICCBased by
 * passing the colour straight to its alternate. When the inner space or transform is missing, the
 * result is a fixed colour, in most cases black.
 */
#include "pdf/content/PDColorSpace.h"

#include <cmath>

#include "pdf/content/PDFunction.h"

// Scales by 65536 and truncates toward zero: 0.5 gives 32768 and -0.3 gives -19660.
int32_t FixedFromDouble(double X) { return vl::TruncToInt32(X * 65536.0); }

namespace {

// Turns a 0..1 double into 16.16 and pins it to 0..65536, so 1.2 becomes 78643 and then 65536.
int32_t Clamp01(double X) { return ClampFixed(FixedFromDouble(X)); }

// Complements each channel and moves the shared part into K. RGB (16384, 32768, 32768) has
// complements 49152, 32768 and 32768, so K is 32768 and the result is (16384, 0, 0, 32768). The
// subtraction is done in 64 bits so out-of-range inputs cannot overflow before the clamp.
void RGBToCMYK(const int32_t* RGB, int32_t* CMYK) {
  const int32_t c = ClampFixed(int64_t(kFixedOne) - RGB[0]);
  const int32_t m = ClampFixed(int64_t(kFixedOne) - RGB[1]);
  const int32_t y = ClampFixed(int64_t(kFixedOne) - RGB[2]);
  const int32_t k = std::min(c, std::min(m, y));
  CMYK[0] = c - k;
  CMYK[1] = m - k;
  CMYK[2] = y - k;
  CMYK[3] = k;
}

// The weights sum to 1. The inputs are not clamped first, so the clamp after the rounded sum is
// what bounds the result to 0..65536.
int32_t GrayOf299(const int32_t* RGB) {
  return ClampFixed(vl::RoundToInt32(0.299 * RGB[0] + 0.587 * RGB[1] + 0.114 * RGB[2] + 0.5));
}

// RGB of the 16 corners of the CMYK cube, indexed by C*8 + M*4 + Y*2 + K.
constexpr double kCMYKCorners[16][3] = {
    {1, 1, 1},           {0.1373, 0.1216, 0.1255}, {1, 0.949, 0},       {0.1098, 0.102, 0},
    {0.9255, 0, 0.549},  {0.1412, 0, 0},           {0.9294, 0.1098, 0.1412}, {0.1333, 0, 0},
    {0, 0.6784, 0.9373}, {0, 0.0588, 0.1412},      {0, 0.651, 0.3137},  {0, 0.0745, 0},
    {0.1804, 0.1922, 0.5725}, {0, 0, 0.0078},      {0.2118, 0.2119, 0.2235}, {0, 0, 0},
};

void Fill(TvlPDColor& Color, int32_t V) { Color.fill(V); }

}  // namespace

// ---- base

TvlPDColorSpace::~TvlPDColorSpace() = default;

// All components start at 0, which is black for gray and RGB spaces; families with another
// starting colour override this.
void TvlPDColorSpace::InitialColor(TvlPDColor& Color) const { Fill(Color, 0); }

// Writes 0 and 1 for ComponentCount entries, with the count capped to 0..32, so Low and Span must
// hold that many; MaxPixel is ignored here.
void TvlPDColorSpace::DefaultDecodeRanges(double* Low, double* Span, double) const {
  const int n = std::clamp(ComponentCount(), 0, kMaxColorComponents);
  for (int i = 0; i < n; ++i) {
    Low[i] = 0;
    Span[i] = 1.0;
  }
}

// ---- DeviceGray, CalGray

void TvlPDDeviceGrayColorSpace::ToGray(const TvlPDColor& C, int32_t& Gray) const {
  Gray = ClampFixed(C[0]);
}
void TvlPDDeviceGrayColorSpace::ToRGB(const TvlPDColor& C, int32_t* RGB) const {
  RGB[0] = RGB[1] = RGB[2] = ClampFixed(C[0]);
}
void TvlPDDeviceGrayColorSpace::ToCMYK(const TvlPDColor& C, int32_t* CMYK) const {
  CMYK[0] = CMYK[1] = CMYK[2] = 0;
  // K is the complement of the gray level: gray 16384 (0.25) gives K = 49152.
  CMYK[3] = ClampFixed(int64_t(kFixedOne) - C[0]);
}
std::unique_ptr<TvlPDColorSpace> TvlPDDeviceGrayColorSpace::Copy() const {
  return std::make_unique<TvlPDDeviceGrayColorSpace>(*this);
}
// The implicit copy constructor carries WhitePoint, BlackPoint and Gamma along. None of them takes
// part in any conversion in this file, which all come from DeviceGray.
std::unique_ptr<TvlPDColorSpace> TvlPDCalGrayColorSpace::Copy() const {
  return std::make_unique<TvlPDCalGrayColorSpace>(*this);
}

// ---- DeviceRGB, CalRGB

void TvlPDDeviceRGBColorSpace::ToGray(const TvlPDColor& C, int32_t& Gray) const {
  // Uses 0.3/0.59/0.11 weights, while the CalRGB and Lab paths use GrayOf299's 0.299/0.587/0.114.
  Gray = ClampFixed(vl::RoundToInt32(0.3 * C[0] + 0.59 * C[1] + 0.11 * C[2] + 0.5));
}
void TvlPDDeviceRGBColorSpace::ToRGB(const TvlPDColor& C, int32_t* RGB) const {
  for (int i = 0; i < 3; ++i) RGB[i] = ClampFixed(C[i]);
}
void TvlPDDeviceRGBColorSpace::ToCMYK(const TvlPDColor& C, int32_t* CMYK) const {
  RGBToCMYK(C.data(), CMYK);
}
std::unique_ptr<TvlPDColorSpace> TvlPDDeviceRGBColorSpace::Copy() const {
  return std::make_unique<TvlPDDeviceRGBColorSpace>(*this);
}
// CalRGB keeps DeviceRGB's RGB and CMYK conversions and swaps only the gray weights; WhitePoint,
// Gamma and Matrix do not enter any conversion here.
void TvlPDCalRGBColorSpace::ToGray(const TvlPDColor& C, int32_t& Gray) const {
  Gray = GrayOf299(C.data());
}
std::unique_ptr<TvlPDColorSpace> TvlPDCalRGBColorSpace::Copy() const {
  return std::make_unique<TvlPDCalRGBColorSpace>(*this);
}

// ---- DeviceCMYK

void TvlPDDeviceCMYKColorSpace::InitialColor(TvlPDColor& Color) const {
  // Starts at full black: K = 1 and C, M, Y at 0.
  Fill(Color, 0);
  Color[3] = kFixedOne;
}
void TvlPDDeviceCMYKColorSpace::ToGray(const TvlPDColor& C, int32_t& Gray) const {
  // Gray is 1 - K - 0.3C - 0.59M - 0.11Y, worked in 16.16 units and rounded.
  Gray = vl::RoundToInt32(65536.0 - C[3] - 0.3 * C[0] - 0.59 * C[1] - 0.11 * C[2] + 0.5);
}
void TvlPDDeviceCMYKColorSpace::ToRGB(const TvlPDColor& C, int32_t* RGB) const {
  double v[4];
  for (int i = 0; i < 4; ++i) v[i] = FixedToDouble(C[i]);
  double r = 0, g = 0, b = 0;
  // Multilinear interpolation over the 16 corners. Each corner's weight is a product over the four
  // components: it takes v where the corner's bit for that component is set and 1 - v where it is
  // not. C is on bit 3 down to K on bit 0, which matches the table's index order. For CMYK (1, 0,
  // 0, 0) only corner 8 gets weight 1, so the result is that row exactly. For in-range inputs the
  // weights sum to 1.
  for (int corner = 0; corner < 16; ++corner) {
    double w = 1;
    for (int i = 0; i < 4; ++i) w *= (corner >> (3 - i)) & 1 ? v[i] : 1 - v[i];
    r += w * kCMYKCorners[corner][0];
    g += w * kCMYKCorners[corner][1];
    b += w * kCMYKCorners[corner][2];
  }
  // Components outside 0..1 can push the sums out of range, so each channel is clamped as it goes
  // back to 16.16.
  RGB[0] = Clamp01(r);
  RGB[1] = Clamp01(g);
  RGB[2] = Clamp01(b);
}
void TvlPDDeviceCMYKColorSpace::ToCMYK(const TvlPDColor& C, int32_t* CMYK) const {
  for (int i = 0; i < 4; ++i) CMYK[i] = ClampFixed(C[i]);
}
std::unique_ptr<TvlPDColorSpace> TvlPDDeviceCMYKColorSpace::Copy() const {
  return std::make_unique<TvlPDDeviceCMYKColorSpace>(*this);
}

// ---- Lab

namespace {
// Rows give linear R, G, B from X, Y, Z; both ComputeFactors and ToRGB multiply by this matrix.
constexpr double kXYZToRGB[3][3] = {{3.240449, -1.537136, -0.498531},
                                    {-0.969265, 1.876011, 0.041556},
                                    {0.055643, -0.204026, 1.057229}};
}

// Each factor is the reciprocal of what the white point itself maps to on that channel, so the
// white point comes out as RGB (1, 1, 1) in ToRGB. A channel that maps to 0 keeps factor 1 instead
// of dividing by zero. It must be rerun after WhitePoint changes, because the constructor runs it
// with the default white point.
void TvlPDLabColorSpace::ComputeFactors() {
  double k[3];
  for (int i = 0; i < 3; ++i) {
    const double s = kXYZToRGB[i][0] * WhitePoint[0] + kXYZToRGB[i][1] * WhitePoint[1] +
                     kXYZToRGB[i][2] * WhitePoint[2];
    k[i] = s != 0 ? 1 / s : 1;
  }
  kR = k[0];
  kG = k[1];
  kB = k[2];
}

void TvlPDLabColorSpace::InitialColor(TvlPDColor& Color) const {
  Fill(Color, 0);
  // pick returns the value nearest 0 inside lo..hi. Range [10, 50] gives 10, [-50, -10] gives -10
  // and [-100, 100] gives 0. L stays at 0.
  auto pick = [](double lo, double hi) { return lo > 0 ? lo : (hi < 0 ? hi : 0.0); };
  Color[1] = FixedFromDouble(pick(Range[0], Range[1]));
  Color[2] = FixedFromDouble(pick(Range[2], Range[3]));
}

// L always decodes over 0..100 and a, b over Range, whatever MaxPixel is; the default Range gives
// Low -100 and Span 200.
void TvlPDLabColorSpace::DefaultDecodeRanges(double* Low, double* Span, double) const {
  Low[0] = 0;
  Span[0] = 100;
  Low[1] = Range[0];
  Span[1] = Range[1] - Range[0];
  Low[2] = Range[2];
  Span[2] = Range[3] - Range[2];
}

void TvlPDLabColorSpace::ToRGB(const TvlPDColor& C, int32_t* RGB) const {
  const double L = FixedToDouble(C[0]), A = FixedToDouble(C[1]), B = FixedToDouble(C[2]);
  // Inverts the CIE Lab transform, with f cubing at or above 6/29 and using the linear segment
  // below. L = 100 with a = b = 0 gives t = 1 for all three, XYZ equal to the white point, and
  // after the factors RGB (1, 1, 1). L = 0 gives t1 = 16/116, which f maps to 0, so the colour is
  // black.
  const double t1 = (L + 16) / 116, t2 = t1 + A / 500, t3 = t1 - B / 200;
  auto f = [](double t) { return t >= 6.0 / 29 ? t * t * t : (108.0 / 841) * (t - 4.0 / 29); };
  const double xyz[3] = {f(t2) * WhitePoint[0], f(t1) * WhitePoint[1], f(t3) * WhitePoint[2]};
  const double k[3] = {kR, kG, kB};
  for (int i = 0; i < 3; ++i) {
    const double ch = kXYZToRGB[i][0] * xyz[0] + kXYZToRGB[i][1] * xyz[1] + kXYZToRGB[i][2] * xyz[2];
    // Each channel is clamped to 0..1 before the square root, which lifts mid values: 0.25 becomes
    // 0.5, i.e. 32768.
    RGB[i] = FixedFromDouble(std::sqrt(std::clamp(ch * k[i], 0.0, 1.0)));
  }
}
// Goes through RGB, so Lab gray uses the same weights as CalRGB.
void TvlPDLabColorSpace::ToGray(const TvlPDColor& C, int32_t& Gray) const {
  int32_t rgb[3];
  ToRGB(C, rgb);
  Gray = GrayOf299(rgb);
}
void TvlPDLabColorSpace::ToCMYK(const TvlPDColor& C, int32_t* CMYK) const {
  int32_t rgb[3];
  ToRGB(C, rgb);
  RGBToCMYK(rgb, CMYK);
}
std::unique_ptr<TvlPDColorSpace> TvlPDLabColorSpace::Copy() const {
  return std::make_unique<TvlPDLabColorSpace>(*this);
}

// ---- ICCBased: everything through the alternate; without one, black.

void TvlPDICCBasedColorSpace::InitialColor(TvlPDColor& Color) const {
  Fill(Color, 0);
  // Each of the first N components starts at the value nearest 0 inside RangeLow..RangeHigh, as
  // Lab's pick does; with the default 0..1 ranges that is 0.
  for (int i = 0; i < std::min(N, kMaxColorComponents); ++i)
    Color[i] = FixedFromDouble(RangeLow[i] > 0 ? RangeLow[i] : (RangeHigh[i] < 0 ? RangeHigh[i] : 0));
}
// Decode ranges come from the alternate, so RangeLow and RangeHigh only affect the initial colour.
// Without an alternate, the base 0..1 per component applies.
void TvlPDICCBasedColorSpace::DefaultDecodeRanges(double* Low, double* Span, double M) const {
  if (Alternate) {
    Alternate->DefaultDecodeRanges(Low, Span, M);
  } else {
    TvlPDColorSpace::DefaultDecodeRanges(Low, Span, M);
  }
}
void TvlPDICCBasedColorSpace::ToGray(const TvlPDColor& C, int32_t& Gray) const {
  if (Alternate) Alternate->ToGray(C, Gray); else Gray = 0;
}
void TvlPDICCBasedColorSpace::ToRGB(const TvlPDColor& C, int32_t* RGB) const {
  if (Alternate) Alternate->ToRGB(C, RGB); else RGB[0] = RGB[1] = RGB[2] = 0;
}
void TvlPDICCBasedColorSpace::ToCMYK(const TvlPDColor& C, int32_t* CMYK) const {
  if (Alternate) {
    Alternate->ToCMYK(C, CMYK);
  } else {
    CMYK[0] = CMYK[1] = CMYK[2] = 0;
    CMYK[3] = kFixedOne;
  }
}
std::unique_ptr<TvlPDColorSpace> TvlPDICCBasedColorSpace::Copy() const {
  // Built field by field because the alternate is owned through unique_ptr and is deep-copied with
  // its own Copy; the Indexed, Separation, DeviceN and Pattern copies below follow the same
  // pattern.
  auto s = std::make_unique<TvlPDICCBasedColorSpace>();
  s->Name = Name;
  s->N = N;
  if (Alternate) s->Alternate = Alternate->Copy();
  std::copy(std::begin(RangeLow), std::end(RangeLow), s->RangeLow);
  std::copy(std::begin(RangeHigh), std::end(RangeHigh), s->RangeHigh);
  return s;
}

// ---- Indexed

void TvlPDIndexedColorSpace::DefaultDecodeRanges(double* Low, double* Span, double MaxPixel) const {
  // Span equals MaxPixel, so a mapping of the form Low + sample / MaxPixel * Span returns the raw
  // sample as the palette index; 200 out of 255 stays 200.
  Low[0] = 0;
  Span[0] = MaxPixel;
}

// Returns false only when there is no base, with BaseColor zeroed; the callers then fall back to
// black. The index is C[0] rounded to the nearest integer and clamped to 0..HiVal, so 2.6 gives 3.
// The n bytes at index * n in Lookup are then scaled through the base's default decode ranges, and
// bytes past the end of Lookup read as 0. With an RGB base, index 2 reads bytes 6, 7 and 8, and a
// byte of 255 gives low + span = 1.0, i.e. 65536. With a Lab base, the L byte spreads over 0..100.
bool TvlPDIndexedColorSpace::ToBase(const TvlPDColor& C, TvlPDColor& BaseColor) const {
  BaseColor.fill(0);
  if (!Base) return false;
  const int n = std::clamp(Base->ComponentCount(), 0, kMaxColorComponents);
  const int k = static_cast<int>(std::clamp(std::nearbyint(FixedToDouble(C[0])), 0.0, double(HiVal)));
  double low[kMaxColorComponents], span[kMaxColorComponents];
  Base->DefaultDecodeRanges(low, span, HiVal);
  for (int i = 0; i < n; ++i) {
    const size_t at = size_t(k) * n + i;
    // The cast through unsigned char makes bytes above 127 read as 128..255, not as negative
    // values.
    const double byte = at < Lookup.size() ? static_cast<unsigned char>(Lookup[at]) : 0;
    BaseColor[i] = FixedFromDouble(low[i] + (byte / 255) * span[i]);
  }
  return true;
}
void TvlPDIndexedColorSpace::ToGray(const TvlPDColor& C, int32_t& Gray) const {
  TvlPDColor b;
  if (ToBase(C, b)) Base->ToGray(b, Gray); else Gray = 0;
}
void TvlPDIndexedColorSpace::ToRGB(const TvlPDColor& C, int32_t* RGB) const {
  TvlPDColor b;
  if (ToBase(C, b)) Base->ToRGB(b, RGB); else RGB[0] = RGB[1] = RGB[2] = 0;
}
void TvlPDIndexedColorSpace::ToCMYK(const TvlPDColor& C, int32_t* CMYK) const {
  TvlPDColor b;
  if (ToBase(C, b)) {
    Base->ToCMYK(b, CMYK);
  } else {
    CMYK[0] = CMYK[1] = CMYK[2] = 0;
    CMYK[3] = kFixedOne;
  }
}
std::unique_ptr<TvlPDColorSpace> TvlPDIndexedColorSpace::Copy() const {
  auto s = std::make_unique<TvlPDIndexedColorSpace>();
  s->Name = Name;
  if (Base) s->Base = Base->Copy();
  s->HiVal = HiVal;
  s->Lookup = Lookup;
  return s;
}

// ---- Separation

TvlPDSeparationColorSpace::TvlPDSeparationColorSpace() = default;
TvlPDSeparationColorSpace::~TvlPDSeparationColorSpace() = default;

void TvlPDSeparationColorSpace::InitialColor(TvlPDColor& Color) const {
  // Covers a process colorant (Black, Cyan, Magenta or Yellow) with a DeviceCMYK alternate and no
  // tint transform. That case copies the alternate's initial colour, which leaves component 0 at
  // 0. Every other case starts at tint 1.0.
  if (!TintTransform && Alternate && Alternate->Family() == cfDeviceCMYK &&
      (ColorantName == "Black" || ColorantName == "Cyan" || ColorantName == "Magenta" ||
       ColorantName == "Yellow")) {
    Alternate->InitialColor(Color);
    return;
  }
  Fill(Color, 0);
  Color[0] = kFixedOne;
}

// Callers check Alternate before calling, which matters because its component count bounds the
// outputs. Without a transform, Alt stays all zero. The single tint goes in as in[0], and the
// first n outputs become 16.16 without clamping, leaving range handling to the alternate's
// converter.
void TvlPDSeparationColorSpace::ToAlternate(const TvlPDColor& C, TvlPDColor& Alt) const {
  Alt.fill(0);
  if (!TintTransform) return;
  double in[kMaxFunctionArity] = {}, out[kMaxFunctionArity] = {};
  in[0] = FixedToDouble(C[0]);
  TintTransform->Evaluate(in, out);
  const int n = std::clamp(Alternate->ComponentCount(), 0, kMaxColorComponents);
  for (int i = 0; i < n; ++i) Alt[i] = FixedFromDouble(out[i]);
}

void TvlPDSeparationColorSpace::ToRGB(const TvlPDColor& C, int32_t* RGB) const {
  if (!Alternate) {
    RGB[0] = RGB[1] = RGB[2] = 0;
    return;
  }
  TvlPDColor alt;
  // Only ToRGB has a fallback when there is no transform. It starts from the alternate's initial
  // colour and, for the Black colorant, puts the tint into component 3. A tint of 0.5 on a
  // DeviceCMYK alternate thus becomes (0, 0, 0, 0.5). ToGray and ToCMYK instead pass along the
  // all-zero colour from ToAlternate.
  if (TintTransform) {
    ToAlternate(C, alt);
  } else {
    Alternate->InitialColor(alt);
    if (ColorantName == "Black") alt[3] = C[0];
  }
  Alternate->ToRGB(alt, RGB);
}
void TvlPDSeparationColorSpace::ToGray(const TvlPDColor& C, int32_t& Gray) const {
  Gray = 0;
  if (!Alternate) return;
  TvlPDColor alt;
  ToAlternate(C, alt);
  Alternate->ToGray(alt, Gray);
}
void TvlPDSeparationColorSpace::ToCMYK(const TvlPDColor& C, int32_t* CMYK) const {
  // With no alternate, every CMYK component stays 0.
  CMYK[0] = CMYK[1] = CMYK[2] = CMYK[3] = 0;
  if (!Alternate) return;
  TvlPDColor alt;
  ToAlternate(C, alt);
  Alternate->ToCMYK(alt, CMYK);
}
std::unique_ptr<TvlPDColorSpace> TvlPDSeparationColorSpace::Copy() const {
  auto s = std::make_unique<TvlPDSeparationColorSpace>();
  s->Name = Name;
  s->ColorantName = ColorantName;
  if (Alternate) s->Alternate = Alternate->Copy();
  if (TintTransform) s->TintTransform = TintTransform->Copy();
  s->IsNone = IsNone;
  return s;
}

// ---- DeviceN

TvlPDDeviceNColorSpace::TvlPDDeviceNColorSpace() = default;
TvlPDDeviceNColorSpace::~TvlPDDeviceNColorSpace() = default;

void TvlPDDeviceNColorSpace::InitialColor(TvlPDColor& Color) const {
  Fill(Color, 0);
  // Each colorant starts at full tint 1.0; entries past ColorantCount stay 0.
  for (int i = 0; i < ColorantCount; ++i) Color[i] = kFixedOne;
}

// Fails when either the alternate or the transform is missing, so the callers fall back to black.
// Each of the ColorantCount tints is one input. The first n outputs become 16.16, where n is the
// alternate's component count capped to 0..32.
bool TvlPDDeviceNColorSpace::ToAlternate(const TvlPDColor& C, TvlPDColor& Alt) const {
  Alt.fill(0);
  if (!Alternate || !TintTransform) return false;
  double in[kMaxFunctionArity] = {}, out[kMaxFunctionArity] = {};
  for (int i = 0; i < ColorantCount; ++i) in[i] = FixedToDouble(C[i]);
  TintTransform->Evaluate(in, out);
  const int n = std::clamp(Alternate->ComponentCount(), 0, kMaxColorComponents);
  for (int i = 0; i < n; ++i) Alt[i] = FixedFromDouble(out[i]);
  return true;
}
// Without a usable tint transform the colour is black.
void TvlPDDeviceNColorSpace::ToRGB(const TvlPDColor& C, int32_t* RGB) const {
  TvlPDColor alt;
  if (ToAlternate(C, alt)) Alternate->ToRGB(alt, RGB); else RGB[0] = RGB[1] = RGB[2] = 0;
}
void TvlPDDeviceNColorSpace::ToGray(const TvlPDColor& C, int32_t& Gray) const {
  TvlPDColor alt;
  if (ToAlternate(C, alt)) Alternate->ToGray(alt, Gray); else Gray = 0;
}
void TvlPDDeviceNColorSpace::ToCMYK(const TvlPDColor& C, int32_t* CMYK) const {
  TvlPDColor alt;
  if (ToAlternate(C, alt)) {
    Alternate->ToCMYK(alt, CMYK);
  } else {
    CMYK[0] = CMYK[1] = CMYK[2] = 0;
    CMYK[3] = kFixedOne;
  }
}
std::unique_ptr<TvlPDColorSpace> TvlPDDeviceNColorSpace::Copy() const {
  auto s = std::make_unique<TvlPDDeviceNColorSpace>();
  s->Name = Name;
  s->ColorantCount = ColorantCount;
  // Copies every slot of ColorantNames, not only the first ColorantCount.
  for (int i = 0; i < kMaxColorComponents; ++i) s->ColorantNames[i] = ColorantNames[i];
  if (Alternate) s->Alternate = Alternate->Copy();
  if (TintTransform) s->TintTransform = TintTransform->Copy();
  return s;
}

// ---- Pattern: patterns are not painted, so everything is black.

void TvlPDPatternColorSpace::InitialColor(TvlPDColor& Color) const { Fill(Color, 0); }
void TvlPDPatternColorSpace::ToGray(const TvlPDColor&, int32_t& Gray) const { Gray = 0; }
void TvlPDPatternColorSpace::ToRGB(const TvlPDColor&, int32_t* RGB) const {
  RGB[0] = RGB[1] = RGB[2] = 0;
}
void TvlPDPatternColorSpace::ToCMYK(const TvlPDColor&, int32_t* CMYK) const {
  CMYK[0] = CMYK[1] = CMYK[2] = 0;
  CMYK[3] = 1;
}
std::unique_ptr<TvlPDColorSpace> TvlPDPatternColorSpace::Copy() const {
  auto s = std::make_unique<TvlPDPatternColorSpace>();
  s->Name = Name;
  if (Underlying) s->Underlying = Underlying->Copy();
  return s;
}

// G, RGB and CMYK count only when Abbreviations is true. The ICCBased factory path passes false,
// so there only full names match.
std::unique_ptr<TvlPDColorSpace> DeviceColorSpaceFromName(std::string_view N, bool Abbreviations) {
  if (N == "DeviceGray" || (Abbreviations && N == "G")) return DeviceColorSpaceForComponents(1);
  if (N == "DeviceRGB" || (Abbreviations && N == "RGB")) return DeviceColorSpaceForComponents(3);
  if (N == "DeviceCMYK" || (Abbreviations && N == "CMYK")) return DeviceColorSpaceForComponents(4);
  return nullptr;
}

// Any count other than 1, 3 or 4 gives null, and the ICCBased factory path then leaves the space
// without an alternate.
std::unique_ptr<TvlPDColorSpace> DeviceColorSpaceForComponents(int Components) {
  switch (Components) {
    case 1: return std::make_unique<TvlPDDeviceGrayColorSpace>();
    case 3: return std::make_unique<TvlPDDeviceRGBColorSpace>();
    case 4: return std::make_unique<TvlPDDeviceCMYKColorSpace>();
    default: return nullptr;
  }
}
