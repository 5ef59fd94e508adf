// Builds every font of every PDF in a folder and compares the text the fonts
// decode with what pdftotext extracts from the same page.
//
//   bench_FontCorpus [DIR]        (default: the shared corpus beside the repo)
//
// Per file: fonts built / font dictionaries, how many of them are composite,
// build errors, characters decoded, and the share of pdftotext's
// characters found among ours (recall) and of ours found in pdftotext's
// (precision), as multisets of non-space characters. "raw" is DecodeChar's
// value; "final" applies the ToUnicode and glyph-name steps that the content
// extractor adds for fonts with embedded programs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "pdf/core/PDBaseObject.h"
#include "pdf/fonts/PD8bitFont.h"
#include "pdf/fonts/PDAdobeGlyphList.h"
#include "pdf/fonts/PDCMapParser.h"
#include "pdf/pages/PDDocument.h"
#include "pdf/pages/PDResource.h"
#include "support/CorpusSupport.h"

namespace fs = std::filesystem;

namespace {

// Per-file tallies printed as one row. main's font loop fills fontDicts, built, composite, errors
// and buildSeconds; PageDecoder::Show adds one to chars for each character it decodes.
struct Counts {
  int fontDicts = 0, built = 0, composite = 0, errors = 0;
  long long chars = 0;
  double buildSeconds = 0;
};

// ---- a small content-stream scanner: fonts, strings and form XObjects ----

struct Token {
  // The scanner only needs to tell strings, names, array brackets and operators apart. Dictionary
  // delimiters and stray characters become kOther, and numbers are told from operators by their
  // first character alone.
  enum Kind { kNumber, kName, kString, kArrayStart, kArrayEnd, kOperator, kOther } kind;
  std::string text;
};

// Tokenizer over a borrowed string: d is a reference, so the data passed in must outlive the
// scanner. Next returns false only when no bytes are left.
class Scanner {
public:
  explicit Scanner(const std::string& data) : d(data) {}
  bool Next(Token& t) {
    // Whitespace and % comments are skipped in a loop, because a comment can be followed by more
    // whitespace and then another comment.
    for (;;) {
      while (p < d.size() && IsWhite(d[p])) ++p;
      if (p < d.size() && d[p] == '%') {
        while (p < d.size() && d[p] != '\n' && d[p] != '\r') ++p;
        continue;
      }
      break;
    }
    if (p >= d.size()) return false;
    char c = d[p];
    t.text.clear();
    // Literal strings: escapes are decoded, and balanced inner parentheses stay in the text while
    // the outer pair is dropped, so "(a(b)c)" gives a(b)c.
    if (c == '(') {
      t.kind = Token::kString;
      ++p;
      int depth = 1;
      while (p < d.size()) {
        char ch = d[p++];
        if (ch == '\\' && p < d.size()) {
          char e = d[p++];
          switch (e) {
            case 'n': t.text += '\n'; break;
            case 'r': t.text += '\r'; break;
            case 't': t.text += '\t'; break;
            case 'b': t.text += '\b'; break;
            case 'f': t.text += '\f'; break;
            // A backslash before an end of line joins the lines; a CR LF pair is consumed as one
            // break.
            case '\r': if (p < d.size() && d[p] == '\n') ++p; break;
            case '\n': break;
            default:
              // Octal escapes take one to three digits, so "\101" gives the byte 65 and "\1012"
              // gives byte 65 followed by '2'.
              if (e >= '0' && e <= '7') {
                int v = e - '0';
                for (int k = 0; k < 2 && p < d.size() && d[p] >= '0' && d[p] <= '7'; ++k) v = v * 8 + (d[p++] - '0');
                t.text += static_cast<char>(v);
              } else {
                // An unknown escape keeps the character itself, so "\(" yields '(' without
                // changing depth.
                t.text += e;
              }
          }
        } else if (ch == '(') {
          ++depth;
          t.text += ch;
        } else if (ch == ')') {
          if (--depth == 0) break;
          t.text += ch;
        } else {
          t.text += ch;
        }
      }
      return true;
    }
    // "<<" and ">>" are tested before a single '<', so dictionary brackets are not read as hex
    // strings.
    if (c == '<' && p + 1 < d.size() && d[p + 1] == '<') { p += 2; t.kind = Token::kOther; return true; }
    if (c == '>' && p + 1 < d.size() && d[p + 1] == '>') { p += 2; t.kind = Token::kOther; return true; }
    // Hex strings skip non-hex characters such as spaces, and an odd digit count is padded with a
    // trailing 0, so <414> gives the bytes 0x41 0x40.
    if (c == '<') {
      t.kind = Token::kString;
      ++p;
      std::string hex;
      while (p < d.size() && d[p] != '>') {
        if (std::isxdigit(static_cast<unsigned char>(d[p]))) hex += d[p];
        ++p;
      }
      // Steps past the closing '>'. If none was found, p ends beyond the data and the next call's
      // size check stops the scan.
      ++p;
      if (hex.size() % 2) hex += '0';
      for (size_t i = 0; i < hex.size(); i += 2) t.text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
      return true;
    }
    if (c == '[') { ++p; t.kind = Token::kArrayStart; return true; }
    if (c == ']') { ++p; t.kind = Token::kArrayEnd; return true; }
    // Lone delimiters are consumed as kOther, so each call moves forward by at least one
    // character.
    if (c == '{' || c == '}' || c == ')' || c == '>') { ++p; t.kind = Token::kOther; return true; }
    if (c == '/') {
      ++p;
      t.kind = Token::kName;
      while (p < d.size() && IsRegular(d[p])) t.text += d[p++];
      return true;
    }
    while (p < d.size() && IsRegular(d[p])) t.text += d[p++];
    if (t.text.empty()) { ++p; t.kind = Token::kOther; return true; }
    // A leading digit, sign or dot makes a number ("-12", ".5"); every other bare word, including
    // true, null, T* and ', is an operator.
    t.kind = (std::isdigit(static_cast<unsigned char>(t.text[0])) || t.text[0] == '-' || t.text[0] == '+' || t.text[0] == '.')
                 ? Token::kNumber : Token::kOperator;
    return true;
  }
  // Skips inline image data after ID up to EI.
  void SkipInlineImage() {
    // Finds an "EI" with whitespace or a data edge on both sides, so "EI" bytes inside binary
    // image data are passed over. If there is no such match, scanning ends at the end of the data.
    size_t e = p;
    while ((e = d.find("EI", e)) != std::string::npos) {
      bool before = e == 0 || IsWhite(d[e - 1]);
      bool after = e + 2 >= d.size() || IsWhite(d[e + 2]);
      if (before && after) { p = e + 2; return; }
      e += 2;
    }
    p = d.size();
  }

private:
  // NUL counts as whitespace, as in PDF syntax.
  static bool IsWhite(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0; }
  // Names and bare words run until whitespace or one of the ten delimiter characters.
  static bool IsRegular(char c) { return !IsWhite(c) && std::string_view("()<>[]{}/%").find(c) == std::string_view::npos; }
  const std::string& d;
  size_t p = 0;
};

// Plays page content, follows form XObjects and decodes each shown string with the font set at
// that point. It appends to raw and final, which main clears per page, and to shows, which grows
// across every page of a file.
class PageDecoder {
public:
  PageDecoder(TvlPDDocument* doc, Counts& counts) : FDoc(doc), FCounts(counts) {}

