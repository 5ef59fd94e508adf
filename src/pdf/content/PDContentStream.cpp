/*
 * Interprets a content stream by pulling tokens from Lexer and dispatching each operator through a
 * fixed table. Run pushes operands onto the Operands stack, up to kMaxOperands of them. At each
 * operator, Execute finds the table row by binary search on a packed name, checks the operand
 * count and types, and holds back drawing while optional content is hidden. It then calls the
 * handler, after which the stack and the lexer pools are cleared. Handlers change State and then
 * tell FDevice through its Update calls. DisplayData prepares the state and the device before Run,
 * and ContinueFrom carries state from one stream of a page into the next.
 */
#include "pdf/content/PDContentStream.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "pdf/content/PDExportDevice.h"
#include "pdf/core/PDBaseObject.h"
#include "pdf/core/PDSyntax.h"
#include "pdf/core/PDWarning.h"
#include "pdf/fonts/PDFont.h"

// One row of the operator table. ArgCount n >= 0: exactly n operands (extra
// ones are ignored, the earliest pushed are used); n < 0: up to -n. Types
// holds one type code per operand position, the last repeating:
// 0 boolean, 1 integer, 2 number, 3 string, 4 name, 5 array,
// 6 dictionary or name, 7 number or name.
struct TvlPDContentStream::TvlOperator {
  // The name packed by PackKey; FindOperator matches on this, never on Name.
  uint32_t Key;
  // Exact count when zero or more, a maximum of -ArgCount when negative (scn takes up to 33).
  int8_t ArgCount;
  const char* Types;
  THandler Handler;
  const char* Name;
};

namespace {

// Packs a name of one to three bytes with the first byte in the low eight bits: "b*" puts 'b' in
// bits 0-7 and '*' in bits 8-15, and the unused high bytes stay zero. Names of different lengths
// therefore get different keys. Any name that is empty or longer than three bytes gives 0, which
// FindOperator reads as unknown.
constexpr uint32_t PackKey(std::string_view S) {
  if (S.empty() || S.size() > 3) return 0;
  uint32_t k = 0;
  for (size_t i = 0; i < S.size(); ++i) k |= uint32_t(static_cast<uint8_t>(S[i])) << (8 * i);
  return k;
}

}  // namespace

using CS = TvlPDContentStream;

#define VL_OP(name, n, types, handler) {PackKey(name), n, types, &CS::handler, name}

