/*
 * Tests how TvlPDDocument loads a file: object fetching and caching, the info dictionary it makes,
 * reading links without growing the object cache, each cross-reference form, startxref recovery,
 * the error raised for each unrecoverable file, subsections and passwords. Most cases build PDF
 * text with PdfBuilder and sometimes edit its bytes. They load it through Load and compare objects
 * serialized by Text. The last two tests load qpdf rewrites and the shared corpus and walk every
 * object, skipping when the tool or the corpus is missing.
 */
#include "pdf/pages/PDDocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "pdf/core/PDBaseDoc.h"
#include "pdf/core/PDModelException.h"
#include "pdf/core/PdfWalk.h"
#include "pdf/pages/PDAnnotations.h"
#include "pdf/pages/PDCatalog.h"
#include "pdf/pages/PDPage.h"
#include "support/CorpusSupport.h"
#include "support/OfficeText.h"
#include "support/PdfBuilder.h"
#include "support/RecordingDevice.h"

namespace {

using vltest::PdfBuilder;

// Same memory load as in the page tests; a failure is thrown, which the table-driven tests catch
// as EKestrin.
std::unique_ptr<TvlPDDocument> Load(const std::string& Pdf) {
  auto doc = std::make_unique<TvlPDDocument>();
  doc->LoadFromStream(new TvlPlatformMemory(Pdf), true);
  return doc;
}

// The smallest loadable document: a catalog, an empty page tree, and a string as object 3 to
// probe. Tests append objects or updates to a copy of it.
PdfBuilder Base() {
  PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [] /Count 0 >>")
      .Object(3, "(three)")
      .Trailer("/Root 1 0 R");
  return b;
}

std::string Text(TvlPDDocument& Doc, int N) {
  TvlPDBaseObject* o = Doc.FetchObject(N);
  return o ? o->ToPDF() : "<none>";
}

TEST(PDDocumentTest, LoadsAndCachesObjects) {
  auto doc = Load(Base().Build());
  EXPECT_TRUE(doc->GetRoot()->HasType("Catalog"));
  EXPECT_EQ(Text(*doc, 3), "(three)");
  // Two fetches of one number return the same pointer.
  EXPECT_EQ(doc->FetchObject(3), doc->FetchObject(3));  // one object, from the cache
  EXPECT_EQ(doc->FetchObject(3)->ObjectNumber, 3);
  EXPECT_EQ(doc->FetchObject(3)->GenerationNumber, 0);
  EXPECT_EQ(doc->FetchObject(0), nullptr);   // the free head of the list
  EXPECT_EQ(doc->FetchObject(99), nullptr);  // beyond the table
  EXPECT_EQ(doc->FetchObject(-1), nullptr);
  EXPECT_FALSE(doc->IsEncrypted());
  // No /Info in the file: one is made with the producer entry.
  TvlPDDictionary* info = doc->GetInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Get("Producer")->TextValue(), TvlPDBaseDoc::kProducer);
  // The dictionary it makes is also stored in the trailer as /Info.
  EXPECT_EQ(doc->GetTrailer()->GetDictionary("Info"), info);
  doc->CloseDocument();
  // After closing, a number that loaded before fetches nothing.
  EXPECT_EQ(doc->FetchObject(3), nullptr);
}

