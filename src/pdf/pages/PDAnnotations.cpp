/*
 * Draws a page's annotation appearances onto an export device and gathers the document's links and
 * outline. Play picks each visible annotation's normal appearance and plays it fitted onto its
 * rectangle; a widget with no appearance goes to PlayFieldValue, which writes the field's value as
 * content in a font dictionary it builds itself. The objects it builds are held in FKeep until the
 * next Play clears them. Links and Outline reduce destinations to a page number and an optional
 * top through ResolveDestination, LookupName and PageNumberOf, whose page table is built on the
 * first call and then reused.
 */
#include "pdf/pages/PDAnnotations.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "pdf/content/PDContentStream.h"
#include "pdf/content/PDExportDevice.h"
#include "pdf/content/PDForm.h"
#include "pdf/content/PDOptionalContent.h"
#include "pdf/content/PDState.h"
#include "pdf/core/PDBaseObject.h"
#include "pdf/fonts/PDAdobeGlyphList.h"
#include "pdf/fonts/PDEncoding.h"
#include "pdf/pages/PDCatalog.h"
#include "pdf/pages/PDDocument.h"
#include "pdf/pages/PDPage.h"
#include "pdf/pages/PDPageTree.h"
#include "pdf/pages/PDResource.h"

// Holds what one synthesized field text was played with, so it outlives PlayFieldValue's return
// until FKeep is cleared. Resources is constructed over the dictionary that Object owns, so the
// two are kept together.
struct TvlPDAnnotationKeep {
  std::unique_ptr<TvlPDResource> Resources;
  std::unique_ptr<TvlPDBaseObject> Object;
  std::unique_ptr<TvlPDXObject> Form;
};

namespace {

// Annotation flags.
constexpr int kFlagHidden = 1 << 1;
constexpr int kFlagPrint = 1 << 2;
constexpr int kFlagNoView = 1 << 5;
// Form field flags.
constexpr int kFieldMultiline = 1 << 12;
// Radio and push buttons share the Btn type with check boxes; PlayFieldValue draws a box glyph
// only when neither of these bits is set.
constexpr int kFieldRadio = 1 << 15;
constexpr int kFieldPushButton = 1 << 16;
// Field dictionaries inherit through /Parent; chains are followed so far.
constexpr int kMaxParentDepth = 32;

// A rectangle of four numbers, normalised; false for anything else.
bool ReadRect(TvlPDBaseObject* Obj, TvlPDRect& Out) {
  // Entries past the fourth are ignored; a non-number or non-finite entry rejects the whole
  // rectangle. Corners are ordered, so [100 50 20 80] gives left 20, bottom 50, right 100, top 80.
  TvlPDArray* a = Obj ? Obj->AsArray() : nullptr;
  if (!a || a->Count() < 4) return false;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    TvlPDBaseObject* e = a->Get(i);
    if (!e || !e->IsNumber() || !std::isfinite(e->NumberValue())) return false;
    v[i] = e->NumberValue();
  }
  Out = TvlPDRect(std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3]));
  return true;
}

// An inheritable field entry: the widget's own, else its parents'.
TvlPDBaseObject* FieldEntry(TvlPDDictionary* Field, std::string_view Key) {
  // The nearest dictionary that has Key wins. The depth limit ends the walk on a Parent chain that
  // loops back on itself.
  for (int depth = 0; Field && depth < kMaxParentDepth; ++depth) {
    if (TvlPDBaseObject* v = Field->Get(Key)) return v;
    Field = Field->GetDictionary("Parent");
  }
  return nullptr;
}

// Four uppercase hex digits, most significant first: U+00E9 becomes "00E9". These form the codes
// of the hex string shown with the Identity-H field font.
void AppendUtf16Hex(AnsiString& Out, char16_t C) {
  static const char kHex[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) Out.push_back(kHex[(C >> shift) & 15]);
}

// Three decimals for content operands; a non-finite value is written as 0, so 10 gives "10.000".
AnsiString FormatNumber(double V) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", std::isfinite(V) ? V : 0.0);
  return buf;
}

}  // namespace

TvlPDAnnotations::TvlPDAnnotations(TvlPDDocument* Doc) : FDoc(Doc) {}
TvlPDAnnotations::~TvlPDAnnotations() = default;