  void Play(TvlPDBaseObject* contents, TvlPDDictionary* resources, int depth) {
    // The depth limit of 8 stops form recursion, including a form that draws itself.
    if (depth > 8 || !contents) return;
    std::string data;
    if (TvlPDArray* a = contents->AsArray()) {
      // The streams of a Contents array are joined with newlines, so tokens at the end of one
      // stream and the start of the next do not fuse.
      for (int i = 0; i < a->Count(); ++i)
        if (TvlPDStream* s = a->Get(i) ? a->Get(i)->AsStream() : nullptr) data += Read(s) + "\n";
    } else if (TvlPDStream* s = contents->AsStream()) {
      data = Read(s);
    }
    Scan(data, resources, depth);
  }

  // One char16 per decoded character in reading order: raw holds DecodeChar's value, final holds
  // the value after the ToUnicode and glyph-name steps.
  std::u16string raw, final;
  // Every string shown, for timing the decoding alone.
  std::vector<std::pair<TvlPDFont*, WideString>> shows;

private:
  static std::string Read(TvlPDStream* s) {
    try {
      // An unreadable stream contributes empty data instead of ending the run.
      return s->ReadAll();
    } catch (const Exception&) {
      return {};
    }
  }

  // One resource object per resource dictionary, as pages share them.
  TvlPDResource* ResourceOf(TvlPDDictionary* resources) {
    // The cache is keyed by dictionary pointer, so pages and forms sharing a resource dictionary
    // reuse one resource object and the fonts it finds.
    auto it = FResources.find(resources);
    if (it != FResources.end()) return it->second.get();
    return (FResources[resources] = std::make_unique<TvlPDResource>(FDoc, resources)).get();
  }