// Row order does not matter, because FindOperator sorts its own copy of the keys. Some names map
// to OpNothing so they are accepted and their operands dropped; F shares Op_f.
const TvlPDContentStream::TvlOperator TvlPDContentStream::kOperators[] = {
    VL_OP("'", 1, "3", OpQuote),       VL_OP("\"", 3, "223", OpDoubleQuote),
    VL_OP("b", 0, "", Op_b),           VL_OP("B", 0, "", Op_B),
    VL_OP("b*", 0, "", Op_bStar),      VL_OP("B*", 0, "", Op_BStar),
    VL_OP("BDC", 2, "46", Op_BDC),     VL_OP("BI", 0, "", Op_BI),
    VL_OP("BMC", 1, "4", Op_BMC),      VL_OP("BT", 0, "", Op_BT),
    VL_OP("BX", 0, "", Op_BX),         VL_OP("c", 6, "2", Op_c),
    VL_OP("cm", 6, "2", Op_cm),        VL_OP("cs", 1, "4", Op_cs),
    VL_OP("CS", 1, "4", Op_CS),        VL_OP("d", 2, "52", Op_d),
    VL_OP("d0", 2, "2", OpNothing),    VL_OP("d1", 6, "2", OpNothing),
    VL_OP("Do", 1, "4", Op_Do),        VL_OP("DP", 2, "46", OpNothing),
    VL_OP("EI", 0, "", OpNothing),     VL_OP("EMC", 0, "", Op_EMC),
    VL_OP("ET", 0, "", Op_ET),         VL_OP("EX", 0, "", Op_EX),
    VL_OP("f", 0, "", Op_f),           VL_OP("F", 0, "", Op_f),
    VL_OP("f*", 0, "", Op_fStar),      VL_OP("g", 1, "2", Op_g),
    VL_OP("G", 1, "2", Op_G),          VL_OP("gs", 1, "4", Op_gs),
    VL_OP("h", 0, "", Op_h),           VL_OP("i", 1, "2", Op_i),
    VL_OP("ID", 0, "", OpNothing),     VL_OP("j", 1, "1", Op_j),
    VL_OP("J", 1, "1", Op_J),          VL_OP("k", 4, "2", Op_k),
    VL_OP("K", 4, "2", Op_K),          VL_OP("l", 2, "2", Op_l),
    VL_OP("m", 2, "2", Op_m),          VL_OP("M", 1, "2", Op_M),
    VL_OP("MP", 1, "4", OpNothing),    VL_OP("n", 0, "", Op_n),
    VL_OP("q", 0, "", Op_q),           VL_OP("Q", 0, "", Op_Q),
    VL_OP("re", 4, "2", Op_re),        VL_OP("rg", 3, "2", Op_rg),
    VL_OP("RG", 3, "2", Op_RG),        VL_OP("ri", 1, "4", OpNothing),
    VL_OP("s", 0, "", Op_s),           VL_OP("S", 0, "", Op_S),
    VL_OP("sc", -4, "2", Op_sc),       VL_OP("SC", -4, "2", Op_SC),
    VL_OP("scn", -33, "7", Op_scn),    VL_OP("SCN", -33, "7", Op_SCN),
    VL_OP("sh", 1, "4", Op_sh),    VL_OP("T*", 0, "", Op_TStar),
    VL_OP("Tc", 1, "2", Op_Tc),        VL_OP("Td", 2, "2", Op_Td),
    VL_OP("TD", 2, "2", Op_TD),        VL_OP("Tf", 2, "42", Op_Tf),
    VL_OP("Tj", 1, "3", Op_Tj),        VL_OP("TJ", 1, "5", Op_TJ),
    VL_OP("TL", 1, "2", Op_TL),        VL_OP("Tm", 6, "2", Op_Tm),
    VL_OP("Tr", 1, "1", Op_Tr),        VL_OP("Ts", 1, "2", Op_Ts),
    VL_OP("Tw", 1, "2", Op_Tw),        VL_OP("Tz", 1, "2", Op_Tz),
    VL_OP("v", 4, "2", Op_v),          VL_OP("w", 1, "2", Op_w),
    VL_OP("W", 0, "", Op_W),           VL_OP("W*", 0, "", Op_WStar),
    VL_OP("y", 4, "2", Op_y),
};
#undef VL_OP

namespace {

// Must equal the number of rows in kOperators, as the static_assert in FindOperator checks. The
// sorted index is kept as uint8_t, so the table must stay under 256 rows.
constexpr size_t kOperatorCount = 73;

double Num(const TvlOperand& O) { return O.Num; }

}  // namespace

const TvlPDContentStream::TvlOperator* TvlPDContentStream::FindOperator(std::string_view Name) {
  static_assert(sizeof(kOperators) / sizeof(kOperators[0]) == kOperatorCount);
  // Keys sorted once; a lookup is a binary search on the packed name.
  static const std::array<std::pair<uint32_t, uint8_t>, kOperatorCount> sorted = [] {
    std::array<std::pair<uint32_t, uint8_t>, kOperatorCount> t{};
    for (size_t i = 0; i < kOperatorCount; ++i) t[i] = {kOperators[i].Key, uint8_t(i)};
    std::sort(t.begin(), t.end());
    return t;
  }();
  const uint32_t key = PackKey(Name);
  if (!key) return nullptr;
  // Pairs compare by key first; index 0 is the smallest second value, so lower_bound lands on the
  // entry whose key matches, if there is one.
  auto it = std::lower_bound(sorted.begin(), sorted.end(), std::make_pair(key, uint8_t(0)));
  if (it == sorted.end() || it->first != key) return nullptr;
  return &kOperators[it->second];
}

TvlPDContentStream::TvlPDContentStream(TvlPDDocument* Doc, TvlPDContentPage* Page,
                                       TvlPDResourceLookup* Resources, TvlPDStream* StreamObject)
    : FDoc(Doc), FPage(Page), FResources(Resources), FStreamObject(StreamObject) {}