// The leading bytes choose the decoding: FE FF for UTF-16BE, EF BB BF for UTF-8, anything else for
// PDFDocEncoding. In UTF-16 a trailing odd byte is dropped.
WideString TvlPDAnnotations::DecodeTextString(const AnsiString& Bytes) {
  WideString out;
  const auto* b = reinterpret_cast<const unsigned char*>(Bytes.data());
  const size_t n = Bytes.size();
  if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
    for (size_t i = 2; i + 1 < n; i += 2) out.push_back(static_cast<char16_t>(b[i] << 8 | b[i + 1]));
    return out;
  }
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    for (size_t i = 3; i < n;) {
      uint32_t c = b[i];
      // The lead byte gives the continuation count and keeps its payload bits: E2 98 92 has two,
      // starts from 0x2, then 0x98, then 0x2612. A sequence cut short at the end uses the bytes
      // that remain.
      int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
      if (extra) c &= 0x3F >> extra;
      ++i;
      for (int k = 0; k < extra && i < n; ++k, ++i) c = c << 6 | (b[i] & 0x3F);
      // Past the BMP the value becomes a surrogate pair: 0x1F600 gives 0xF600, then 0xD83D and
      // 0xDE00.
      if (c >= 0x10000) {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
      } else {
        out.push_back(static_cast<char16_t>(c));
      }
    }
    return out;
  }
  vl::TvlEncodingTable doc = vl::PDFDocEncoding();
  for (size_t i = 0; i < n; ++i) {
    // A byte's glyph name in PDFDocEncoding gives its character; a byte with no name, or whose
    // name maps to nothing, stands for itself.
    const uint16_t u = doc && doc[b[i]] ? vl::GlyphNameToUnicode(doc[b[i]], false) : 0;
    out.push_back(static_cast<char16_t>(u ? u : b[i]));
  }
  return out;
}

// ---- appearances

