/*
 * Assembles PDF bytes for tests from sections of pieces recorded by the chained setters. Build
 * lays out each section in turn, records every numbered object's offset, and appends a
 * cross-reference and trailer whose /Prev links back to the previous section. The cross-reference
 * is a classic table, a stream, or a table plus an /XRefStm stream. Free marks, object-stream
 * members and offset shifts are merged into each section's entries only at build time. Generated
 * cross-reference streams are numbered above the highest object number used anywhere. The qpdf
 * helpers run the external tool on a temporary copy of a document.
 */
#include "support/PdfBuilder.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "support/OfficeText.h"

namespace vltest {

namespace {

// One cross-reference entry in /W [1 4 2] form: for type 1, F2 is the byte offset and F3 the
// generation; for type 2, F2 is the object stream number and F3 the index within it; for type 0,
// F3 is the next generation.
struct Entry {
  int Type;  // 0 free, 1 in use, 2 compressed
  int64_t F2;
  int F3;
};

// Left-pads with zeros up to width and leaves longer numbers whole, so Pad(1234, 10) gives
// 0000001234.
std::string Pad(int64_t v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
  return s;
}

// Consecutive numbers grouped into (first, count) runs.
std::vector<std::pair<int, int>> Runs(const std::map<int, Entry>& entries) {
  // Relies on the map's ascending key order: keys 0, 1, 2, 5 give runs (0,3) and (5,1), which
  // serve as classic table subsections and as /Index pairs.
  std::vector<std::pair<int, int>> runs;
  for (const auto& [num, e] : entries) {
    (void)e;
    if (!runs.empty() && runs.back().first + runs.back().second == num)
      ++runs.back().second;
    else
      runs.emplace_back(num, 1);
  }
  return runs;
}

// Packs each entry into 7 bytes to match /W [1 4 2]: the type, F2 big-endian in 4 bytes, then F3
// in 2. For example, type 1 at offset 0x1234 with generation 0 becomes 01 00 00 12 34 00 00. Rows
// come in key order, which is the order their /Index runs declare.
std::string StreamEntries(const std::map<int, Entry>& entries) {
  std::string data;
  for (const auto& [num, e] : entries) {
    (void)num;
    data += static_cast<char>(e.Type);
    for (int shift = 24; shift >= 0; shift -= 8) data += static_cast<char>((e.F2 >> shift) & 0xFF);
    data += static_cast<char>((e.F3 >> 8) & 0xFF);
    data += static_cast<char>(e.F3 & 0xFF);
  }
  return data;
}

// Gives the /Index pairs for the same runs, so a reader can map the packed rows back to object
// numbers.
std::string IndexArray(const std::map<int, Entry>& entries) {
  std::string s = "[";
  for (auto [first, count] : Runs(entries)) s += std::to_string(first) + " " + std::to_string(count) + " ";
  s += "]";
  return s;
}

}  // namespace

// Starts with one open section, so setters called before any Update() go to the base document.
PdfBuilder::PdfBuilder() { FSections.emplace_back(); }

PdfBuilder& PdfBuilder::Header(std::string Text) {
  FHeader = std::move(Text);
  return *this;
}

// Pieces, PieceObj and PieceGen are kept in step with one slot per piece, so Build can tell
// numbered objects from raw bytes.
PdfBuilder& PdfBuilder::Object(int Num, std::string Body, int Gen) {
  Cur().Pieces.push_back(std::to_string(Num) + " " + std::to_string(Gen) + " obj\n" + Body +
                         "\nendobj\n");
  Cur().PieceObj.push_back(Num);
  Cur().PieceGen.push_back(Gen);
  return *this;
}

// A /Length already present in DictEntries is kept as written and is not compared with Data.
PdfBuilder& PdfBuilder::Stream(int Num, std::string DictEntries, std::string Data, int Gen) {
  std::string dict = DictEntries;
  if (dict.find("/Length") == std::string::npos)
    dict += " /Length " + std::to_string(Data.size());
  return Object(Num, "<< " + dict + " >>\nstream\n" + Data + "\nendstream", Gen);
}

PdfBuilder& PdfBuilder::FlateStream(int Num, std::string DictEntries, std::string_view Data,
                                    int Gen) {
  // The filter goes before the caller's entries, and the computed /Length is that of the
  // compressed bytes.
  return Stream(Num, "/Filter /FlateDecode " + DictEntries, Deflate(Data), Gen);
}

PdfBuilder& PdfBuilder::ObjectStream(int StmNum, std::vector<std::pair<int, std::string>> Objects,
                                     bool Compress) {
  std::string header, body;
  int index = 0;
  for (auto& [num, text] : Objects) {
    // The header lists "number offset" pairs, with offsets counted from the start of body. For
    // example, objects 10 "<<>>" and 11 "42" give the header "10 0 11 5 " and /First 10.
    header += std::to_string(num) + " " + std::to_string(body.size()) + " ";
    body += text + "\n";
    // Recording the stream and index makes Build write type 2 entries, which forces this section's
    // cross-reference into stream form.
    Cur().InStream[num] = {StmNum, index++};
  }
  std::string dict = "/Type /ObjStm /N " + std::to_string(Objects.size()) + " /First " +
                     std::to_string(header.size());
  std::string data = header + body;
  if (Compress) return FlateStream(StmNum, dict, data);
  return Stream(StmNum, dict, data);
}

PdfBuilder& PdfBuilder::Raw(std::string Bytes) {
  Cur().Pieces.push_back(std::move(Bytes));
  // A value of -1 marks raw bytes, which are written in place but get no cross-reference entry and
  // no recorded offset.
  Cur().PieceObj.push_back(-1);
  Cur().PieceGen.push_back(0);
  return *this;
}

PdfBuilder& PdfBuilder::Free(int Num, int Gen) {
  // A later call for the same number replaces the generation. At build time, the free entry
  // overrides any object of that number in this section.
  Cur().Free[Num] = Gen;
  return *this;
}

PdfBuilder& PdfBuilder::Trailer(std::string Entries) {
  // In an update, the first Trailer call replaces the trailer copied from the previous section;
  // later calls append to it.
  if (Cur().TrailerInherited) {
    Cur().Trailer.clear();
    Cur().TrailerInherited = false;
  }
  Cur().Trailer += " " + Entries;
  return *this;
}

PdfBuilder& PdfBuilder::XRefStream(bool On) {
  Cur().XRefStream = On;
  return *this;
}

PdfBuilder& PdfBuilder::Hybrid(std::set<int> StreamOnlyObjects) {
  Cur().Hybrid = true;
  // Only numbers that end up with an entry in this section move to the stream; Build passes over
  // any others.
  Cur().HybridOnly = std::move(StreamOnlyObjects);
  return *this;
}

PdfBuilder& PdfBuilder::OffsetDelta(int Num, int64_t Delta) {
  // The shift affects only the cross-reference entry; OffsetOf still reports the true offset.
  FDelta[Num] = Delta;
  return *this;
}

PdfBuilder& PdfBuilder::StartXRef(int64_t Offset) {
  // Only the last section's startxref uses this value; earlier sections keep their real
  // cross-reference offsets.
  FStartXRef = Offset;
  return *this;
}

PdfBuilder& PdfBuilder::Update() {
  // The trailer is copied before emplace_back, because Cur() refers to the new section afterwards.
  std::string trailer = Cur().Trailer;
  FSections.emplace_back();
  Cur().Trailer = trailer;
  Cur().TrailerInherited = true;
  return *this;
}

int PdfBuilder::MaxObjectNumber() const {
  // Covers pieces, free marks and object-stream members, starting from 0; raw pieces (-1) never
  // raise it.
  int m = 0;
  for (const auto& s : FSections) {
    for (int n : s.PieceObj) m = std::max(m, n);
    for (const auto& [n, g] : s.Free) m = std::max(m, n);
    for (const auto& [n, c] : s.InStream) m = std::max(m, n);
  }
  return m;
}

int64_t PdfBuilder::OffsetOf(int Num) const {
  auto it = FOffsets.find(Num);
  // Returns -1 for any number not written as a numbered piece, which includes object-stream
  // members.
  return it == FOffsets.end() ? -1 : it->second;
}

std::string PdfBuilder::Build() {
  FOffsets.clear();
  FXRefOffsets.clear();
  // Each section that writes a cross-reference stream (xref stream, hybrid, or with object-stream
  // members) takes the next number above all objects.
  int nextStreamNum = MaxObjectNumber() + 1;
  int streams = 0;
  for (const auto& s : FSections)
    if (s.XRefStream || s.Hybrid || !s.InStream.empty()) ++streams;
  // /Size counts these generated stream objects too. For example, a highest object of 4 and one
  // stream section give stream object 5 and /Size 6.
  const int size = nextStreamNum + streams;

  std::string out;
  // The header is followed by a comment line of non-ASCII bytes; an empty header writes neither
  // line.
  if (!FHeader.empty()) out += FHeader + "\n%\xE2\xE3\xCF\xD3\n";
  int64_t prev = -1;
  for (size_t si = 0; si < FSections.size(); ++si) {
    const Section& s = FSections[si];
    std::map<int, Entry> entries;
    // Only the base section lists object 0, the head of the free list, with generation 65535.
    if (si == 0) entries[0] = {0, 0, 65535};
    for (size_t i = 0; i < s.Pieces.size(); ++i) {
      int num = s.PieceObj[i];
      if (num >= 0) {
        int64_t off = static_cast<int64_t>(out.size());
        // The offset is taken before the piece is appended, so it points at the "N G obj" line. A
        // number repeated in a later section overwrites the earlier offset.
        FOffsets[num] = off;
        auto d = FDelta.find(num);
        entries[num] = {1, off + (d == FDelta.end() ? 0 : d->second), s.PieceGen[i]};
      }
      out += s.Pieces[i];
    }
    // Free marks and then object-stream members overwrite entries of the same number, so the last
    // of these kinds wins.
    for (const auto& [num, gen] : s.Free) entries[num] = {0, 0, gen};
    for (const auto& [num, c] : s.InStream) entries[num] = {2, c.Stm, c.Index};

    std::string prevText = prev >= 0 ? " /Prev " + std::to_string(prev) : "";
    // A section with object-stream members must use a stream cross-reference, because classic
    // tables cannot hold type 2 entries. In that case the section's Hybrid setting is not used.
    const bool asStream = s.XRefStream || !s.InStream.empty();
    int64_t xrefOffset;
    if (asStream) {
      int xnum = nextStreamNum++;
      xrefOffset = static_cast<int64_t>(out.size());
      // The cross-reference stream lists itself, at the offset where its own header starts.
      entries[xnum] = {1, xrefOffset, 0};
      std::string data = StreamEntries(entries);
      out += std::to_string(xnum) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(size) +
             " /W [1 4 2] /Index " + IndexArray(entries) + prevText + s.Trailer + " /Length " +
             std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
    } else {
      std::string hybridText;
      if (s.Hybrid) {
        std::map<int, Entry> only;
        // Stream-only objects are removed from the classic entries, so a reader finds them only
        // through /XRefStm.
        for (int n : s.HybridOnly) {
          auto it = entries.find(n);
          if (it != entries.end()) {
            only.insert(*it);
            entries.erase(it);
          }
        }
        int xnum = nextStreamNum++;
        int64_t hoff = static_cast<int64_t>(out.size());
        // The hybrid stream object is listed in the classic table, not in its own stream.
        entries[xnum] = {1, hoff, 0};
        std::string data = StreamEntries(only);
        out += std::to_string(xnum) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(size) +
               " /W [1 4 2] /Index " + IndexArray(only) + " /Length " +
               std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
        hybridText = " /XRefStm " + std::to_string(hoff);
      }
      xrefOffset = static_cast<int64_t>(out.size());
      out += "xref\n";
      for (auto [first, count] : Runs(entries)) {
        out += std::to_string(first) + " " + std::to_string(count) + "\n";
        for (int n = first; n < first + count; ++n) {
          const Entry& e = entries[n];
          // Each classic row is exactly 20 bytes: a 10-digit offset, a space, a 5-digit
          // generation, a space, n or f, then CR LF. Free rows write offset 0.
          out += Pad(e.Type == 1 ? e.F2 : 0, 10) + " " + Pad(e.F3, 5) + (e.Type == 1 ? " n" : " f") +
                 "\r\n";
        }
      }
      out += "trailer\n<< /Size " + std::to_string(size) + prevText + hybridText + s.Trailer +
             " >>\n";
    }
    FXRefOffsets.push_back(xrefOffset);
    int64_t startxref =
        (si + 1 == FSections.size() && FStartXRef) ? *FStartXRef : xrefOffset;
    out += "startxref\n" + std::to_string(startxref) + "\n%%EOF\n";
    // The next section's /Prev points at this cross-reference.
    prev = xrefOffset;
  }
  SaveFixture(out);
  return out;
}

void PdfBuilder::SaveFixture(const std::string& Pdf) {
  // VL_FIXTURE_DIR collects every document the tests build, as fuzz seeds.
  const char* dir = std::getenv("VL_FIXTURE_DIR");
  if (!dir || !*dir) return;
  char name[32];
  // The file is named by the hash of its bytes in 16 hex digits, so building the same document
  // again rewrites the same file.
  std::snprintf(name, sizeof name, "/%016zx.pdf", std::hash<std::string>{}(Pdf));
  std::ofstream(dir + std::string(name), std::ios::binary) << Pdf;
}

std::string PdfBuilder::Deflate(std::string_view Data, int Level) {
  // compressBound gives the largest possible output. compress2 stores the real size in len, and
  // the string is then cut to that size.
  uLongf len = compressBound(static_cast<uLong>(Data.size()));
  std::string out(len, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &len,
            reinterpret_cast<const Bytef*>(Data.data()), static_cast<uLong>(Data.size()), Level);
  out.resize(len);
  return out;
}

std::string PdfBuilder::SimpleDocument(const std::vector<std::string>& Contents,
                                       const std::string& Resources) {
  PdfBuilder b;
  std::string kids;
  // Page k gets object 3+2k and its contents 4+2k. For example, two content texts give kids "3 0 R
  // 5 0 R " and objects 3 to 6.
  for (size_t k = 0; k < Contents.size(); ++k) kids += std::to_string(3 + 2 * k) + " 0 R ";
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(Contents.size()) +
                  " >>");
  for (size_t k = 0; k < Contents.size(); ++k) {
    int page = static_cast<int>(3 + 2 * k);
    b.Object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " +
                       Resources + " /Contents " + std::to_string(page + 1) + " 0 R >>");
    b.Stream(page + 1, "", Contents[k]);
  }
  b.Trailer("/Root 1 0 R");
  return b.Build();
}

