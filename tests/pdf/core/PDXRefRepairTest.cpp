#include <gtest/gtest.h>

#include <functional>

#include "pdf/core/PDBaseDoc.h"
#include "pdf/core/PDModelException.h"
#include "pdf/core/PDXRef.h"
#include "pdf/pages/PDDocument.h"
#include "pdf/pages/PDPage.h"
#include "support/Damage.h"
#include "support/PdfBuilder.h"

namespace {

using vltest::PdfBuilder;

std::unique_ptr<TvlPDDocument> Load(const std::string& Pdf) {
  auto doc = std::make_unique<TvlPDDocument>();
  doc->LoadFromStream(new TvlPlatformMemory(Pdf), true);
  return doc;
}

std::string Replace(std::string S, const std::string& From, const std::string& To) {
  size_t at = S.find(From);
  if (at != std::string::npos) S.replace(at, From.size(), To);
  return S;
}

const std::vector<std::string> kPages = {"BT (one) Tj ET", "BT (two) Tj ET", "BT (three) Tj ET"};

TEST(PDXRefRepairTest, DamagedCrossReferencesAreRebuilt) {
  const std::string pdf = PdfBuilder::SimpleDocument(kPages);
  PdfBuilder streams;
  streams.ObjectStream(20, {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                            {2, "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 >>"}});
  for (int k = 0; k < 3; ++k) {
    streams.Object(3 + 2 * k, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                                  std::to_string(4 + 2 * k) + " 0 R >>");
    streams.Stream(4 + 2 * k, "", kPages[k]);
  }
  streams.Trailer("/Root 1 0 R");

  std::vector<vltest::DamagedPdf> cases = vltest::DamagedVariants(pdf);
  for (vltest::DamagedPdf& d : vltest::DamagedVariants(streams.Build())) {
    d.Note = "objects in an object stream, " + d.Note;
    cases.push_back(std::move(d));
  }
  cases.push_back({"/Prev into nowhere", Replace(pdf, "trailer\n<<", "trailer\n<< /Prev 999999")});
  cases.push_back({"catalog damaged: made around the page tree", Replace(pdf, "1 0 obj", "1 0 xbj")});
  cases.push_back({"catalog and page tree damaged: made around the pages",
                   Replace(Replace(pdf, "1 0 obj", "1 0 xbj"), "2 0 obj", "2 0 xbj")});
  ASSERT_GE(cases.size(), 12u);
  for (const vltest::DamagedPdf& c : cases) {
    SCOPED_TRACE(c.Note);
    std::unique_ptr<TvlPDDocument> doc;
    ASSERT_NO_THROW(doc = Load(c.Bytes));
    // The newest section pointing at itself is a loop the chain ends by itself.
    if (c.Note != "/Prev at itself") {
      EXPECT_TRUE(doc->GetBaseDoc()->GetXRef()->WasRepaired());
    }
    EXPECT_EQ(doc->GetPageCount(), 3);
    TvlPDBaseObject* contents = doc->FetchObject(8);
    ASSERT_TRUE(contents && contents->IsStream());
    EXPECT_EQ(contents->AsStream()->ReadAll(1000), "BT (three) Tj ET");
  }
}

// An empty document with object 3 "(old)", and an update begun after it.
PdfBuilder OldThreeUpdated() {
  PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [] /Count 0 >>")
      .Object(3, "(old)")
      .Trailer("/Root 1 0 R")
      .Update();
  return b;
}

TEST(PDXRefRepairTest, NewestDefinitionWins) {
  PdfBuilder b = OldThreeUpdated();
  b.ObjectStream(10, {{3, "(packed newer)"}, {4, "(four)"}})
      .Update()
      .Object(4, "(newest four)");
  std::string pdf = b.Build();
  pdf = pdf.substr(0, pdf.find("xref")) + pdf.substr(pdf.find("xref") + 4);  // breaks the first table
  pdf = Replace(pdf, "startxref", "startxrxf");                              // and every startxref
  pdf = Replace(Replace(pdf, "startxref", "startxrxf"), "startxref", "startxrxf");
  auto doc = Load(pdf);
  EXPECT_TRUE(doc->GetBaseDoc()->GetXRef()->WasRepaired());
  EXPECT_EQ(doc->FetchObject(3)->ToPDF(), "(packed newer)");
  EXPECT_EQ(doc->FetchObject(4)->ToPDF(), "(newest four)");
}

std::string ContentsOfPage(TvlPDDocument& Doc, int N) {
  TvlPDBaseObject* ref = Doc.GetPage(N)->Dictionary()->GetDirect("Contents");
  TvlPDBaseObject* contents = ref ? Doc.FetchObject(ref->ObjectNumber) : nullptr;
  return contents && contents->IsStream() ? contents->AsStream()->ReadAll(1000) : "";
}

// Encrypted files keep their catalog and pages in object streams that only
// read once decrypted; the key needs the trailer's /ID.
TEST(PDXRefRepairTest, EncryptedFilesAreRebuiltOnceDecrypted) {
  if (!vltest::QpdfAvailable()) GTEST_SKIP() << "qpdf not installed";
  const std::string pdf = PdfBuilder::SimpleDocument(kPages);
  for (bool objectStreams : {false, true}) {
    std::vector<std::string> args = {"--allow-weak-crypto", "--encrypt", "", "own", "128", "--use-aes=n", "--"};
    if (objectStreams) args.push_back("--object-streams=generate");
    std::optional<std::string> enc = vltest::QpdfTransform(pdf, args);
    ASSERT_TRUE(enc);
    for (const vltest::DamagedPdf& d : vltest::DamagedVariants(*enc)) {
      SCOPED_TRACE(d.Note + (objectStreams ? ", object streams" : ""));
      if (d.Note == "table and trailer cut out" || d.Note == "cross-reference stream blanked") {
        // The encryption dictionary is found by its type, the /ID is lost.
        EXPECT_THROW(Load(d.Bytes), ExPasswordRequired);
        continue;
      }
      std::unique_ptr<TvlPDDocument> doc;
      ASSERT_NO_THROW(doc = Load(d.Bytes));
      EXPECT_TRUE(doc->IsEncrypted());
      ASSERT_EQ(doc->GetPageCount(), 3);
      EXPECT_EQ(ContentsOfPage(*doc, 3), "BT (three) Tj ET");
    }
  }
}

// The newest startxref cut off: the older one is found further up, but the
// objects after it show the file was updated past it.
TEST(PDXRefRepairTest, UpdatesPastTheLastStartXRefAreKept) {
  PdfBuilder b = OldThreeUpdated();
  b.Object(3, "(new)");
  // Padding keeps the older startxref out of the last 1024 bytes.
  b.Raw("% " + std::string(1100, 'x') + "\n");
  std::string pdf = b.Build();
  pdf = pdf.substr(0, pdf.rfind("startxref"));
  auto doc = Load(pdf);
  EXPECT_TRUE(doc->GetBaseDoc()->GetXRef()->WasRepaired());
  EXPECT_EQ(doc->FetchObject(3)->ToPDF(), "(new)");

  // Cut inside the newest copy of object 3: the older whole copy serves.
  PdfBuilder c = OldThreeUpdated();
  c.Object(3, "<< /Note (new) /Numbers [1 2 3 4 5 6 7 8 9] >>");
  std::string cut = c.Build();
  cut.resize(cut.rfind("3 0 obj") + 20);
  EXPECT_EQ(Load(cut)->FetchObject(3)->ToPDF(), "(old)");

  // Bytes after %%EOF that hold no object leave a sound file alone.
  auto padded = Load(PdfBuilder::SimpleDocument(kPages) + std::string(4000, '\0'));
  EXPECT_FALSE(padded->GetBaseDoc()->GetXRef()->WasRepaired());
}

TEST(PDXRefRepairTest, HopelessInputFailsQuickly) {
  // Floods of keywords that each cost a parse: every one must cost its own
  // bytes only (each took seconds to minutes when parsed to the file's end).
  std::string headers, trailers, xrefs, catalogs;
  for (int i = 0; i < 20000; ++i) {
    headers += std::to_string(i) + " 0 obj\n";
    trailers += "trailer << /A [ ";
    xrefs += "1 0 obj << /Type /XRef /W [1 2 1] ";
    catalogs += std::to_string(i + 1) + " 0 obj << /Type /Catalog /Pages 99999 0 R /Length 5 >> stream\n";
  }
  struct Case {
    const char* Note;
    std::string Pdf;
  } cases[] = {
      {"text", "just some words, no PDF at all\n"},
      {"headers without bodies", "%PDF-1.4\n" + headers},
      {"unclosed trailers", "%PDF-1.4\n" + trailers},
      {"unclosed cross-reference stream dictionaries", "%PDF-1.4\n" + xrefs},
      {"catalogs without page trees, streams without endstream", "%PDF-1.4\n" + catalogs},
      {"an object stream that holds itself",
       "%PDF-1.5\n1 0 obj << /Type /ObjStm /N 1 /First 4 /Length 12 >>\nstream\n1 0 1 0 R\nendstream endobj\n"},
      {"a catalog whose page tree is missing", "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Note);
    EXPECT_THROW(Load(c.Pdf)->GetRoot(), EKestrin);
  }
}

}  // namespace