void TvlPDAnnotations::Play(TvlPDPage& Page, TvlPDExportDevice& Device, const TvlPDState& PageState) {
  TvlPDDictionary* pageDict = Page.Dictionary();
  TvlPDArray* annots = pageDict ? pageDict->GetArray("Annots") : nullptr;
  // Cleared before the Annots check, so the previous page's synthesized field fonts are released
  // even when this page has no annotations.
  FKeep.clear();
  if (!annots) return;
  TvlPDCatalog* catalog = FDoc ? FDoc->GetCatalog() : nullptr;
  const TvlPDOptionalContent* oc = catalog ? catalog->GetOptionalContent() : nullptr;
  TvlPDResource* pageResources = Page.GetResources();
  // Stands in as the resource owner when the page has no resources of its own.
  TvlPDResource empty(FDoc, nullptr);
  std::unordered_set<const TvlPDBaseObject*> seen;
  const int count = std::min(annots->Count(), kMaxAnnotations);
  for (int i = 0; i < count; ++i) {
    // Links and pop-ups draw nothing: read afresh and let go, so that they
    // do not fill the cache page after page. One that draws is taken from
    // the cache, which its appearance points into.
    TvlPDObjectPtr held;
    TvlPDBaseObject* a = annots->GetDirect(i);
    if (a && a->IsIndirectRef()) a = FDoc ? FDoc->FetchTransient(a->ObjectNumber, held) : annots->Get(i);
    TvlPDDictionary* annot = a ? a->AsDictionary() : nullptr;
    if (!annot) continue;
    const AnsiString subtype = annot->GetName("Subtype");
    if (subtype == "Link" || subtype == "Popup") continue;
    // An annotation fetched transiently is fetched again through the cache, because its appearance
    // stream must stay valid while it plays.
    if (held) {
      a = annots->Get(i);
      annot = a ? a->AsDictionary() : nullptr;
      if (!annot) continue;
    }
    // An annotation listed twice in Annots is drawn once.
    if (!seen.insert(annot).second) continue;
    const int flags = annot->GetInteger("F", 0);
    // What a viewer does not show stays out, as a reader of the page sees it.
    if (flags & (kFlagHidden | kFlagNoView)) continue;
    // Widgets, free text and stamps are drawn whatever their Print flag; every other subtype needs
    // the flag.
    const bool prints = subtype == "Widget" || subtype == "FreeText" || subtype == "Stamp" ||
                        (flags & kFlagPrint);
    if (!prints) continue;
    if (oc && oc->IsHidden(annot->Get("OC"))) continue;
    TvlPDRect rect;
    if (!ReadRect(annot->Get("Rect"), rect)) continue;

    TvlPDDictionary* ap = annot->GetDictionary("AP");
    TvlPDBaseObject* appearance = ap ? ap->Get("N") : nullptr;
    // When N is a dictionary of states, the one named by AS is used, else Off; a state that is not
    // a stream leaves no appearance.
    if (appearance && !appearance->IsStream()) {
      // A dictionary of appearance states: the one named by AS.
      TvlPDDictionary* states = appearance->AsDictionary();
      appearance = nullptr;
      if (states) {
        const AnsiString state = annot->GetName("AS");
        appearance = state.empty() ? nullptr : states->Get(state);
        if (!appearance) appearance = states->Get("Off");
        if (appearance && !appearance->IsStream()) appearance = nullptr;
      }
    }
    // Only widgets have a fallback; any other annotation without a usable appearance draws
    // nothing.
    if (!appearance) {
      if (subtype == "Widget") PlayFieldValue(Page, Device, PageState, annot);
      continue;
    }
    TvlPDResourceLookup* owner = pageResources ? static_cast<TvlPDResourceLookup*>(pageResources) : &empty;
    auto form = XObjectFromDictionary(FDoc, owner, {}, appearance, true);
    if (!form || form->Kind != xkForm) continue;
    TvlPDDictionary* fd = appearance->AsStream()->Dictionary();
    // The form's box through its matrix, fitted onto the rectangle.
    TvlPDRect box;
    if (!ReadRect(fd->Get("BBox"), box)) continue;
    const TvlPDMatrix m = TvlPDMatrix::FromObject(fd->Get("Matrix"));
    double xs[4], ys[4];
    m.Transform(box.Left, box.Bottom, xs[0], ys[0]);
    m.Transform(box.Right, box.Bottom, xs[1], ys[1]);
    m.Transform(box.Right, box.Top, xs[2], ys[2]);
    m.Transform(box.Left, box.Top, xs[3], ys[3]);
    const double x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
    const double y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
    const double sx = x1 - x0 > 1e-9 ? rect.Width() / (x1 - x0) : 1;
    const double sy = y1 - y0 > 1e-9 ? rect.Height() / (y1 - y0) : 1;
    const TvlPDMatrix placement(sx, 0, 0, sy, rect.Left - x0 * sx, rect.Bottom - y0 * sy);
    TvlPDContentStream player(FDoc, &Page, owner, nullptr);
    // Each annotation plays on a clone of the page state, so its drawing leaves the page's state
    // as it was.
    player.State = PageState.Clone();
    Device.BeginAnnotation(*player.State);
    player.DisplayForm(Device, static_cast<TvlPDForm&>(*form), placement);
  }
}

