// The operators of the content interpreter that reach outside the stream:
// resources by name (fonts, colour spaces, graphics states, XObjects) and
// inline images, plus reading a stream object's data.
#include <cmath>

#include "pdf/content/PDContentStream.h"
#include "pdf/content/PDExportDevice.h"
#include "pdf/content/PDForm.h"
#include "pdf/content/PDFunction.h"
#include "pdf/content/PDGState.h"
#include "pdf/content/PDImage.h"
#include "pdf/content/PDOptionalContent.h"
#include "pdf/core/FileStream.h"
#include "pdf/core/PDBaseObject.h"
#include "pdf/filters/PDFilterManager.h"

void TvlPDContentStream::Display(TvlPDExportDevice& Device, int PageNumber,
                                 const TvlPDRect* PageBox, const TvlPDRect*, int Rotate,
                                 double HDPI, double VDPI) {
  AnsiString data;
  // A stream that cannot be read contributes nothing but still starts like
  // any other (page transform and state to the device).
  try {
    if (FStreamObject) data = FStreamObject->ReadAll(kMaxContentSize);
    // What decoded before the damage is played.
    if (FStreamObject && FStreamObject->Data() && FStreamObject->Data()->Damaged())
      ReportContentDamage("data cut short or undecodable");
  } catch (const std::exception& e) {
    data.clear();
    ReportContentDamage(e.what());
  }
  DisplayData(Device, data, PageNumber, PageBox, Rotate, HDPI, VDPI);
}

void TvlPDContentStream::Op_Tf(const TvlOperand* O, int) {
  TvlPDFont* font = FResources ? FResources->FindFont(Text(O[0])) : nullptr;
  if (!font) return;
  State->SetFont(font);
  State->SetFontSize(O[1].Num);
  TextDirty = true;
}

void TvlPDContentStream::SetColorSpaceByName(std::string_view Name, bool Fill) {
  TvlPDColorSpace* space = FResources ? FResources->FindColorSpace(Name) : nullptr;
  std::unique_ptr<TvlPDColorSpace> made;
  if (!space) {
    if (Name == "Pattern") made = std::make_unique<TvlPDPatternColorSpace>();
    else made = DeviceColorSpaceFromName(Name, false);
    if (!made) return;
    space = made.get();
  }
  TvlPDColor initial{};
  space->InitialColor(initial);
  if (Fill) {
    if (made) State->SetFillColorSpace(std::move(made)); else State->SetFillColorSpace(space, false);
    FDevice->UpdateFillColorSpace(*State);
    State->SetFillColor(initial);
    FDevice->UpdateFillColor(*State);
  } else {
    if (made) State->SetStrokeColorSpace(std::move(made)); else State->SetStrokeColorSpace(space, false);
    FDevice->UpdateStrokeColorSpace(*State);
    State->SetStrokeColor(initial);
    FDevice->UpdateStrokeColor(*State);
  }
}

void TvlPDContentStream::Op_gs(const TvlOperand* O, int) {
  TvlPDGState* gs = FResources ? FResources->FindExtGState(Text(O[0])) : nullptr;
  if (!gs) return;
  const long double stroke = gs->GetStrokeAlpha();
  if (stroke != -1) State->SetStrokeAlpha(static_cast<double>(stroke));
  FDevice->UpdateStrokeAlpha(*State);
  const long double fill = gs->GetFillAlpha();
  if (fill != -1) State->SetFillAlpha(static_cast<double>(fill));
  FDevice->UpdateFillAlpha(*State);
  if (TvlPDBaseObject* mask = gs->Dictionary ? gs->Dictionary->Get("SMask") : nullptr)
    State->SoftMasked = !mask->NameEquals("None");
}

void TvlPDContentStream::Op_Do(const TvlOperand* O, int) {
  TvlPDXObject* x = FResources ? FResources->FindXObject(Text(O[0])) : nullptr;
  if (!x) return;
  if (x->Kind == xkImage) {
    if (TvlPDStream* s = x->Stream(); s && HiddenObject(s->Dictionary()->Get("OC"))) return;
    FDevice->DrawImage(*State, static_cast<TvlPDImage&>(*x));
  } else if (x->Kind == xkForm) {
    if (FDevice->PlaysForms) PlayForm(static_cast<TvlPDForm&>(*x));
    else FDevice->DrawForm(*State, static_cast<TvlPDForm&>(*x));
  }
}