namespace {

// Writes Pdf to a temporary file and runs qpdf on it; returns the exit code.
int RunQpdf(const std::string& Pdf, const std::vector<std::string>& Args, const std::string& OutPath) {
  // The input file lives in a TempDir that is removed when this function returns, after qpdf has
  // finished.
  TempDir dir;
  const std::string in = dir.File("in.pdf");
  {
    std::ofstream f(in, std::ios::binary);
    f << Pdf;
    if (!f) return -1;
  }
  std::string cmd = "qpdf";
  // Each argument is wrapped in single quotes for the shell, and all of qpdf's output is
  // discarded.
  for (const auto& a : Args) cmd += " '" + a + "'";
  cmd += " '" + in + "'";
  if (!OutPath.empty()) cmd += " '" + OutPath + "'";
  cmd += " >/dev/null 2>&1";
  int rc = std::system(cmd.c_str());
  // Returns qpdf's exit code only on a normal exit; a failed system call or a signal gives -1.
  return rc != -1 && WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace

bool QpdfAvailable() { return std::system("qpdf --version >/dev/null 2>&1") == 0; }

// Requires exit code 0, so a run that only warned (code 3) fails the check.
bool QpdfCheck(const std::string& Pdf) { return RunQpdf(Pdf, {"--check"}, {}) == 0; }

std::optional<std::string> QpdfTransform(const std::string& Pdf,
                                         const std::vector<std::string>& Args) {
  TempDir dir;
  // The output file sits in this function's TempDir, so it is read before dir is removed.
  const std::string out = dir.File("out.pdf");
  std::optional<std::string> result;
  int code = RunQpdf(Pdf, Args, out);
  // qpdf exits with 3 when it only warned.
  if (code == 0 || code == 3) {
    std::ifstream f(out, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    result = ss.str();
  }
  return result;
}

}  // namespace vltest
