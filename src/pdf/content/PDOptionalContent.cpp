/*
 * Collects the off groups of the default configuration once, keyed both by object address and by
 * object number, and answers visibility queries from that set. A plain group is looked up
 * directly. A membership dictionary either evaluates its visibility expression recursively or
 * applies its policy to a count of the listed groups that are on.
 */
#include "pdf/content/PDOptionalContent.h"

#include <vector>

#include "pdf/core/PDBaseObject.h"

namespace {
// Visibility expressions nest; a malformed one that loops through
// references must end.
constexpr int kMaxExpressionDepth = 32;
}  // namespace

const void* TvlPDOptionalContent::Key(const TvlPDBaseObject* Group) { return Group; }

TvlPDOptionalContent::TvlPDOptionalContent(TvlPDDictionary* OCProperties) {
  if (!OCProperties) return;
  TvlPDDictionary* config = OCProperties->GetDictionary("D");
  if (!config) return;
  auto addOff = [&](TvlPDBaseObject* Group) {
    if (!Group || !Group->AsDictionary()) return;
    FOff.insert(Key(Group));
    // Objects with a negative number are tracked only by address.
    if (Group->ObjectNumber >= 0) FOffNumbers.insert(Group->ObjectNumber);
  };
  auto remove = [&](TvlPDBaseObject* Group) {
    if (!Group) return;
    FOff.erase(Key(Group));
    if (Group->ObjectNumber >= 0) FOffNumbers.erase(Group->ObjectNumber);
  };
  // BaseState OFF starts with every listed group off, and the ON array turns some back on. Any
  // other base state leaves everything on except the OFF array, and the ON array is then not read.
  if (config->GetName("BaseState") == "OFF") {
    if (TvlPDArray* all = OCProperties->GetArray("OCGs"))
      for (int i = 0; i < all->Count(); ++i) addOff(all->Get(i));
    if (TvlPDArray* on = config->GetArray("ON"))
      for (int i = 0; i < on->Count(); ++i) remove(on->Get(i));
  } else if (TvlPDArray* off = config->GetArray("OFF")) {
    for (int i = 0; i < off->Count(); ++i) addOff(off->Get(i));
  }
}

bool TvlPDOptionalContent::GroupOff(const TvlPDBaseObject* Group) const {
  if (!Group) return false;
  // The address is checked first, then the object number, so a group reached through a different
  // object with the same number is still found.
  if (FOff.count(Key(Group))) return true;
  return Group->ObjectNumber >= 0 && FOffNumbers.count(Group->ObjectNumber) > 0;
}

bool TvlPDOptionalContent::ExpressionOn(const TvlPDBaseObject* Expr, int Depth) const {
  // Null and over-deep expressions count as on, so nesting past the limit shows content rather
  // than hiding it.
  if (!Expr || Depth > kMaxExpressionDepth) return true;
  if (Expr->AsDictionary()) return !GroupOff(Expr);
  const TvlPDArray* a = Expr->AsArray();
  if (!a || a->Count() == 0) return true;
  TvlPDBaseObject* op = a->Get(0);
  const AnsiString name = op && op->IsName() ? op->TextValue() : AnsiString();
  // A Not with no operand is on.
  if (name == "Not") return a->Count() < 2 || !ExpressionOn(a->Get(1), Depth + 1);
  const bool isAnd = name == "And";
  // Unknown operators count as on. An And with no operands is on and an Or with none is off,
  // because all and any start that way.
  if (!isAnd && name != "Or") return true;
  bool any = false, all = true;
  for (int i = 1; i < a->Count(); ++i) {
    const bool on = ExpressionOn(a->Get(i), Depth + 1);
    any = any || on;
    all = all && on;
  }
  return isAnd ? all : any;
}

bool TvlPDOptionalContent::IsHidden(const TvlPDBaseObject* OC) const {
  // With no group off, nothing can be hidden, whatever the expression or policy.
  if (!OC || FOff.empty()) return false;
  const TvlPDDictionary* d = OC->AsDictionary();
  if (!d) return false;
  const AnsiString type = d->GetName("Type");
  // Anything not typed OCMD is treated as a group.
  if (type != "OCMD") return GroupOff(d);
  // A VE, when present, decides alone; the OCGs and P entries are then not read.
  if (TvlPDBaseObject* ve = d->Get("VE")) return !ExpressionOn(ve, 0);
  // Membership by policy over the listed groups (AnyOn when absent).
  std::vector<TvlPDBaseObject*> groups;
  if (TvlPDBaseObject* g = d->Get("OCGs")) {
    if (TvlPDArray* a = g->AsArray()) {
      for (int i = 0; i < a->Count(); ++i)
        if (TvlPDBaseObject* e = a->Get(i)) groups.push_back(e);
    } else if (g->AsDictionary()) {
      groups.push_back(g);
    }
  }
  if (groups.empty()) return false;
  int on = 0;
  for (TvlPDBaseObject* g : groups)
    if (!GroupOff(g)) ++on;
  const int n = static_cast<int>(groups.size());
  const AnsiString policy = d->GetName("P");
  // Example with three groups, one of them off (on = 2): AllOn hides, AnyOff shows, AllOff hides,
  // and the default AnyOn shows.
  if (policy == "AllOn") return on != n;
  if (policy == "AnyOff") return on == n;
  if (policy == "AllOff") return on != 0;
  return on == 0;
}