  void Show(TvlPDFont* font, const std::string& bytes) {
    if (!font) return;
    // Each byte becomes one element, masked to 0xFF so a byte above 0x7F, which a signed char
    // holds as negative, keeps its value 0x80–0xFF.
    WideString text(bytes.begin(), bytes.end());
    for (auto& ch : text) ch &= 0xFF;
    shows.emplace_back(font, text);
    // The index is 1-based, as DecodeChar takes it. len returns how many bytes the font consumed,
    // which can be more than one for composite codes. The first failed decode drops the rest of
    // the string.
    for (int i = 1; i <= static_cast<int>(text.size());) {
      int len = 1;
      std::uint16_t u = 0;
      std::string_view glyph;
      double w, r1, r2, r3;
      if (!font->DecodeChar(text, i, len, u, glyph, w, r1, r2, r3)) break;
      ++FCounts.chars;
      raw += static_cast<char16_t>(u);
      std::uint16_t f = u;
      auto* simple = dynamic_cast<TvlPD8bitFont*>(font);
      // ToUnicode replaces the raw value only for fonts with both an embedded program and a
      // ToUnicode map that are composite, or simple with Differences, or simple with no encoding
      // name and EmbedState() of 2.
      if (font->GetFontFileStream() && font->ToUnicode() &&
          (font->IsCIDFont() || (simple && (simple->HasDifferences() ||
                                            (simple->EncodingName().empty() && simple->EmbedState() == 2))))) {
        int m = font->ToUnicode()->MapCode(f);
        // Codes the map does not cover become 0xFFFF, which CharCounts leaves out.
        f = m < 0 ? 0xFFFF : static_cast<std::uint16_t>(m);
      }
      // For TrueType simple fonts with an encoding and Differences, the glyph name of the current
      // value f is mapped through the glyph list. The flag is true when BaseFont contains
      // ZapfDingbats.
      if (simple && simple->FontKind() == fkTrueType && simple->HasEncoding() && simple->HasDifferences())
        f = vl::GlyphNameToUnicode(simple->GlyphName(f), simple->BaseFont().find("ZapfDingbats") != std::string::npos);
      final += static_cast<char16_t>(f);
      i += len;
    }
  }

  // Operands gather in ops until an operator arrives. The operator reads what it needs from them
  // and ops is then cleared. font starts null on each call, so a form shows nothing until it runs
  // its own Tf.
  void Scan(const std::string& data, TvlPDDictionary* resources, int depth) {
    Scanner sc(data);
    Token t;
    std::vector<Token> ops;
    TvlPDFont* font = nullptr;
    while (sc.Next(t)) {
      if (t.kind != Token::kOperator) {
        ops.push_back(t);
        // Past 4096 operands the oldest 2048 are dropped, which bounds memory on long operand
        // runs.
        if (ops.size() > 4096) ops.erase(ops.begin(), ops.begin() + 2048);
        continue;
      }
      const std::string& op = t.text;
      // The nearest preceding string, which also finds the string operand of " after its two
      // numbers.
      auto lastString = [&]() -> const Token* {
        for (auto it = ops.rbegin(); it != ops.rend(); ++it)
          if (it->kind == Token::kString) return &*it;
        return nullptr;
      };
      // "/F1 12 Tf" leaves ops as [F1, 12], so the font name is two from the end.
      if (op == "Tf" && ops.size() >= 2 && ops[ops.size() - 2].kind == Token::kName) {
        font = ResourceOf(resources)->FindFont(ops[ops.size() - 2].text);
      } else if (op == "Tj" || op == "'" || op == "\"") {
        if (const Token* s = lastString()) Show(font, s->text);
      } else if (op == "TJ") {
        // Walks back to the last '[' and shows every string after it, ignoring the kerning
        // numbers. Without a '[', start reaches 0 and every string in ops is shown.
        size_t start = ops.size();
        while (start > 0 && ops[start - 1].kind != Token::kArrayStart) --start;
        for (size_t i = start; i < ops.size(); ++i)
          if (ops[i].kind == Token::kString) Show(font, ops[i].text);
      } else if (op == "ID") {
        // Inline image bytes are binary; skipping to EI keeps them from being tokenized as text.
        sc.SkipInlineImage();
      } else if (op == "Do" && !ops.empty() && ops.back().kind == Token::kName && resources) {
        TvlPDDictionary* xobjects = resources->GetDictionary("XObject");
        TvlPDStream* form = xobjects ? xobjects->GetStream(ops.back().text) : nullptr;
        // Only Form XObjects are played, with their own Resources or, if they have none, the
        // caller's.
        if (form && form->Dictionary()->GetName("Subtype") == "Form") {
          TvlPDDictionary* own = form->Dictionary()->GetDictionary("Resources");
          Play(form, own ? own : resources, depth + 1);
        }
      }
      // Operands never carry over from one operator to the next.
      ops.clear();
    }
  }