TvlPDContentStream::~TvlPDContentStream() = default;

// The lexer is swapped rather than reset because pending operands hold offsets into its text and
// element pools. Run's SetData repoints the data but keeps the pools, so operands left unused at
// the end of the previous stream stay readable here.
void TvlPDContentStream::ContinueFrom(TvlPDContentStream& Previous) {
  State = std::move(Previous.State);
  std::swap(Lexer, Previous.Lexer);
  OperandCount = Previous.OperandCount;
  std::copy(Previous.Operands, Previous.Operands + OperandCount, Operands);
  TextDirty = Previous.TextDirty;
  IgnoredSaves = Previous.IgnoredSaves;
  FMarks = std::move(Previous.FMarks);
  FMarksBeyond = Previous.FMarksBeyond;
  FHiddenLevels = Previous.FHiddenLevels;
}

// A State already handed over by ContinueFrom is kept; a fresh one is made only for the first
// stream. The operator and syntax-error counters restart for each stream.
void TvlPDContentStream::DisplayData(TvlPDExportDevice& Device, std::string_view Data,
                                     int PageNumber, const TvlPDRect* PageBox, int Rotate,
                                     double HDPI, double VDPI) {
  FDevice = &Device;
  if (!State) State = std::make_unique<TvlPDState>(Rotate, HDPI, VDPI, PageBox);
  State->PageNumber = PageNumber;
  InitialCTM = State->CTM;
  OperatorCount = 0;
  SyntaxErrors = 0;
  // Any exception ends this stream only; the page goes on with the next.
  try {
    Device.SetPageTransform(State->CTM);
    Device.UpdateAllState(*State);
    Run(reinterpret_cast<const uint8_t*>(Data.data()), Data.size());
    if (SyntaxErrors >= kMaxSyntaxErrors) ReportContentDamage("too many syntax errors");
  } catch (const std::exception& e) {
    ReportContentDamage(e.what());
  }
  // Data belongs to the caller, so the lexer drops its pointer before returning.
  Lexer.SetData(nullptr, 0);
}

// With an object number the warning reads, for example, "object 12: too many syntax errors";
// without one it is What alone.
void TvlPDContentStream::ReportContentDamage(const char* What) const {
  const int number = FStreamObject ? FStreamObject->ObjectNumber : 0;
  ReportWarning(wkDamagedContent, number > 0 ? "object " + std::to_string(number) + ": " + What : What);
}

void TvlPDContentStream::Run(const uint8_t* Data, size_t Size) {
  Lexer.SetData(Data, Size);
  TvlOperand operand;
  std::string_view op;
  while (true) {
    switch (Lexer.Next(operand, op)) {
      case TvlPDContentLexer::tkEOF:
        return;
      case TvlPDContentLexer::tkError:
        // Malformed tokens are counted, and reaching kMaxSyntaxErrors stops this stream;
        // DisplayData then reports the damage.
        if (++SyntaxErrors >= kMaxSyntaxErrors) return;
        break;
      case TvlPDContentLexer::tkOperand:
        // Operands beyond the stack are dropped.
        if (OperandCount < kMaxOperands) Operands[OperandCount++] = operand;
        break;
      case TvlPDContentLexer::tkOperator:
        ++OperatorCount;
        // Inside a form, every operator counts against the budget shared by all forms nested under
        // one top-level stream, so a long chain of forms cannot run without limit.
        if (FFormDepth > 0 && ++FForms->Operators > kMaxFormOperators) return;
        Execute(op);
        // The stack is cleared after every operator, known or not, so operands never carry over to
        // a later operator.
        OperandCount = 0;
        Lexer.ClearPools();
        break;
    }
  }
}