// A widget without an appearance: the field's value as text in the
// rectangle, in the font and size of the field's default appearance.
void TvlPDAnnotations::PlayFieldValue(TvlPDPage& Page, TvlPDExportDevice& Device,
                                      const TvlPDState& PageState, TvlPDDictionary* Widget) {
  TvlPDRect rect;
  if (!ReadRect(Widget->Get("Rect"), rect)) return;
  const AnsiString type = [&] {
    TvlPDBaseObject* ft = FieldEntry(Widget, "FT");
    return ft && ft->IsName() ? ft->TextValue() : AnsiString();
  }();
  TvlPDBaseObject* ffObj = FieldEntry(Widget, "Ff");
  const int ff = ffObj && ffObj->IsInteger() ? ffObj->IntegerValue() : 0;
  TvlPDBaseObject* v = FieldEntry(Widget, "V");
  WideString value;
  // Text and choice values may be a string or a name; an array of choices is joined with ", ",
  // taking at most 1000 entries.
  if (type == "Tx" || type == "Ch") {
    auto text = [&](TvlPDBaseObject* o) {
      if (o && o->IsString()) return DecodeTextString(static_cast<TvlPDString*>(o)->Bytes());
      if (o && o->IsName()) return DecodeTextString(o->TextValue());
      return WideString();
    };
    if (TvlPDArray* many = v ? v->AsArray() : nullptr) {
      for (int i = 0; i < many->Count() && i < 1000; ++i) {
        if (!value.empty()) value += u", ";
        value += text(many->Get(i));
      }
    } else {
      value = text(v);
    }
  } else if (type == "Btn" && !(ff & (kFieldRadio | kFieldPushButton))) {
    // A check box is on for any name other than Off and shows U+2612; otherwise it shows U+2610.
    const bool on = v && v->IsName() && v->TextValue() != "Off";
    value = on ? u"\u2612" : u"\u2610";
  }
  if (value.empty()) return;

  // Font size from the default appearance ("/Helv 10 Tf 0 g"); 0 means
  // fit the box.
  TvlPDBaseObject* da = FieldEntry(Widget, "DA");
  TvlPDCatalog* catalog = FDoc ? FDoc->GetCatalog() : nullptr;
  TvlPDDictionary* acro = catalog ? catalog->GetAcroForm() : nullptr;
  // A field with no DA of its own or from its parents takes the form-wide DA.
  if (!da && acro) da = acro->Get("DA");
  double size = 0;
  AnsiString colour = "0 g";
  if (da && da->IsString()) {
    const AnsiString s = static_cast<TvlPDString*>(da)->Bytes();
    // The size is the run of digits and dots just before Tf: in "/Helv 10 Tf 0 g", Tf is at 9, the
    // space before it is skipped, and "10" gives 10. A minus sign is not part of that run.
    const size_t tf = s.find("Tf");
    if (tf != AnsiString::npos) {
      size_t e = tf;
      while (e > 0 && s[e - 1] == ' ') --e;
      size_t b = e;
      while (b > 0 && (std::isdigit(static_cast<unsigned char>(s[b - 1])) || s[b - 1] == '.')) --b;
      if (b < e) size = std::atof(s.substr(b, e - b).c_str());
    }
    // The last rg, g or k found, tried in that order, brings its operands: 3, 1 or 4 tokens walked
    // back over. The walk also stops at an 'f', so the Tf of "Tf0 g" stays out. "/Helv 10 Tf 0 g"
    // gives "0 g", which is also the default.
    for (const char* op : {" rg", " g", " k"}) {
      const size_t p = s.rfind(op);
      if (p == AnsiString::npos) continue;
      size_t b = p;
      const int operands = op[1] == 'r' ? 3 : op[1] == 'k' ? 4 : 1;
      for (int k = 0; k < operands && b > 0; ++k) {
        while (b > 0 && s[b - 1] == ' ') --b;
        while (b > 0 && s[b - 1] != ' ' && s[b - 1] != 'f') --b;
      }
      colour = s.substr(b, p + std::char_traits<char>::length(op) - b);
      break;
    }
  }
  // Line breaks start a new line only in a multiline field; elsewhere each one becomes a space.
  std::vector<WideString> lines(1);
  for (char16_t c : value) {
    if (c == u'\r' || c == u'\n') {
      if (ff & kFieldMultiline) lines.emplace_back();
      else lines.back().push_back(u' ');
    } else {
      lines.back().push_back(c);
    }
  }
  const double h = rect.Height();
  // With size 0 or unreadable, the box is shared among the lines and clamped to 4..12: a 20-unit
  // box with one line gives 14, so 12.
  if (!(size > 0)) size = std::clamp(h * 0.7 / static_cast<double>(lines.size()), 4.0, 12.0);

  // The text is shown in a font made for it: a composite font whose codes
  // are the characters themselves, so any character of the value passes.
  auto keep = std::make_unique<TvlPDAnnotationKeep>();
  // A Type0 font with Identity-H and an Identity CIDFontType2 descendant, so each UTF-16 unit of
  // the value is its own code. It has no program and a default width of 556, which is 0.556 of the
  // size for every glyph.
  auto fontDict = std::make_unique<TvlPDDictionary>();
  fontDict->AddValue("Type", std::make_unique<TvlPDName>("Font"));
  fontDict->AddValue("Subtype", std::make_unique<TvlPDName>("Type0"));
  fontDict->AddValue("BaseFont", std::make_unique<TvlPDName>("Helvetica"));
  fontDict->AddValue("Encoding", std::make_unique<TvlPDName>("Identity-H"));
  auto cid = std::make_unique<TvlPDDictionary>();
  cid->AddValue("Type", std::make_unique<TvlPDName>("Font"));
  cid->AddValue("Subtype", std::make_unique<TvlPDName>("CIDFontType2"));
  cid->AddValue("BaseFont", std::make_unique<TvlPDName>("Helvetica"));
  cid->AddValue("DW", std::make_unique<TvlPDInteger>(556));
  auto info = std::make_unique<TvlPDDictionary>();
  info->AddValue("Registry", std::make_unique<TvlPDString>("Adobe"));
  info->AddValue("Ordering", std::make_unique<TvlPDString>("Identity"));
  info->AddValue("Supplement", std::make_unique<TvlPDInteger>(0));
  cid->AddValue("CIDSystemInfo", std::move(info));
  auto descendants = std::make_unique<TvlPDArray>();
  descendants->Add(std::move(cid));
  fontDict->AddValue("DescendantFonts", std::move(descendants));
  auto fonts = std::make_unique<TvlPDDictionary>();
  fonts->AddValue("VlField", std::move(fontDict));
  auto resDict = std::make_unique<TvlPDDictionary>();
  resDict->AddValue("Font", std::move(fonts));
  keep->Resources = std::make_unique<TvlPDResource>(FDoc, resDict.get());
  keep->Object = std::move(resDict);

  AnsiString content = "BT " + colour + " /VlField " + FormatNumber(size) + " Tf ";
  // Multiline text starts at the top less a 2-unit margin and one size. Single-line text is
  // centred with 0.22 of the size below the baseline: a box 20 high at size 12 gives 6.64. Text
  // starts 2 units in, with leading of 1.15 times the size.
  const double firstBaseline =
      lines.size() > 1 || (ff & kFieldMultiline) ? h - 2 - size : (h - size) / 2 + 0.22 * size;
  content += FormatNumber(size * 1.15) + " TL 2 " + FormatNumber(firstBaseline) + " Td ";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) content += "T* ";
    content += "<";
    for (char16_t c : lines[i]) AppendUtf16Hex(content, c);
    content += "> Tj ";
  }
  content += "ET";

  TvlPDContentStream player(FDoc, &Page, keep->Resources.get(), nullptr);
  player.State = PageState.Clone();
  TvlPDState& st = *player.State;
  Device.BeginAnnotation(st);
  Device.SaveState(st);
  // The translation to the rectangle's corner is bracketed by a save and restore, so it does not
  // leak past this widget.
  player.State = TvlPDState::Save(std::move(player.State));
  const TvlPDMatrix at(1, 0, 0, 1, rect.Left, rect.Bottom);
  player.State->ConcatCTM(at);
  Device.UpdateTransform(*player.State, at);
  player.PlayContent(Device, content);
  player.State = TvlPDState::Restore(std::move(player.State));
  Device.RestoreState(*player.State);
  FKeep.push_back(std::move(keep));
}