// A page's links are read, and the page played with its annotations,
// without keeping the annotations in the object cache: the links of every
// page are read before the first is converted.
TEST(PDDocumentTest, PageLinksLeaveTheCacheAsItWas) {
  PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
      .Object(3, "<< /Type /Page /MediaBox [0 0 612 792] /Contents 6 0 R /Annots [4 0 R 5 0 R] >>")
      .Object(4, "<< /Type /Annot /Subtype /Link /Rect [10 10 50 20] /A << /S /URI /URI (http://x.org) >> >>")
      .Object(5, "<< /Type /Annot /Subtype /Link /Rect [10 30 50 40] /Dest [3 0 R /XYZ 0 700 0] >>")
      .Stream(6, "", "0 0 1 1 re f")
      .Trailer("/Root 1 0 R");
  auto doc = Load(b.Build());
  TvlPDPage* page = doc->GetPage(1);
  ASSERT_TRUE(page);
  TvlPDAnnotations& annotations = *doc->GetCatalog()->GetAnnotations();
  doc->FetchObject(6);  // the page's content, which playing it keeps
  // The baseline is taken after the content stream is loaded, so only objects read for the links
  // or the annotations could change the count.
  const size_t loaded = doc->GetBaseDoc()->LoadedCount();
  // Two passes show that reading the links again also leaves the count unchanged.
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<TvlPDLink> links = annotations.Links(*page);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].URI, u"http://x.org");
    // The /Dest array names object 3, which resolves to page number 1.
    EXPECT_EQ(links[1].Destination.Page, 1);
    EXPECT_EQ(doc->GetBaseDoc()->LoadedCount(), loaded);
  }
  RecordingDevice dev;
  dev.PlaysForms = true;  // as the converter's device: annotations through their appearances
  page->Play(dev, true, false, false, 0, 72, 72);
  EXPECT_EQ(doc->GetBaseDoc()->LoadedCount(), loaded);
}

TEST(PDDocumentTest, CrossReferenceForms) {
  struct Case {
    const char* Note;
    std::string Pdf;
    std::vector<std::pair<int, std::string>> Want;
  };
  std::vector<Case> cases;
  cases.push_back({"classic", Base().Build(), {{3, "(three)"}}});
  cases.push_back({"xref stream", Base().XRefStream().Build(), {{3, "(three)"}}});
  {
    PdfBuilder b = Base();
    // An incremental section replaces object 3, frees object 2 at generation 1 and adds object 4.
    b.Update().Object(3, "(new three)").Free(2, 1).Object(4, "4");
    cases.push_back({"update: newest wins, free hides older", b.Build(),
                     {{3, "(new three)"}, {4, "4"}}});
  }
  {
    PdfBuilder b = Base();
    b.Update().XRefStream().Object(3, "(stream update)");
    cases.push_back({"classic then stream update", b.Build(), {{3, "(stream update)"}}});
  }
  {
    PdfBuilder b;
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .ObjectStream(10, {{2, "<< /Type /Pages /Kids [] /Count 0 >>"}, {3, "(packed)"}, {4, "[4 0 R]"}})
        .ObjectStream(11, {{5, "(other stream)"}}, false)
        .Trailer("/Root 1 0 R");
    // Serialized dictionaries here come out with sorted keys and no space after <<, and arrays
    // with spaces inside the brackets.
    cases.push_back({"object streams", b.Build(),
                     {{3, "(packed)"}, {4, "[ 4 0 R ]"}, {5, "(other stream)"}, {2, "<</Count 0 /Kids [ ] /Type /Pages >>"}}});
  }
  {
    PdfBuilder b = Base();
    // Object 4 is an entry found only in the cross-reference stream of a hybrid file.
    b.Object(4, "(in both)").Hybrid({4});
    std::string pdf = b.Build();
    cases.push_back({"hybrid: stream-only entry", pdf, {{4, "(in both)"}, {3, "(three)"}}});
  }
  {
    PdfBuilder b = Base();
    // OffsetDelta makes the table entries of objects 5 and 6 point to the wrong place, yet all
    // three objects must still load.
    b.Object(5, "5").OffsetDelta(5, 3).Object(6, "6").OffsetDelta(6, -20);
    // The header is found by a scan of the file instead.
    cases.push_back({"entries pointing to the wrong place", b.Build(), {{5, "5"}, {6, "6"}, {3, "(three)"}}});
  }
  {
    PdfBuilder b = Base();
    b.Stream(7, "/Length 8 0 R", "abc").Object(8, "3");
    // Once resolved, /Length is written inline as 3.
    cases.push_back({"indirect /Length", b.Build(), {{7, "<</Length 3 >>\r\nstream\r\nabc\r\nendstream"}}});
  }
  {
    PdfBuilder b = Base();
    b.Stream(7, "/Length 7 0 R", "abc");
    // The cycle gives no length; the data is read up to its endstream.
    cases.push_back({"/Length naming its own stream", b.Build(),
                     {{7, "<</Length 3 >>\r\nstream\r\nabc\r\nendstream"}}});
  }
  // A load failure is recorded and the case is skipped, so the other cases still run.
  for (auto& c : cases) {
    SCOPED_TRACE(c.Note);
    std::unique_ptr<TvlPDDocument> doc;
    try {
      doc = Load(c.Pdf);
    } catch (const EKestrin& e) {
      ADD_FAILURE() << e.Message();
      continue;
    }
    for (auto& [n, want] : c.Want) EXPECT_EQ(Text(*doc, n), want) << "object " << n;
  }
}