// Each position is checked against Types[i], and the last code repeats for later positions. For
// the " operator with "223", operands 0 and 1 must be numbers and operand 2 a string. An empty
// Types string passes only when Count is zero.
bool TvlPDContentStream::CheckOperands(const TvlOperator& Op, int Count) const {
  const size_t nTypes = std::char_traits<char>::length(Op.Types);
  for (int i = 0; i < Count; ++i) {
    if (!nTypes) return false;
    const TvlOperand& o = Operands[i];
    bool ok = false;
    switch (Op.Types[std::min<size_t>(i, nTypes - 1)]) {
      case '0': ok = o.Kind == TvlOperandKind::Boolean; break;
      case '1': ok = o.Kind == TvlOperandKind::Integer; break;
      case '2': ok = o.IsNumber(); break;
      case '3': ok = o.Kind == TvlOperandKind::String; break;
      case '4': ok = o.Kind == TvlOperandKind::Name; break;
      case '5': ok = o.Kind == TvlOperandKind::Array; break;
      case '6': ok = o.Kind == TvlOperandKind::Dictionary || o.Kind == TvlOperandKind::Name; break;
      case '7': ok = o.IsNumber() || o.Kind == TvlOperandKind::Name; break;
    }
    if (!ok) return false;
  }
  return true;
}

void TvlPDContentStream::Execute(std::string_view Name) {
  const TvlOperator* op = FindOperator(Name);
  if (!op) return;
  int count = OperandCount;
  // Fixed count: with too few operands the operator is skipped; with too many, the earliest pushed
  // are used. "1 2 3 4 5 re" gives count 4 and uses 1 2 3 4. Variable count: more than the maximum
  // skips the operator, but fewer, even none, is accepted.
  if (op->ArgCount >= 0) {
    if (count < op->ArgCount) return;
    count = op->ArgCount;
  } else if (count > -op->ArgCount) {
    return;
  }
  if (!CheckOperands(*op, count)) return;
  // Painting operators still end the path through EndPath, so a pending W or W* clip still
  // applies. Text-showing operators and Do are dropped whole, so they do not move the text
  // position.
  if (FHiddenLevels > 0) {
    // Optional content that is off: the state changes, nothing is drawn.
    const THandler h = op->Handler;
    if (h == &CS::Op_b || h == &CS::Op_B || h == &CS::Op_bStar || h == &CS::Op_BStar ||
        h == &CS::Op_f || h == &CS::Op_fStar || h == &CS::Op_s || h == &CS::Op_S) {
      if (State->HasCurrentPoint()) EndPath();
      return;
    }
    if (h == &CS::Op_Tj || h == &CS::Op_TJ || h == &CS::OpQuote || h == &CS::OpDoubleQuote ||
        h == &CS::Op_Do)
      return;
  }
  (this->*(op->Handler))(Operands, count);
}

// Converts to 16.16 fixed point: integer 1 gives 65536 and real 0.5 gives 32768. Integers are
// widened before scaling and then clamped, so 40000 gives INT32_MAX instead of wrapping.
int32_t TvlPDContentStream::ColorComponent(const TvlOperand& O) {
  if (O.Kind == TvlOperandKind::Integer) {
    const int64_t v = int64_t(O.Int) * 65536;
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  }
  return vl::RoundToInt32(O.Num * 65536.0);
}

// ---- paths

void TvlPDContentStream::EndPath() {
  // A W or W* clips against the path only when there is a current point; 1 means nonzero winding
  // and 2 means even-odd. The flag is cleared either way.
  if (State->HasCurrentPoint() && PendingClip) {
    if (PendingClip == 1) FDevice->ClipPath(*State); else FDevice->ClipPathEvenOdd(*State);
  }
  PendingClip = 0;
  State->ClearPath();
}

// With no current point this returns before EndPath, so PendingClip stays set for the next path.
void TvlPDContentStream::Paint(bool Close, bool Fill, bool EvenOdd, bool Stroke) {
  if (!State->HasCurrentPoint()) return;
  if (State->HasSubpath()) {
    if (Close) State->ClosePath();
    // Fill or stroke in a pattern space is skipped here. A pattern draws only once SetPatternColor
    // has swapped in an average DeviceRGB colour.
    const bool fillPattern = State->FillColorSpace && State->FillColorSpace->Family() == cfPattern;
    const bool strokePattern =
        State->StrokeColorSpace && State->StrokeColorSpace->Family() == cfPattern;
    if (Fill && !fillPattern) {
      if (EvenOdd) FDevice->FillPathEvenOdd(*State); else FDevice->FillPath(*State);
    }
    if (Stroke && !strokePattern) FDevice->StrokePath(*State);
  }
  EndPath();
}