std::unique_ptr<TvlPDBaseObject> TvlPDContentStream::ToObject(const TvlOperand& O) const {
  switch (O.Kind) {
    case TvlOperandKind::Boolean: return std::make_unique<TvlPDBoolean>(O.Bool);
    case TvlOperandKind::Integer: return std::make_unique<TvlPDInteger>(O.Int);
    case TvlOperandKind::Real: return std::make_unique<TvlPDReal>(O.Num);
    case TvlOperandKind::String: return std::make_unique<TvlPDString>(AnsiString(Text(O)), O.Hex);
    case TvlOperandKind::Name: {
      // Already decoded by the tokenizer: keep the bytes as they are.
      auto n = std::make_unique<TvlPDName>(std::string_view());
      n->Value = AnsiString(Text(O));
      return n;
    }
    case TvlOperandKind::Array: {
      auto a = std::make_unique<TvlPDArray>();
      const TvlOperand* e = Lexer.Elements(O);
      for (uint32_t i = 0; i < O.Length; ++i) a->Add(ToObject(e[i]));
      return a;
    }
    case TvlOperandKind::Dictionary: {
      auto d = std::make_unique<TvlPDDictionary>();
      const TvlOperand* e = Lexer.Elements(O);
      for (uint32_t i = 0; i + 1 < O.Length; i += 2)
        if (e[i].Kind == TvlOperandKind::Name) d->AddValue(AnsiString(Text(e[i])), ToObject(e[i + 1]));
      return d;
    }
    case TvlOperandKind::Null:
      break;
  }
  return std::make_unique<TvlPDNull>();
}

void TvlPDContentStream::Op_BI(const TvlOperand*, int) { InlineImage(); }

void TvlPDContentStream::InlineImage() {
  // The image dictionary: name keys, each followed by its value, up to ID.
  auto dict = std::make_unique<TvlPDDictionary>();
  TvlOperand key, value;
  std::string_view op;
  while (true) {
    const auto t = Lexer.Next(key, op);
    if (t == TvlPDContentLexer::tkEOF) return;
    if (t == TvlPDContentLexer::tkOperator) {
      if (op == "ID") break;
      continue;
    }
    if (t != TvlPDContentLexer::tkOperand || key.Kind != TvlOperandKind::Name) continue;
    const auto v = Lexer.Next(value, op);
    if (v == TvlPDContentLexer::tkEOF) return;
    if (v == TvlPDContentLexer::tkOperator && op == "ID") break;
    if (v != TvlPDContentLexer::tkOperand) break;  // a bad value ends the dictionary
    dict->AddValue(AnsiString(Text(key)), ToObject(value));
  }
  // The data starts after the single white-space byte that follows ID.
  const uint8_t* data = Lexer.Data();
  size_t start = Lexer.Position();
  if (start < Lexer.Size() && TvlPDContentLexer::IsWhite(data[start])) ++start;
  // The data ends at an EI that stands as a keyword of its own (white space
  // before it, white space, a delimiter or the end after it), so image bytes
  // that happen to contain "EI" do not end it early.
  size_t end = Lexer.Size(), resume = Lexer.Size();
  for (size_t i = start; i + 1 < Lexer.Size(); ++i) {
    if (data[i] != 'E' || data[i + 1] != 'I') continue;
    const bool before = i == start || TvlPDContentLexer::IsWhite(data[i - 1]);
    const bool after = i + 2 >= Lexer.Size() || !TvlPDContentLexer::IsRegular(data[i + 2]);
    if (before && after) {
      end = i > start ? i - 1 : i;
      resume = i + 2;
      break;
    }
  }
  {
    // The filter manager reads the short keys (F, DP) inline images use.
    TvlPlatformMemory bytes(AnsiString(reinterpret_cast<const char*>(data) + start, end - start));
    std::unique_ptr<TvlPDStream> stream;
    try {
      stream = TvlPDFilterManager::CreateDecodedStream(
          dict->CloneDictionary(), std::make_unique<TvlFileStream>(bytes, true, bytes.Size(), 0));
    } catch (const std::exception&) {
    }
    // Filters that cannot be set up leave the data as it is.
    if (!stream) {
      stream = std::make_unique<TvlPDStream>(
          std::make_shared<TvlFileStream>(bytes, true, bytes.Size(), 0), std::move(dict));
    }
    TvlPDImage image(FDoc, stream.get(), FResources);
    image.SetInline(true);
    image.SetState(State.get());
    if (!Hidden()) FDevice->DrawImage(*State, image);
  }
  Lexer.SetPosition(resume);
}