TEST(PDDocumentTest, StartXRefRules) {
  std::string pdf = Base().Build();
  PdfBuilder twice = Base();
  twice.Update().Object(3, "(updated)");
  std::string updated = twice.Build();  // both startxref within the last 1024 bytes
  EXPECT_EQ(Text(*Load(updated), 3), "(updated)");  // the last one counts

  size_t at = pdf.rfind("startxref");
  // Takes the digits after "startxref" and its newline (10 characters in all) up to the next
  // newline.
  std::string value = pdf.substr(at + 10, pdf.find('\n', at + 10) - at - 10);
  struct Case {
    const char* Note;
    std::string Pdf;
    std::string Error;
  } cases[] = {
      {"empty", "", ExInvalidPDFFile::kMessage},
      // Without a catalog to be found, repair cannot help either.
      {"no startxref", "%PDF-1.4\n1 0 obj 1 endobj\n", ExStartXrefNotFound::kMessage},
      {"offset into nowhere, nothing to rebuild", "%PDF-1.4\n1 0 obj 1 endobj\nstartxref\n5\n%%EOF\n",
       ExImproperCrossRefTableOrStream::kMessage},
      {"no catalog", PdfBuilder().Object(1, "5").Trailer("/Root 1 0 R").Build(), ExBadRootObj::kMessage},
      {"catalog without pages", PdfBuilder().Object(1, "<< /Type /Catalog >>").Trailer("/Root 1 0 R").Build(),
       ExNoPageTreeObj::kMessage},
  };
  // A startxref that cannot be read is no longer fatal: the table is rebuilt.
  for (const std::string& bad : {pdf.substr(0, at) + "startxref " + value + " %%EOF\n",
                                 pdf.substr(0, at) + "startxref\n0\n%%EOF\n",
                                 pdf.substr(0, at) + "startxref\n5\n%%EOF\n"}) {
    // Three unreadable startxref forms: the offset on the keyword's own line, offset 0, and offset
    // 5. Each loads by rebuilding the table, and WasRepaired reports it.
    auto doc = Load(bad);
    EXPECT_EQ(Text(*doc, 3), "(three)");
    EXPECT_TRUE(doc->GetBaseDoc()->GetXRef()->WasRepaired());
  }
  for (const auto& c : cases) {
    // Each case must throw an EKestrin with the listed message; a successful load counts as a
    // failure.
    try {
      Load(c.Pdf);
      ADD_FAILURE() << c.Note << ": loaded";
    } catch (const EKestrin& e) {
      EXPECT_EQ(e.Message(), c.Error) << c.Note;
    }
  }
  // Far from the end, startxref is still found by searching the whole file.
  std::string padded = pdf.substr(0, pdf.size() - 6) + std::string(5000, ' ') + "%%EOF\n";
  // The last 6 characters are replaced by 5000 spaces and %%EOF, which puts startxref far beyond
  // the last 1024 bytes.
  EXPECT_EQ(Text(*Load(padded), 3), "(three)");
}