void TvlPDContentStream::Op_b(const TvlOperand*, int) { Paint(true, true, false, true); }
void TvlPDContentStream::Op_B(const TvlOperand*, int) { Paint(false, true, false, true); }
void TvlPDContentStream::Op_bStar(const TvlOperand*, int) { Paint(true, true, true, true); }
void TvlPDContentStream::Op_BStar(const TvlOperand*, int) { Paint(false, true, true, true); }
void TvlPDContentStream::Op_f(const TvlOperand*, int) { Paint(false, true, false, false); }
void TvlPDContentStream::Op_fStar(const TvlOperand*, int) { Paint(false, true, true, false); }
void TvlPDContentStream::Op_s(const TvlOperand*, int) { Paint(true, false, false, true); }
void TvlPDContentStream::Op_S(const TvlOperand*, int) { Paint(false, false, false, true); }
void TvlPDContentStream::Op_n(const TvlOperand*, int) { EndPath(); }
void TvlPDContentStream::Op_W(const TvlOperand*, int) { PendingClip = 1; }
void TvlPDContentStream::Op_WStar(const TvlOperand*, int) { PendingClip = 2; }

// Only m and re start a path without a current point; l, c, v, y and h are ignored until there is
// one.
void TvlPDContentStream::Op_m(const TvlOperand* O, int) { State->MoveTo(Num(O[0]), Num(O[1])); }
void TvlPDContentStream::Op_l(const TvlOperand* O, int) {
  if (State->HasCurrentPoint()) State->LineTo(Num(O[0]), Num(O[1]));
}
void TvlPDContentStream::Op_c(const TvlOperand* O, int) {
  if (State->HasCurrentPoint())
    State->CurveTo(Num(O[0]), Num(O[1]), Num(O[2]), Num(O[3]), Num(O[4]), Num(O[5]));
}
// v takes the current point as its first control point, and y repeats its end point as the second
// control point.
void TvlPDContentStream::Op_v(const TvlOperand* O, int) {
  if (State->HasCurrentPoint())
    State->CurveTo(State->CurX, State->CurY, Num(O[0]), Num(O[1]), Num(O[2]), Num(O[3]));
}
void TvlPDContentStream::Op_y(const TvlOperand* O, int) {
  if (State->HasCurrentPoint())
    State->CurveTo(Num(O[0]), Num(O[1]), Num(O[2]), Num(O[3]), Num(O[2]), Num(O[3]));
}
void TvlPDContentStream::Op_h(const TvlOperand*, int) {
  if (State->HasCurrentPoint()) State->ClosePath();
}
// "10 20 30 40 re" traces (10,20), (40,20), (40,60) and (10,60), then closes the subpath.
void TvlPDContentStream::Op_re(const TvlOperand* O, int) {
  const double x = Num(O[0]), y = Num(O[1]), w = Num(O[2]), h = Num(O[3]);
  State->MoveTo(x, y);
  State->LineTo(x + w, y);
  State->LineTo(x + w, y + h);
  State->LineTo(x, y + h);
  State->ClosePath();
}

// ---- general graphics state

void TvlPDContentStream::OpNothing(const TvlOperand*, int) {}

// Saves past kMaxSaveDepth are counted, not made. Op_Q uses up those counts before it restores, so
// each Q still matches its q.
void TvlPDContentStream::Op_q(const TvlOperand*, int) {
  if (State->Depth() >= kMaxSaveDepth) {
    ++IgnoredSaves;
    return;
  }
  FDevice->SaveState(*State);
  State = TvlPDState::Save(std::move(State));
}

void TvlPDContentStream::Op_Q(const TvlOperand*, int) {
  if (IgnoredSaves > 0) {
    --IgnoredSaves;
    return;
  }
  State = TvlPDState::Restore(std::move(State));
  FDevice->RestoreState(*State);
}

void TvlPDContentStream::Op_cm(const TvlOperand* O, int) {
  const TvlPDMatrix m(Num(O[0]), Num(O[1]), Num(O[2]), Num(O[3]), Num(O[4]), Num(O[5]));
  State->ConcatCTM(m);
  FDevice->UpdateTransform(*State, m);
  TextDirty = true;
}