  TvlPDDocument* FDoc;
  Counts& FCounts;
  // Owns the resource objects. main keeps the decoder alive through its timing pass, which calls
  // DecodeChar on the font pointers collected in shows.
  std::unordered_map<TvlPDDictionary*, std::unique_ptr<TvlPDResource>> FResources;
};

// Depth-first walk of the page tree that keeps leaves (nodes without Kids) in document order, each
// with the nearest Resources found on its path. seen stops cycles and nodes reached twice.
void CollectPages(TvlPDDictionary* node, TvlPDDictionary* res, std::vector<std::pair<TvlPDDictionary*, TvlPDDictionary*>>& out,
                  std::set<TvlPDDictionary*>& seen) {
  if (!node || !seen.insert(node).second) return;
  if (TvlPDDictionary* own = node->GetDictionary("Resources")) res = own;
  if (TvlPDArray* kids = node->GetArray("Kids")) {
    for (int i = 0; i < kids->Count(); ++i)
      if (TvlPDBaseObject* k = kids->Get(i)) CollectPages(k->AsDictionary(), res, out, seen);
  } else {
    out.emplace_back(node, res);
  }
}

// Returns the command's whole stdout. If popen fails the result is empty, and an empty page adds
// nothing to the expected counts.
std::string Run(const std::string& cmd) {
  std::string out;
  if (FILE* f = popen(cmd.c_str(), "r")) {
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
  }
  return out;
}

// Non-space characters; ligatures spelled out so both sides count alike.
std::map<char32_t, long> CharCounts(const std::u32string& s) {
  std::map<char32_t, long> m;
  for (char32_t c : s) {
    // Control characters, space, no-break space and the 0xFFFF unmapped marker are not counted.
    if (c <= 32 || c == 0xA0 || c == 0xFFFF || c == 0) continue;
    switch (c) {
      // Ligatures are spelled out, so U+FB03 adds two to 'f' and one to 'i'.
      case 0xFB00: m['f'] += 2; break;
      case 0xFB01: m['f']++; m['i']++; break;
      case 0xFB02: m['f']++; m['l']++; break;
      case 0xFB03: m['f'] += 2; m['i']++; break;
      case 0xFB04: m['f'] += 2; m['l']++; break;
      default: m[c]++;
    }
  }
  return m;
}

std::u32string FromUtf8(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    // The lead byte gives the length: below 0x80 one byte, below 0xE0 two, below 0xF0 three,
    // otherwise four. For example C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t v = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; k < n && i + k < s.size(); ++k) v = (v << 6) | (s[i + k] & 0x3F);
    out += v;
    i += n;
  }
  return out;
}