// ---- links, destinations and the outline

int TvlPDAnnotations::PageNumberOf(TvlPDBaseObject* PageRef) {
  // The page table is built only on the first call. A page that fails to load leaves -1 in its
  // slot, and a failure of the whole walk keeps what was built so far.
  if (!FPagesRead) {
    FPagesRead = true;
    try {
      // The pages the tree holds, not the count it claims.
      TvlPDCatalog* catalog = FDoc ? FDoc->GetCatalog() : nullptr;
      const int count = catalog ? catalog->GetPageTree()->PagesFound() : 0;
      for (int n = 1; n <= count; ++n) {
        TvlPDPage* p = nullptr;
        try {
          p = FDoc->GetPage(n);
        } catch (const std::exception&) {
        }
        const int32_t number = p && p->Dictionary() ? p->Dictionary()->ObjectNumber : -1;
        FPageObjects.push_back(number);
        if (number >= 0) FPageOfObject.emplace(number, n);
      }
    } catch (const std::exception&) {
    }
  }
  if (!PageRef) return 0;
  if (PageRef->IsInteger()) {
    // Remote-style destinations number pages from 0.
    const int n = PageRef->IntegerValue() + 1;
    return n >= 1 && n <= static_cast<int>(FPageObjects.size()) ? n : 0;
  }
  // A reference is matched by object number alone; one that names no page gives 0.
  auto it = FPageOfObject.find(PageRef->ObjectNumber);
  return it == FPageOfObject.end() ? 0 : it->second;
}