TEST(PDDocumentTest, SectionDetails) {
  // A table with two subsections: 0..0 and 5..6.
  std::string body = "%PDF-1.4\n";
  // Offsets are taken before each object is appended, so the rows point at the object headers.
  size_t o1 = body.size();
  body += "5 0 obj << /Type /Catalog /Pages 6 0 R >> endobj\n";
  size_t o2 = body.size();
  body += "6 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n";
  char row[64];
  std::string xref = "xref\n0 1\n0000000000 65535 f\r\n5 2\n";
  // %010zu writes the ten-digit zero-padded offset; with the 5-digit generation, n and CR LF, each
  // row is 20 bytes.
  snprintf(row, sizeof row, "%010zu 00000 n\r\n", o1);
  xref += row;
  snprintf(row, sizeof row, "%010zu 00000 n\r\n", o2);
  xref += row;
  size_t xo = body.size();
  // startxref gives xo, the byte where xref begins, and /Size 7 makes the object count 7.
  std::string pdf = body + xref + "trailer << /Root 5 0 R /Size 7 >>\nstartxref\n" + std::to_string(xo) + "\n%%EOF";
  auto doc = Load(pdf);
  EXPECT_EQ(doc->GetObjectCount(), 7);
  EXPECT_TRUE(doc->FetchObject(6));
  // Object 1 lies in the gap between the subsections 0..0 and 5..6.
  EXPECT_EQ(doc->FetchObject(1), nullptr);

  // A /Prev that points back at the newest section ends the chain.
  std::string loop = pdf.substr(0, pdf.rfind("trailer")) + "trailer << /Root 5 0 R /Size 7 /Prev " +
                     std::to_string(xo) + " >>\nstartxref\n" + std::to_string(xo) + "\n%%EOF";
  // A /Prev equal to the section's own offset would lead back to it; the load still ends and finds
  // object 5.
  EXPECT_TRUE(Load(loop)->FetchObject(5));

  // A claimed huge subsection with a few real rows: only the rows cost memory.
  std::string huge = pdf.substr(0, xo) + "xref\n2000000000 1\n0000000009 00000 n\r\n0 1\n0000000000 65535 f\r\n5 2\n" +
                     xref.substr(xref.find("5 2\n") + 4) + "trailer << /Root 5 0 R /Size 7 >>\nstartxref\n" +
                     std::to_string(xo) + "\n%%EOF";
  // The first subsection claims to start at object 2000000000 with one row at offset 9, where
  // object 5 begins after the 9-byte %PDF-1.4 line. The original rows follow it.
  auto big = Load(huge);
  EXPECT_EQ(big->FetchObject(2000000000), nullptr);
  EXPECT_TRUE(big->FetchObject(6));
}

TEST(PDDocumentTest, ObjectStreamWithDecreasingOffsetsIsEmpty) {
  PdfBuilder c;
  c.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .ObjectStream(10, {{2, "<< /Type /Pages /Kids [] /Count 0 >>"}, {3, "(a)"}}, false)
      .Trailer("/Root 1 0 R");
  std::string pdf = c.Build();
  // Swap the header offsets "2 0 3 38" to "2 38 3 0".
  size_t h = pdf.find("stream\n2 0 3 ");
  ASSERT_NE(h, std::string::npos);
  // The object stream's header is pairs of object number and offset; h + 13 skips "stream\n2 0 3 "
  // to reach object 3's offset.
  std::string off = pdf.substr(h + 13, pdf.find(' ', h + 13) - h - 13);
  std::string swapped = "2 " + off + " 3 0";
  std::string header = "2 0 3 " + off;
  ASSERT_EQ(swapped.size(), header.size());
  // h + 7 skips "stream\n". swapped and header have equal length, so the stream's /Length stays
  // correct.
  pdf.replace(h + 7, header.size(), swapped);
  auto doc = Load(pdf);
  // With the offsets decreasing, neither packed object is returned.
  EXPECT_EQ(doc->FetchObject(2), nullptr);
  EXPECT_EQ(doc->FetchObject(3), nullptr);
}