// Widens each UTF-16 unit on its own, so a surrogate pair stays as two values.
std::u32string FromUtf16(const std::u16string& s) { return std::u32string(s.begin(), s.end()); }

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? std::string(argv[1]) : vltest::CorpusDir();
  const std::vector<vltest::CorpusDoc> docs = vltest::CorpusDocs(dir);
  if (docs.empty()) {
    std::printf("no corpus at %s\n", dir.c_str());
    return 0;
  }
  std::printf("%-40s %11s %5s %4s %8s %13s %13s %8s %7s\n", "file", "fonts", "cid", "err", "chars", "raw rec/prec",
              "final rec/prec", "build ms", "ns/char");
  double sumRaw = 0, sumFinal = 0;
  int n = 0;
  for (const vltest::CorpusDoc& d : docs) {
    const fs::path pdf = d.Pdf;
    Counts c;
    TvlPDDocument doc;
    const std::string& pw = d.Password;
    try {
      // The corpus password is set before loading, and passed to pdftotext below as -upw.
      doc.SetPassword(nullptr, pw);
      doc.LoadFromFile(pdf.string());
    } catch (const Exception& e) {
      std::printf("%-40s load failed: %s\n", pdf.filename().c_str(), e.Message().c_str());
      continue;
    }
    // Every font dictionary in the file.
    for (int32_t num = 1; num < doc.GetObjectCount(); ++num) {
      TvlPDBaseObject* obj = nullptr;
      try {
        obj = doc.FetchObject(num);
      } catch (const Exception&) {
      }
      // Objects that fail to fetch leave obj null and are skipped.
      TvlPDDictionary* d = obj ? obj->AsDictionary() : nullptr;
      // Only Font dictionaries are counted, and those whose Subtype starts with CIDFontType are
      // skipped, so composite fonts are counted through their top-level dictionary.
      if (!d || d->GetName("Type") != "Font" || d->GetName("Subtype").rfind("CIDFontType", 0) == 0) continue;
      ++c.fontDicts;
      try {
        auto t0 = std::chrono::steady_clock::now();
        // Only CreateFont is timed, and its time goes into the build ms column.
        auto font = TvlPDFont::CreateFont(&doc, nullptr, d, "F");
        c.buildSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (font) {
          ++c.built;
          if (font->IsCIDFont()) ++c.composite;
          font->GetFontFileStream();
        }
      } catch (const Exception& e) {
        ++c.errors;
        std::printf("  font %d: %s\n", num, e.Message().c_str());
      }
    }
    // Text per page against pdftotext.
    std::vector<std::pair<TvlPDDictionary*, TvlPDDictionary*>> pages;
    std::set<TvlPDDictionary*> seen;
    try {
      // A broken page tree keeps whatever pages were collected before the exception.
      CollectPages(doc.GetRoot() ? doc.GetRoot()->GetDictionary("Pages") : nullptr, nullptr, pages, seen);
    } catch (const Exception&) {
    }
    long long expected = 0, ours = 0, matchRaw = 0, matchFinal = 0, oursFinal = 0;
    PageDecoder dec(&doc, c);
    // Page i of the tree is compared with pdftotext page i+1.
    for (size_t i = 0; i < pages.size(); ++i) {
      dec.raw.clear();
      dec.final.clear();
      dec.Play(pages[i].first->Get("Contents"), pages[i].second, 0);
      std::string cmd = "pdftotext -q -enc UTF-8 -f " + std::to_string(i + 1) + " -l " + std::to_string(i + 1) +
                        (pw.empty() ? "" : " -upw " + pw) + " '" + pdf.string() + "' -";
      auto want = CharCounts(FromUtf8(Run(cmd)));
      auto gotRaw = CharCounts(FromUtf16(dec.raw));
      auto gotFinal = CharCounts(FromUtf16(dec.final));
      // Matches are the sizes of the multiset intersection. With want {a:3} and got {a:2}, the
      // match is 2, so recall is 2/3 and precision is 2/2.
      for (auto& [ch, k] : want) {
        expected += k;
        if (auto it = gotRaw.find(ch); it != gotRaw.end()) matchRaw += std::min(k, it->second);
        if (auto it = gotFinal.find(ch); it != gotFinal.end()) matchFinal += std::min(k, it->second);
      }
      for (auto& [ch, k] : gotRaw) ours += k;
      for (auto& [ch, k] : gotFinal) oursFinal += k;
    }
    // Decoding speed: every shown string decoded again, 20 passes.
    double nsPerChar = 0;
    {
      long long decoded = 0;
      std::uint32_t sink = 0;
      auto t0 = std::chrono::steady_clock::now();
      for (int pass = 0; pass < 20; ++pass) {
        for (const auto& [f, text] : dec.shows) {
          for (int i = 1; i <= static_cast<int>(text.size());) {
            int len = 1;
            std::uint16_t u = 0;
            std::string_view g;
            double w, r1, r2, r3;
            if (!f->DecodeChar(text, i, len, u, g, w, r1, r2, r3)) break;
            sink += u + static_cast<std::uint32_t>(w);
            ++decoded;
            i += len;
          }
        }
      }
      double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      if (decoded) nsPerChar = secs * 1e9 / double(decoded) + (sink == 0xFFFFFFFF ? 1 : 0);
    }
    // 0/0 counts as 1.0, so a file with no text on either side scores full recall and precision.
    auto ratio = [](long long a, long long b) { return b ? double(a) / double(b) : 1.0; };
    char fonts[32];
    std::snprintf(fonts, sizeof fonts, "%d/%d", c.built, c.fontDicts);
    std::printf("%-40s %11s %5d %4d %8lld   %.3f/%.3f   %.3f/%.3f %8.2f %7.1f\n", pdf.filename().c_str(), fonts,
                c.composite, c.errors, c.chars, ratio(matchRaw, expected), ratio(matchRaw, ours),
                ratio(matchFinal, expected), ratio(matchFinal, oursFinal), c.buildSeconds * 1000, nsPerChar);
    // The mean is taken per file and is not weighted by character count.
    sumRaw += ratio(matchRaw, expected);
    sumFinal += ratio(matchFinal, expected);
    ++n;
  }
  if (n) std::printf("mean recall: raw %.3f, final %.3f over %d files\n", sumRaw / n, sumFinal / n, n);
  return 0;
}