TvlPDBaseObject* TvlPDAnnotations::LookupName(const AnsiString& Name) {
  TvlPDCatalog* catalog = FDoc ? FDoc->GetCatalog() : nullptr;
  TvlPDDictionary* root = catalog ? catalog->Dictionary() : nullptr;
  if (!root) return nullptr;
  // PDF 1.1: a dictionary of names.
  if (TvlPDDictionary* dests = root->GetDictionary("Dests"))
    if (TvlPDBaseObject* d = dests->Get(Name)) return d;
  TvlPDDictionary* names = root->GetDictionary("Names");
  TvlPDDictionary* node = names ? names->GetDictionary("Dests") : nullptr;
  // The name tree, walked down by its limits; every node once.
  std::vector<TvlPDDictionary*> stack;
  std::unordered_set<const TvlPDDictionary*> visited;
  if (node) stack.push_back(node);
  int budget = kMaxNameTreeNodes;
  while (!stack.empty() && budget-- > 0) {
    TvlPDDictionary* n = stack.back();
    stack.pop_back();
    if (!visited.insert(n).second) continue;
    // A node whose string Limits exclude Name is skipped with its whole subtree. The comparison is
    // by bytes.
    if (TvlPDArray* limits = n->GetArray("Limits"); limits && limits->Count() >= 2) {
      TvlPDBaseObject* lo = limits->Get(0);
      TvlPDBaseObject* hi = limits->Get(1);
      if (lo && hi && lo->IsString() && hi->IsString()) {
        const AnsiString l = static_cast<TvlPDString*>(lo)->Bytes();
        const AnsiString h = static_cast<TvlPDString*>(hi)->Bytes();
        if (Name < l || Name > h) continue;
      }
    }
    if (TvlPDArray* pairs = n->GetArray("Names")) {
      for (int i = 0; i + 1 < pairs->Count(); i += 2) {
        TvlPDBaseObject* k = pairs->Get(i);
        if (k && k->IsString() && static_cast<TvlPDString*>(k)->Bytes() == Name) return pairs->Get(i + 1);
      }
    }
    // Kids are pushed in reverse, so the leftmost is searched first. The visited set and the
    // budget stop trees that repeat or loop.
    if (TvlPDArray* kids = n->GetArray("Kids"))
      for (int i = kids->Count() - 1; i >= 0; --i)
        if (TvlPDBaseObject* k = kids->Get(i); k && k->AsDictionary()) stack.push_back(k->AsDictionary());
  }
  return nullptr;
}

TvlPDDestination TvlPDAnnotations::ResolveDestination(TvlPDBaseObject* Dest, int Depth) {
  TvlPDDestination out;
  // The depth limit ends chains of names and dictionaries that lead to each other.
  if (!Dest || Depth > 4) return out;
  if (Dest->IsName()) return ResolveDestination(LookupName(Dest->TextValue()), Depth + 1);
  if (Dest->IsString()) return ResolveDestination(LookupName(static_cast<TvlPDString*>(Dest)->Bytes()), Depth + 1);
  // A named destination's value may be a dictionary with /D.
  if (TvlPDDictionary* d = Dest->AsDictionary()) return ResolveDestination(d->Get("D"), Depth + 1);
  TvlPDArray* a = Dest->AsArray();
  if (!a || a->Count() < 2) return out;
  // An indirect first entry is kept unresolved, so its object number can pick the page; a direct
  // one (a page index) is read as it stands.
  out.Page = PageNumberOf(a->GetDirect(0) && a->GetDirect(0)->IsIndirectRef() ? a->GetDirect(0) : a->Get(0));
  TvlPDBaseObject* kind = a->Get(1);
  const AnsiString k = kind && kind->IsName() ? kind->TextValue() : AnsiString();
  // Top comes from [page /XYZ left top zoom], [page /FitH top] or [page /FitBH top], or from [page
  // /FitR left bottom right top]. Other kinds leave HasTop false.
  int topIndex = -1;
  if (k == "XYZ") topIndex = 3;
  else if (k == "FitH" || k == "FitBH") topIndex = 2;
  else if (k == "FitR") topIndex = 5;
  if (topIndex > 0 && topIndex < a->Count()) {
    TvlPDBaseObject* t = a->Get(topIndex);
    if (t && t->IsNumber() && std::isfinite(t->NumberValue())) {
      out.HasTop = true;
      out.Top = t->NumberValue();
    }
  }
  return out;
}