TEST(PDDocumentTest, FilesAndPasswords) {
  TvlPDDocument doc;
  EXPECT_THROW(doc.LoadFromFile("no/such/file.pdf"), ExFileNotFound);
  vltest::TempDir dir;
  std::string path = dir.File("doc.pdf");
  {
    std::ofstream f(path, std::ios::binary);
    f << Base().Build();
  }
  // A password set for an unencrypted file does not stop it loading, and it is kept after
  // CloseDocument.
  doc.SetPassword(nullptr, "pw");
  doc.LoadFromFile(path);
  EXPECT_EQ(doc.GetPassword(), "pw");
  EXPECT_EQ(Text(doc, 3), "(three)");
  doc.CloseDocument();
  EXPECT_EQ(doc.GetPassword(), "pw");
  std::filesystem::remove(path);

  // An encrypted file whose password check fails does not load.
  PdfBuilder e = Base();
  e.Object(9, "<< /Filter /Standard /V 1 /R 2 /O <00> /U <00> /P -4 >>").Trailer("/Root 1 0 R /Encrypt 9 0 R");
  EXPECT_THROW(Load(e.Build()), ExPasswordRequired);
}

// qpdf rewrites of fixtures in every structural form; each must load whole.
TEST(PDDocumentTest, QpdfVariantsLoadWhole) {
  // Skipped where the qpdf tool is not installed.
  if (!vltest::QpdfAvailable()) GTEST_SKIP() << "qpdf not installed";
  std::string content = "BT /F1 12 Tf 72 712 Td (Hello) Tj ET\n";
  for (int i = 0; i < 50; ++i) content += "0 0 m " + std::to_string(i) + " 5 l S\n";
  std::string fixtures[] = {
      PdfBuilder::SimpleDocument({content, "q Q", content + content}),
      PdfBuilder::SimpleDocument({content}, "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"),
  };
  // Each variant is one qpdf argument list; its first argument names it in failure messages.
  const std::vector<std::vector<std::string>> variants = {
      {"--object-streams=generate"}, {"--compress-streams=y"}, {"--compress-streams=n"},
      {"--qdf"}, {"--linearize"}, {"--object-streams=generate", "--linearize"},
      {"--stream-data=compress", "--recompress-flate", "--compression-level=9"},
  };
  for (const auto& f : fixtures) {
    for (const auto& args : variants) {
      std::optional<std::string> pdf = vltest::QpdfTransform(f, args);
      ASSERT_TRUE(pdf) << args[0];
      vltest::WalkResult r = vltest::WalkDocument(*pdf);
      // Every cross-reference entry must yield an object, and FlateMismatch must stay zero.
      EXPECT_EQ(r.Fetched, r.Entries) << args[0];
      EXPECT_EQ(r.FlateMismatch, 0) << args[0];
    }
  }
}

// Every PDF of the shared corpus: all objects load and all streams decode.
TEST(PDDocumentTest, CorpusLoadsWhole) {
  const std::vector<vltest::CorpusDoc> docs = vltest::CorpusDocs();
  if (docs.empty()) GTEST_SKIP() << "no corpus beside the repository";
  int files = 0;
  for (const vltest::CorpusDoc& c : docs) {
    SCOPED_TRACE(c.Name);
    TvlPDDocument doc;
    // A file with a password must be refused before SetPassword and load after it.
    if (!c.Password.empty()) {
      EXPECT_THROW(doc.LoadFromFile(c.Pdf), ExPasswordRequired);
      doc.SetPassword(nullptr, c.Password);
    }
    ASSERT_NO_THROW(doc.LoadFromFile(c.Pdf));
    // The file's encryption must match what the corpus entry records.
    EXPECT_EQ(doc.IsEncrypted(), c.Encrypted);
    vltest::WalkResult r = vltest::WalkDocument(doc);
    EXPECT_EQ(r.Fetched, r.Entries);
    EXPECT_EQ(r.FlateMismatch, 0);
    EXPECT_FALSE(doc.GetBaseDoc()->GetXRef()->WasRepaired());  // a sound file is read as it is
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