// Operand 0 is an array (type code 5), and any non-numeric elements are skipped. The first 64
// values go to a stack buffer. At the 65th, those 64 are copied into the vector, and it takes
// every later value: 70 numbers yield a vector of 70.
void TvlPDContentStream::Op_d(const TvlOperand* O, int) {
  float values[64];
  int n = 0;
  std::vector<float> many;
  const TvlOperand* e = Lexer.Elements(O[0]);
  for (uint32_t i = 0; i < O[0].Length; ++i) {
    if (!e[i].IsNumber()) continue;
    if (n < 64) {
      values[n++] = static_cast<float>(e[i].Num);
    } else {
      if (many.empty()) many.assign(values, values + n);
      many.push_back(static_cast<float>(e[i].Num));
    }
  }
  if (many.empty()) {
    State->SetDash(values, n, Num(O[1]));
  } else {
    State->SetDash(many.data(), static_cast<int>(many.size()), Num(O[1]));
  }
  FDevice->UpdateLineDash(*State);
}

void TvlPDContentStream::Op_i(const TvlOperand* O, int) {
  State->SetFlatness(Num(O[0]));
  FDevice->UpdateFlatness(*State);
}
void TvlPDContentStream::Op_j(const TvlOperand* O, int) {
  State->SetLineJoin(O[0].Int);
  FDevice->UpdateLineJoin(*State);
}
void TvlPDContentStream::Op_J(const TvlOperand* O, int) {
  State->SetLineCap(O[0].Int);
  FDevice->UpdateLineCap(*State);
}
void TvlPDContentStream::Op_M(const TvlOperand* O, int) {
  State->SetMiterLimit(Num(O[0]));
  FDevice->UpdateMiterLimit(*State);
}
void TvlPDContentStream::Op_w(const TvlOperand* O, int) {
  State->SetLineWidth(Num(O[0]));
  FDevice->UpdateLineWidth(*State);
}
// BX and EX only keep a nesting count, and an EX with no open BX leaves it at zero.
void TvlPDContentStream::Op_BX(const TvlOperand*, int) { ++CompatDepth; }
void TvlPDContentStream::Op_EX(const TvlOperand*, int) {
  if (CompatDepth > 0) --CompatDepth;
}

// ---- colour

void TvlPDContentStream::SetDeviceColor(const TvlOperand* O, int Components, bool Fill) {
  // The device space of that many components. One of that family the state
  // already owns serves again (a page sets colours thousands of times).
  const uint8_t family = Components == 1 ? cfDeviceGray : Components == 3 ? cfDeviceRGB : cfDeviceCMYK;
  // The device is told of the colour space even when it is reused unchanged.
  const TvlPDColorSpace* current = Fill ? State->FillColorSpace : State->StrokeColorSpace;
  const bool owned = Fill ? State->OwnsFillColorSpace() : State->OwnsStrokeColorSpace();
  if (!owned || current->Family() != family) {
    if (Fill) State->SetFillColorSpace(DeviceColorSpaceForComponents(Components));
    else State->SetStrokeColorSpace(DeviceColorSpaceForComponents(Components));
  }
  TvlPDColor c{};
  for (int i = 0; i < Components; ++i) c[i] = ColorComponent(O[i]);
  if (Fill) {
    FDevice->UpdateFillColorSpace(*State);
    State->SetFillColor(c);
    FDevice->UpdateFillColor(*State);
  } else {
    FDevice->UpdateStrokeColorSpace(*State);
    State->SetStrokeColor(c);
    FDevice->UpdateStrokeColor(*State);
  }
}

void TvlPDContentStream::Op_g(const TvlOperand* O, int) { SetDeviceColor(O, 1, true); }
void TvlPDContentStream::Op_G(const TvlOperand* O, int) { SetDeviceColor(O, 1, false); }
void TvlPDContentStream::Op_rg(const TvlOperand* O, int) { SetDeviceColor(O, 3, true); }
void TvlPDContentStream::Op_RG(const TvlOperand* O, int) { SetDeviceColor(O, 3, false); }
void TvlPDContentStream::Op_k(const TvlOperand* O, int) { SetDeviceColor(O, 4, true); }
void TvlPDContentStream::Op_K(const TvlOperand* O, int) { SetDeviceColor(O, 4, false); }