// ---- forms and marked content

const TvlPDOptionalContent* TvlPDContentStream::OptionalContent() const {
  return FPage ? FPage->OptionalContent() : nullptr;
}

bool TvlPDContentStream::HiddenObject(TvlPDBaseObject* OC) const {
  const TvlPDOptionalContent* oc = OC ? OptionalContent() : nullptr;
  return oc && oc->IsHidden(OC);
}

void TvlPDContentStream::BeginMarked(const TvlOperand* Properties) {
  bool hidden = false;
  if (Properties) {
    // Only optional content marks hide anything; other tags only nest.
    const TvlPDOptionalContent* oc = OptionalContent();
    if (oc && oc->AnyHidden()) {
      if (Properties->Kind == TvlOperandKind::Name) {
        TvlPDBaseObject* p = FResources ? FResources->FindProperties(Text(*Properties)) : nullptr;
        hidden = p && oc->IsHidden(p);
      }
      // An inline dictionary cannot name a group (groups are indirect).
    }
  }
  if (FMarks.size() >= kMaxMarkedDepth) {
    ++FMarksBeyond;
    return;
  }
  FMarks.push_back(hidden ? 1 : 0);
  if (hidden) ++FHiddenLevels;
}

void TvlPDContentStream::Op_BMC(const TvlOperand*, int) { BeginMarked(nullptr); }

void TvlPDContentStream::Op_BDC(const TvlOperand* O, int) {
  BeginMarked(Text(O[0]) == "OC" ? &O[1] : nullptr);
}

void TvlPDContentStream::Op_EMC(const TvlOperand*, int) {
  if (FMarksBeyond > 0) {
    --FMarksBeyond;
    return;
  }
  if (FMarks.empty()) return;
  if (FMarks.back()) --FHiddenLevels;
  FMarks.pop_back();
}

namespace {
TvlPDDictionary* FormDictionary(TvlPDForm& Form) {
  if (TvlPDStream* s = Form.Stream()) return s->Dictionary();
  return Form.Object ? Form.Object->AsDictionary() : nullptr;
}
}  // namespace