std::vector<TvlPDLink> TvlPDAnnotations::Links(TvlPDPage& Page) {
  std::vector<TvlPDLink> out;
  TvlPDDictionary* pageDict = Page.Dictionary();
  TvlPDArray* annots = pageDict ? pageDict->GetArray("Annots") : nullptr;
  if (!annots) return out;
  TvlPDCatalog* catalog = FDoc ? FDoc->GetCatalog() : nullptr;
  const TvlPDOptionalContent* oc = catalog ? catalog->GetOptionalContent() : nullptr;
  const int count = std::min(annots->Count(), kMaxAnnotations);
  for (int i = 0; i < count; ++i) {
    // Read afresh and let go: the links of every page are gathered before
    // the first is converted, and again as each page is written.
    TvlPDObjectPtr held;
    TvlPDBaseObject* a = annots->GetDirect(i);
    if (a && a->IsIndirectRef()) a = FDoc ? FDoc->FetchTransient(a->ObjectNumber, held) : annots->Get(i);
    TvlPDDictionary* annot = a ? a->AsDictionary() : nullptr;
    if (!annot || annot->GetName("Subtype") != "Link") continue;
    // Only the Hidden flag and optional content exclude a link here; the Print flag does not
    // matter.
    if ((annot->GetInteger("F", 0) & kFlagHidden) || (oc && oc->IsHidden(annot->Get("OC")))) continue;
    TvlPDLink link;
    if (!ReadRect(annot->Get("Rect"), link.Area)) continue;
    // An A action takes precedence over Dest, and only URI and GoTo actions are read.
    if (TvlPDDictionary* action = annot->GetDictionary("A")) {
      const AnsiString s = action->GetName("S");
      if (s == "URI") {
        TvlPDBaseObject* uri = action->Get("URI");
        if (uri && uri->IsString()) link.URI = DecodeTextString(static_cast<TvlPDString*>(uri)->Bytes());
      } else if (s == "GoTo") {
        link.Destination = ResolveDestination(action->Get("D"));
      }
    } else if (TvlPDBaseObject* dest = annot->Get("Dest")) {
      link.Destination = ResolveDestination(dest);
    }
    // A link is kept only with a URI or a destination that reached a page.
    if (!link.URI.empty() || link.Destination.Page > 0) out.push_back(std::move(link));
  }
  return out;
}

std::vector<TvlPDOutlineEntry> TvlPDAnnotations::Outline() {
  std::vector<TvlPDOutlineEntry> out;
  TvlPDCatalog* catalog = FDoc ? FDoc->GetCatalog() : nullptr;
  TvlPDDictionary* root = catalog ? catalog->Dictionary() : nullptr;
  TvlPDDictionary* outlines = root ? root->GetDictionary("Outlines") : nullptr;
  if (!outlines) return out;
  // The root is marked as visited, so an item pointing back to it is not listed.
  std::unordered_set<const TvlPDDictionary*> visited{outlines};
  // Depth first: (item, level) pairs still to visit, siblings in order.
  std::vector<std::pair<TvlPDDictionary*, int>> stack;
  if (TvlPDDictionary* first = outlines->GetDictionary("First")) stack.emplace_back(first, 0);
  while (!stack.empty() && static_cast<int>(visited.size()) <= kMaxOutlineEntries) {
    auto [item, level] = stack.back();
    stack.pop_back();
    if (!item || !visited.insert(item).second) continue;
    TvlPDOutlineEntry e;
    e.Level = level;
    TvlPDBaseObject* title = item->Get("Title");
    if (title && title->IsString()) e.Title = DecodeTextString(static_cast<TvlPDString*>(title)->Bytes());
    if (TvlPDBaseObject* d = item->Get("Dest")) {
      e.Destination = ResolveDestination(d);
    } else if (TvlPDDictionary* action = item->GetDictionary("A")) {
      if (action->GetName("S") == "GoTo") e.Destination = ResolveDestination(action->Get("D"));
    }
    out.push_back(std::move(e));
    // The next sibling after this item's children.
    if (TvlPDDictionary* next = item->GetDictionary("Next")) stack.emplace_back(next, level);
    if (TvlPDDictionary* child = item->GetDictionary("First"); child && level < 64)
      stack.emplace_back(child, level + 1);
  }
  return out;
}