void TvlPDContentStream::Op_cs(const TvlOperand* O, int) { SetColorSpaceByName(Text(O[0]), true); }
void TvlPDContentStream::Op_CS(const TvlOperand* O, int) { SetColorSpaceByName(Text(O[0]), false); }

// The N components become the fill colour without any check against the fill space's component
// count.
void TvlPDContentStream::Op_sc(const TvlOperand* O, int N) {
  TvlPDColor c{};
  for (int i = 0; i < N; ++i) c[i] = ColorComponent(O[i]);
  State->SetFillColor(c);
  FDevice->UpdateFillColor(*State);
}
void TvlPDContentStream::Op_SC(const TvlOperand* O, int N) {
  // A count that does not fit the stroke space drops the operator: under DeviceRGB, "0.5 SC"
  // changes nothing.
  if (State->StrokeColorSpace && State->StrokeColorSpace->ComponentCount() != N) return;
  State->SetStrokePattern(nullptr);
  TvlPDColor c{};
  for (int i = 0; i < N; ++i) c[i] = ColorComponent(O[i]);
  State->SetStrokeColor(c);
  FDevice->UpdateStrokeColor(*State);
}
void TvlPDContentStream::Op_scn(const TvlOperand* O, int N) { SetPatternColor(O, N, true); }
void TvlPDContentStream::Op_SCN(const TvlOperand* O, int N) { SetPatternColor(O, N, false); }

// Sets a colour through sc-style operands. In a Pattern space the last operand names the pattern,
// and any numbers before it are components in the pattern's underlying space.
void TvlPDContentStream::SetPatternColor(const TvlOperand* O, int N, bool Fill) {
  TvlPDColorSpace* space = Fill ? State->FillColorSpace : State->StrokeColorSpace;
  auto notify = [&] {
    if (Fill) FDevice->UpdateFillColor(*State); else FDevice->UpdateStrokeColor(*State);
  };
  auto store = [&](int Count) {
    TvlPDColor c{};
    int k = 0;
    for (int i = 0; i < Count && k < kMaxColorComponents; ++i)
      if (O[i].IsNumber()) c[k++] = ColorComponent(O[i]);
    if (Fill) State->SetFillColor(c); else State->SetStrokeColor(c);
  };
  if (space && space->Family() == cfPattern) {
    const auto* pat = static_cast<TvlPDPatternColorSpace*>(space);
    if (N > 1) {
      // An uncoloured pattern over DeviceRGB needs N = 4: three components and the name. The store
      // skips the name, since it keeps numbers only.
      if (!pat->Underlying || N != pat->Underlying->ComponentCount() + 1) return;
      store(N);
      notify();
    }
    // A pattern paints as its average colour (a tiling cell's, a shading's):
    // shapes filled with it show, in about the tone a reader sees.
    int32_t rgb[3];
    // This is read after the store above, so an uncoloured pattern averages to the colour just
    // given.
    const TvlPDColor components = Fill ? State->FillColor : State->StrokeColor;
    // On success the space becomes DeviceRGB holding the average, so Paint draws with it.
    // Otherwise the pattern space stays and Paint skips the fill or stroke.
    if (N >= 1 && O[N - 1].Kind == TvlOperandKind::Name &&
        TilingPatternColor(Text(O[N - 1]), pat->Underlying.get(), components, rgb)) {
      TvlPDColor c{};
      std::copy(rgb, rgb + 3, c.begin());
      if (Fill) {
        State->SetFillColorSpace(DeviceColorSpaceForComponents(3));
        FDevice->UpdateFillColorSpace(*State);
        State->SetFillColor(c);
      } else {
        State->SetStrokeColorSpace(DeviceColorSpaceForComponents(3));
        FDevice->UpdateStrokeColorSpace(*State);
        State->SetStrokeColor(c);
      }
      notify();
    }
    return;
  }
  // Outside a pattern space the operands are taken only when N matches the space's component
  // count, or when there is no space at all. Any pattern set earlier on that side is cleared.
  if (!space || N == space->ComponentCount()) {
    if (Fill) State->SetFillPattern(nullptr); else State->SetStrokePattern(nullptr);
    store(N);
    notify();
  }
}