void TvlPDContentStream::PlayForm(TvlPDForm& Form) {
  TvlPDStream* stream = Form.Stream();
  TvlPDDictionary* dict = FormDictionary(Form);
  if (!stream || !dict) return;
  if (!FForms) {
    FOwnForms = std::make_unique<TvlFormBudget>();
    FForms = FOwnForms.get();
  }
  TvlFormBudget& budget = *FForms;
  if (FFormDepth >= kMaxFormDepth || budget.Plays >= kMaxFormPlays ||
      budget.Operators >= kMaxFormOperators)
    return;
  // A form that draws itself, directly or through others, stops there.
  for (const TvlPDStream* s : budget.Active)
    if (s == stream) return;
  if (HiddenObject(dict->Get("OC"))) return;
  ++budget.Plays;
  AnsiString data;
  try {
    data = stream->ReadAll(kMaxContentSize);
  } catch (const std::exception&) {
    return;
  }

  FDevice->SaveState(*State);
  State = TvlPDState::Save(std::move(State));
  const int level = State->Depth();
  if (TvlPDBaseObject* m = dict->Get("Matrix")) {
    const TvlPDMatrix matrix = TvlPDMatrix::FromObject(m);
    State->ConcatCTM(matrix);
    FDevice->UpdateTransform(*State, matrix);
  }
  if (TvlPDBaseObject* b = dict->Get("BBox")) {
    const TvlPDRect box = TvlPDRect::FromObject(b);
    State->ClearPath();
    State->MoveTo(box.Left, box.Bottom);
    State->LineTo(box.Right, box.Bottom);
    State->LineTo(box.Right, box.Top);
    State->LineTo(box.Left, box.Top);
    State->ClosePath();
    FDevice->ClipPath(*State);
    State->ClearPath();
  }

  auto child = std::make_unique<TvlPDContentStream>(FDoc, FPage, Form.Resources(), stream);
  child->FForms = FForms;
  child->FFormDepth = FFormDepth + 1;
  child->FDevice = FDevice;
  child->State = std::move(State);
  child->TextDirty = true;
  budget.Active.push_back(stream);
  // An exception inside the form ends the form only.
  try {
    child->Run(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  } catch (const std::exception&) {
  }
  budget.Active.pop_back();
  child->Lexer.SetData(nullptr, 0);
  State = std::move(child->State);
  // Levels the form saved and left open close with it.
  while (State->Depth() > level) {
    State = TvlPDState::Restore(std::move(State));
    FDevice->RestoreState(*State);
  }
  State = TvlPDState::Restore(std::move(State));
  FDevice->RestoreState(*State);
  TextDirty = true;
}

void TvlPDContentStream::DisplayForm(TvlPDExportDevice& Device, TvlPDForm& Form,
                                     const TvlPDMatrix& Placement) {
  if (!State) return;
  FDevice = &Device;
  try {
    Device.SaveState(*State);
    State = TvlPDState::Save(std::move(State));
    State->ConcatCTM(Placement);
    Device.UpdateTransform(*State, Placement);
    PlayForm(Form);
    State = TvlPDState::Restore(std::move(State));
    Device.RestoreState(*State);
  } catch (const std::exception&) {
  }
}

void TvlPDContentStream::PlayContent(TvlPDExportDevice& Device, std::string_view Data) {
  if (!State) return;
  FDevice = &Device;
  try {
    Run(reinterpret_cast<const uint8_t*>(Data.data()), Data.size());
  } catch (const std::exception&) {
  }
  Lexer.SetData(nullptr, 0);
}

// The average colour a tiling pattern paints, as a cheap stand-in for its
// tiles: for an uncoloured pattern the colour the scn gave in the
// underlying space; for a coloured one the mean of the device colours its
// cell paints in (each fill, text or image mask counted once), read from
// the cell's operators without playing them. False for another kind of
// pattern, or a cell that paints in no colour it names. A shading pattern
// paints as its shading's average colour.
bool TvlPDContentStream::TilingPatternColor(std::string_view Name, const TvlPDColorSpace* Underlying,
                                            const TvlPDColor& Color, int32_t* RGB) {
  TvlPDBaseObject* obj = FResources ? FResources->FindPattern(Name) : nullptr;
  if (TvlPDDictionary* shading = obj && !obj->AsStream() ? obj->AsDictionary() : nullptr) {
    // A shading pattern paints in its shading's average colour too.
    TvlPDBaseObject* type = shading->Get("PatternType");
    return type && type->IntegerValue() == 2 && ShadingColor(shading->Get("Shading"), RGB);
  }
  TvlPDStream* cell = obj ? obj->AsStream() : nullptr;
  if (!cell) return false;
  TvlPDDictionary* dict = cell->Dictionary();
  TvlPDBaseObject* type = dict->Get("PatternType");
  TvlPDBaseObject* paint = dict->Get("PaintType");
  if (!type || type->IntegerValue() != 1 || !paint) return false;
  if (paint->IntegerValue() == 2) {
    if (!Underlying) return false;
    Underlying->ToRGB(Color, RGB);
    return true;
  }
  if (paint->IntegerValue() != 1) return false;
  auto known = FCellColors.find(cell);
  if (known == FCellColors.end()) known = FCellColors.emplace(cell, CellColor(*cell)).first;
  if (!known->second) return false;
  std::copy(known->second->begin(), known->second->end(), RGB);
  return true;
}

bool TvlPDContentStream::ShadingColor(TvlPDBaseObject* Shading, int32_t* RGB) {
  if (!Shading) return false;
  TvlPDStream* stream = Shading->AsStream();
  TvlPDDictionary* dict = stream ? stream->Dictionary() : Shading->AsDictionary();
  if (!dict) return false;
  TvlPDBaseObject* type = dict->Get("ShadingType");
  const int64_t kind = type ? type->IntegerValue() : 0;
  if (kind < 1 || kind > 3) return false;
  // The colour space: a device space by name, a named resource, or an array.
  TvlPDBaseObject* csObject = dict->Get("ColorSpace");
  if (!csObject) return false;
  std::unique_ptr<TvlPDColorSpace> made;
  const TvlPDColorSpace* space = nullptr;
  if (csObject->IsName()) {
    space = FResources ? FResources->FindColorSpace(csObject->TextValue()) : nullptr;
    if (!space) made = DeviceColorSpaceFromName(csObject->TextValue(), false);
  } else {
    made = ColorSpaceFromObject(csObject, "");
  }
  if (made) space = made.get();
  if (!space || space->Family() == cfPattern) return false;
  // One function of the parameter (or of x and y, for a function-based
  // shading), or an array of one per colour component.
  TvlPDBaseObject* fnObject = dict->Get("Function");
  if (!fnObject) return false;
  std::vector<std::unique_ptr<TvlPDFunction>> functions;
  if (TvlPDArray* a = fnObject->AsArray()) {
    for (int i = 0; i < a->Count() && i < kMaxColorComponents; ++i)
      if (auto f = FunctionFromObject(a->Get(i))) functions.push_back(std::move(f));
      else return false;
  } else if (auto f = FunctionFromObject(fnObject)) {
    functions.push_back(std::move(f));
  }
  if (functions.empty()) return false;
  double lo = 0, hi = 1;
  if (TvlPDArray* d = dict->Get("Domain") ? dict->Get("Domain")->AsArray() : nullptr; d && d->Count() >= 2) {
    lo = d->GetNumber(0, 0);
    hi = d->GetNumber(1, 1);
  }
  const int components = space->ComponentCount();
  double sum[kMaxColorComponents] = {};
  constexpr int kSamples = 9;
  for (int s = 0; s < kSamples; ++s) {
    const double t = lo + (hi - lo) * s / (kSamples - 1);
    double in[kMaxFunctionArity] = {t, t};
    double out[kMaxFunctionArity] = {};
    int k = 0;
    for (const auto& f : functions) {
      double o[kMaxFunctionArity] = {};
      f->Evaluate(in, o);
      for (int j = 0; j < f->OutputCount && k < components; ++j) out[k++] = o[j];
    }
    for (int c = 0; c < components; ++c) sum[c] += std::isfinite(out[c]) ? out[c] : 0;
  }
  TvlPDColor color{};
  for (int c = 0; c < components && c < kMaxColorComponents; ++c)
    color[c] = FixedFromDouble(sum[c] / kSamples);
  space->ToRGB(color, RGB);
  return true;
}

void TvlPDContentStream::Op_sh(const TvlOperand* O, int) {
  int32_t rgb[3];
  if (O[0].Kind != TvlOperandKind::Name || !FResources) return;
  if (!ShadingColor(FResources->FindShading(Text(O[0])), rgb)) return;
  FDevice->PaintShading(*State, rgb);
}

std::optional<std::array<int32_t, 3>> TvlPDContentStream::CellColor(TvlPDStream& Cell) {
  // A cell is a few operators; a huge one is sampled from its start.
  constexpr size_t kMaxCellBytes = 64 * 1024;
  constexpr int kMaxCellTokens = 20000;
  AnsiString data;
  try {
    data = Cell.ReadAll(kMaxCellBytes);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  TvlPDContentLexer lexer(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  TvlPDColor current{};  // black, the initial fill colour
  int currentCount = 1;
  TvlPDColor numbers{};
  int count = 0;
  int64_t sum[3] = {0, 0, 0};
  int painted = 0;
  TvlOperand o;
  std::string_view op;
  for (int i = 0; i < kMaxCellTokens; ++i) {
    const auto t = lexer.Next(o, op);
    if (t == TvlPDContentLexer::tkEOF) break;
    if (t == TvlPDContentLexer::tkOperand) {
      if (o.IsNumber() && count < kMaxColorComponents) numbers[count++] = ColorComponent(o);
      continue;
    }
    if (t != TvlPDContentLexer::tkOperator) continue;
    // A colour of 1, 3 or 4 components is taken as gray, RGB or CMYK.
    if ((op == "g" && count >= 1) || (op == "rg" && count >= 3) || (op == "k" && count >= 4) ||
        ((op == "sc" || op == "scn") && (count == 1 || count == 3 || count == 4))) {
      const int n = op == "g" ? 1 : op == "rg" ? 3 : op == "k" ? 4 : count;
      current = {};
      std::copy(numbers.begin() + (count - n), numbers.begin() + count, current.begin());
      currentCount = n;
    } else if (op == "f" || op == "F" || op == "f*" || op == "B" || op == "B*" || op == "b" || op == "b*" ||
               op == "Do" || op == "Tj" || op == "TJ" || op == "'" || op == "\"") {
      int32_t rgb[3] = {0, 0, 0};
      if (auto space = DeviceColorSpaceForComponents(currentCount)) space->ToRGB(current, rgb);
      for (int k = 0; k < 3; ++k) sum[k] += rgb[k];
      ++painted;
    }
    count = 0;
    lexer.ClearPools();
  }
  if (painted == 0) return std::nullopt;
  std::array<int32_t, 3> rgb;
  for (int k = 0; k < 3; ++k) rgb[k] = static_cast<int32_t>(sum[k] / painted);
  return rgb;
}
