/*
 * Turns one laid-out page into a single line of JSON. LayoutJson writes the page size and text
 * area, then the head and foot columns, each section (as a table of cells or as its columns), the
 * image boxes and the given reasons. TvlJson appends everything to one string and decides on its
 * own where a comma is due, so the helper functions only emit keys and values in order. Numbers
 * are rounded to two decimals with trailing zeros cut, so equal layouts give equal text.
 */
#include "formatter/vlFormatterDump.h"

#include <cmath>
#include <cstdio>

#include "formatter/vlFormatterTables.h"

namespace vlfmt {

namespace {

class TvlJson {
public:
  std::string Out;

  void Key(const char* Name) {
    Comma();
    Quote(Name);
    Out += ':';
    FFresh = true;
  }
  void Open(char C) {
    Comma();
    Out += C;
    FFresh = true;
  }
  void Close(char C) {
    Out += C;
    FFresh = false;
  }
  // Non-finite values are written as null, since JSON has no NaN or infinity. Example: 12.5 prints
  // as "12.50" and becomes "12.5"; 3 prints as "3.00" and becomes "3"; -0.001 prints as "-0.00",
  // becomes "-0" and is written as "0".
  void Number(double V) {
    Comma();
    if (!std::isfinite(V)) {
      Out += "null";
      return;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", V);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    Out += s == "-0" ? "0" : s;
  }
  void Bool(bool V) {
    Comma();
    Out += V ? "true" : "false";
  }
  void String(const std::string& S) {
    Comma();
    Quote(S);
  }
  void Quote(const std::string& S) {
    Out += '"';
    for (unsigned char c : S) {
      if (c == '"' || c == '\\') {
        Out += '\\';
        Out += static_cast<char>(c);
      } else if (c < 0x20) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        Out += buf;
      } else {
        Out += static_cast<char>(c);
      }
    }
    Out += '"';
  }
  void Box(const char* Name, double L, double T, double R, double B) {
    Key(Name);
    Open('[');
    for (double v : {L, T, R, B}) Number(v);
    Close(']');
  }

private:
  // True right after an opening bracket or a key, so the next item gets no leading comma. Close
  // clears it, so a sibling written after a closed container does get one.
  bool FFresh = true;
  void Comma() {
    if (!FFresh) Out += ',';
    FFresh = false;
  }
};

void Runs(TvlJson& J, const TvlFormatterTextLine& L) {
  J.Key("runs");
  J.Open('[');
  for (const auto& r : L.Texts) {
    J.Open('{');
    J.Key("text");
    J.String(vl::WideToUtf8(r->Text));
    J.Key("left");
    J.Number(r->Left);
    J.Key("right");
    J.Number(r->Right);
    J.Key("font");
    J.String(r->Font.Name);
    J.Key("size");
    J.Number(r->Font.Size);
    // Bold, italic and link keys appear only when set; an absent key means false or no link.
    if (r->Font.Style.Contains(fsBold)) J.Key("bold"), J.Bool(true);
    if (r->Font.Style.Contains(fsItalic)) J.Key("italic"), J.Bool(true);
    if (r->Link >= 0) J.Key("link"), J.Number(r->Link);
    J.Close('}');
  }
  J.Close(']');
}

void Line(TvlJson& J, const TvlFormatterTextLine& L) {
  J.Open('{');
  // The "baseline" key carries the line's Top, which for text is its baseline.
  J.Key("baseline");
  J.Number(L.Top);
  J.Key("left");
  J.Number(L.Left);
  J.Key("right");
  J.Number(L.Right());
  J.Key("height");
  J.Number(L.Height());
  if (L.IsListItem) J.Key("listItem"), J.Bool(true);
  if (L.BreakAfter) J.Key("breakAfter"), J.Bool(true);
  Runs(J, L);
  J.Close('}');
}

void Paragraph(TvlJson& J, const TvlFormatterParagraph& P) {
  static const char* const kAlign[] = {"left", "right", "center", "justify"};
  J.Open('{');
  J.Box("box", P.Rect.Left, P.Rect.Top, P.Rect.Right, P.Rect.Bottom);
  J.Key("align");
  // Alignments 0 to 3 map to names; any other value is written as "?" instead of indexing past the
  // table.
  J.String(P.Alignment < 4 ? kAlign[P.Alignment] : "?");
  J.Key("lineSpacing");
  J.Number(P.LineSpacing);
  J.Key("spaceBefore");
  J.Number(P.SpaceBefore);
  J.Key("leftIndent");
  J.Number(P.LeftIndent);
  if (P.FirstIndent != 0) J.Key("firstIndent"), J.Number(P.FirstIndent);
  if (P.RightToLeft) J.Key("rtl"), J.Bool(true);
  if (P.IsFiller) J.Key("filler"), J.Bool(true);
  // ListKind 1 is written as "bullet" and 2 as "number"; 0 writes no key.
  if (P.ListKind() != 0) J.Key("list"), J.String(P.ListKind() == 1 ? "bullet" : "number");
  J.Key("lines");
  J.Open('[');
  for (const TvlFormatterTextLine* l : P.Lines) Line(J, *l);
  J.Close(']');
  J.Close('}');
}

void Column(TvlJson& J, const TvlFormatterColumn& C) {
  J.Open('{');
  J.Box("box", C.Rect.Left, C.Rect.Top, C.Rect.Right, C.Rect.Bottom);
  J.Key("paragraphs");
  J.Open('[');
  for (const auto& p : C.Paragraphs) Paragraph(J, *p);
  J.Close(']');
  J.Close('}');
}

void Table(TvlJson& J, const TvlFormatterTable& T) {
  J.Open('{');
  J.Box("box", T.Rect.Left, T.Rect.Top, T.Rect.Right, T.Rect.Bottom);
  J.Key("ruled");
  J.Bool(T.Ruled);
  J.Key("rows");
  J.Number(T.RowCount);
  J.Key("cols");
  J.Number(T.ColumnCount);
  J.Key("cells");
  J.Open('[');
  // Cells nest three deep: rows, then the cells of a row, then the lines of a cell.
  for (const auto& row : T.Rows) {
    J.Open('[');
    for (const auto& cell : row) {
      J.Open('[');
      for (const TvlFormatterTextLine* l : cell) Line(J, *l);
      J.Close(']');
    }
    J.Close(']');
  }
  J.Close(']');
  J.Close('}');
}

}  // namespace

// The text area is the page less its margins. Example: width 612 with left and right margins of 72
// gives the box [72, top, 540, bottom]. The output ends with a newline, one page per line.
std::string LayoutJson(const TvlFormatterPage& Page, const std::vector<std::string>& Reasons) {
  const TvlPageGeometry& g = Page.Context().Geometry;
  TvlJson J;
  J.Open('{');
  J.Key("page");
  J.Number(Page.Number);
  J.Key("width");
  J.Number(g.Width);
  J.Key("height");
  J.Number(g.Height);
  J.Box("textArea", g.LeftMargin, g.TopMargin, g.Width - g.RightMargin, g.Height - g.BottomMargin);
  if (Page.Head) J.Key("head"), Column(J, *Page.Head);
  if (Page.Foot) J.Key("foot"), Column(J, *Page.Foot);
  J.Key("sections");
  J.Open('[');
  for (const auto& s : Page.Sections) {
    J.Open('{');
    J.Box("box", s->Rect.Left, s->Rect.Top, s->Rect.Right, s->Rect.Bottom);
    J.Key("kind");
    // A section is written as a table only when it is flagged and actually holds a table object. A
    // flagged section without one falls back to "band" or "flow" and is written with its columns.
    J.String(s->IsTable && s->Table ? "table" : s->IsBand() ? "band" : "flow");
    if (s->IsTable && s->Table) {
      J.Key("table");
      Table(J, static_cast<const TvlFormatterTable&>(*s->Table));
    } else {
      J.Key("columns");
      J.Open('[');
      // Only column elements among Contents are written; any other element kind is skipped.
      for (const TvlFormatterElement* e : s->Contents)
        if (e->Kind == ekColumn) Column(J, static_cast<const TvlFormatterColumn&>(*e));
      J.Close(']');
    }
    J.Close('}');
  }
  J.Close(']');
  J.Key("images");
  J.Open('[');
  for (const auto& img : Page.Images) {
    J.Open('{');
    // Images contribute only their boxes, not their pictures.
    J.Box("box", img->Rect.Left, img->Rect.Top, img->Rect.Right, img->Rect.Bottom);
    J.Close('}');
  }
  J.Close(']');
  J.Key("reasons");
  J.Open('[');
  for (const std::string& r : Reasons) J.String(r);
  J.Close(']');
  J.Close('}');
  J.Out += '\n';
  return J.Out;
}

}  // namespace vlfmt
