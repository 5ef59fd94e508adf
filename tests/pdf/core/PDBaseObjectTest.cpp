/*
 * Exercises the PDF object model one class at a time. It covers name escape decoding and matching,
 * dictionaries that keep insertion order until a lookup sorts them, and resolving references
 * through a resolver. It shows that array Clone shares element storage while CopyFrom rebuilds it,
 * and checks serialisation to PDF syntax, object kinds and typed views. Streams are checked for
 * cloning that shares data but copies the dictionary, and collections for keying by object number.
 * FileStream line reading, seeking and sub-stream windows run over both a memory source and a file
 * source.
 */
#include "pdf/core/PDBaseObject.h"

#include <gtest/gtest.h>

#include <map>

#include "pdf/core/BaseStream.h"
#include "pdf/core/FileStream.h"
#include "pdf/core/PDModelException.h"
#include "support/OfficeText.h"

namespace {

// Resolves references from a map, the way the document's cache does.
class MapResolver : public TvlPDObjectResolver {
public:
  // The map owns the objects; FetchObject hands out a non-owning pointer, or nullptr for unknown
  // numbers, which the tests use as dangling references.
  std::map<int32_t, TvlPDObjectPtr> Objects;
  TvlPDBaseObject* FetchObject(int32_t Number) override {
    auto it = Objects.find(Number);
    return it == Objects.end() ? nullptr : it->second.get();
  }
};

TvlPDObjectPtr Int(int v) { return std::make_unique<TvlPDInteger>(v); }

TEST(PDNameTest, DecodesEscapes) {
  struct Case {
    const char* Text;
    const char* Decoded;
  } cases[] = {
      {"A#20B", "A B"},
      {"A#41B", "AAB"},  // every code is the byte it names
      {"AB#4", "AB4"},   // too short: the "#" goes
      {"AB#", "AB"},
      {"#2341", "#41"},  // a decoded "#" is not decoded again
      {"Plain", "Plain"},
      {"a#2Fb#28", "a/b("},
  };
  for (const auto& c : cases) EXPECT_EQ(TvlPDName::DecodeName(c.Text), c.Decoded) << c.Text;
  // A non-hex pair after "#" throws instead of being kept as text.
  EXPECT_THROW(TvlPDName::DecodeName("A#ZZ"), EConvertError);
  try {
    TvlPDName::DecodeName("A#G1");
  } catch (const EConvertError& e) {
    // The message names the two characters after "#" with a "$" prefix, as the hex integer
    // conversion sees them.
    EXPECT_EQ(e.Message(), "'$G1' is not a valid integer value");
  }
  TvlPDName n("Adobe#20Green");
  // NameEquals matches either the decoded or the raw form, and it is case-sensitive.
  EXPECT_TRUE(n.NameEquals("Adobe Green"));
  EXPECT_TRUE(n.NameEquals("Adobe#20Green"));
  EXPECT_FALSE(n.NameEquals("adobe green"));
}

TEST(PDDictionaryTest, KeyOrderSortsOnFirstLookup) {
  TvlPDDictionary d;
  d.AddValue("B", Int(2));
  d.AddValue("A", Int(1));
  EXPECT_EQ(d.KeyAt(0), "B");
  EXPECT_EQ(d.GetInteger("A"), 1);
  EXPECT_EQ(d.KeyAt(0), "A");
  EXPECT_EQ(d.KeyAt(1), "B");
  // An index past the end gives an empty key, and a negative one gives a null value.
  EXPECT_EQ(d.KeyAt(2), "");
  EXPECT_EQ(d.ValueAt(-1), nullptr);
}

TEST(PDDictionaryTest, AddSetRemoveAndCopies) {
  TvlPDDictionary d;
  d.AddValue("K", Int(1));
  d.AddValue("K", Int(2));  // AddValue appends, never replaces
  EXPECT_EQ(d.Count(), 2);
  d.SetValue("K", Int(3));
  // After two AddValue calls and a SetValue, a single RemoveKey followed by SetValue leaves a
  // count of 1, so RemoveKey removed every "K" entry.
  d.RemoveKey("K");
  d.SetValue("K", Int(4));
  EXPECT_EQ(d.Count(), 1);
  EXPECT_EQ(d.GetInteger("K"), 4);
  EXPECT_TRUE(d.Modified);

  // GetCopy of a missing key gives a null object, while Get gives nullptr and GetInteger gives the
  // supplied default.
  TvlPDObjectPtr missing = d.GetCopy("Missing");
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->IsNull());
  EXPECT_EQ(d.Get("Missing"), nullptr);
  EXPECT_EQ(d.GetInteger("Missing", 7), 7);

  auto clone = d.Clone();
  d.SetValue("K", Int(5));
  EXPECT_EQ(clone->AsDictionary()->GetInteger("K"), 4);  // deep copy
}

TEST(PDDictionaryTest, ResolvesReferencesThroughTheDocument) {
  MapResolver doc;
  doc.Objects[7] = std::make_unique<TvlPDName>("Page");
  TvlPDDictionary d(&doc);
  d.AddValue("Type", std::make_unique<TvlPDIndirectRef>(7, 0));
  d.AddValue("Gone", std::make_unique<TvlPDIndirectRef>(99, 0));
  EXPECT_TRUE(d.HasType("Page"));
  // GetDirect returns the stored reference unresolved, while GetName and HasType follow it to
  // object 7.
  EXPECT_TRUE(d.GetDirect("Type")->IsIndirectRef());
  // Object 99 is not in the map, so Get resolves it to nullptr.
  EXPECT_EQ(d.Get("Gone"), nullptr);
  EXPECT_EQ(d.GetName("Type"), "Page");

  TvlPDDictionary orphan;  // no document: references give nothing
  orphan.AddValue("R", std::make_unique<TvlPDIndirectRef>(7, 0));
  EXPECT_EQ(orphan.Get("R"), nullptr);
}

TEST(PDArrayTest, ClonesShareStorage) {
  MapResolver doc;
  doc.Objects[3] = std::make_unique<TvlPDReal>(2.5);
  TvlPDArray a(&doc);
  a.Add(Int(1));
  a.Add(std::make_unique<TvlPDIndirectRef>(3, 0));
  auto b = a.Clone();
  // Adding to the clone shows up in the original, whose count becomes 3 and whose index 2 holds 9.
  b->AsArray()->Add(Int(9));
  EXPECT_EQ(a.Count(), 3);
  EXPECT_EQ(a.Get(2)->IntegerValue(), 9);
  // GetNumber follows the reference to object 3.
  EXPECT_DOUBLE_EQ(a.GetNumber(1), 2.5);
  EXPECT_EQ(a.Get(3), nullptr);
  EXPECT_EQ(a.Get(-1), nullptr);
  // An out-of-range GetCopy gives a null object rather than nullptr.
  EXPECT_TRUE(a.GetCopy(5)->IsNull());

  TvlPDArray deep;
  deep.CopyFrom(a);  // CopyFrom rebuilds the elements
  deep.Add(Int(10));
  EXPECT_EQ(a.Count(), 3);
  EXPECT_EQ(deep.Count(), 4);
}

// Reals drop trailing zeros, switch to an exponent for 1e-20 and keep 15 significant digits for
// 1/3. Names escape the space and slash as #20 and #2F, and literal strings escape parentheses,
// backslash and newline. Hex strings keep their angle brackets.
TEST(PDBaseObjectTest, SerialisedForms) {
  TvlPDArray arr;
  arr.Add(Int(-3));
  arr.Add(std::make_unique<TvlPDBoolean>(true));
  arr.Add(std::make_unique<TvlPDNull>());
  arr.Add(std::make_unique<TvlPDIndirectRef>(12, 0));
  TvlPDDictionary dict;
  dict.AddValue("A B", std::make_unique<TvlPDName>("x/y"));
  dict.AddValue("S", std::make_unique<TvlPDString>("a(b)\\\n"));
  dict.AddValue("H", std::make_unique<TvlPDString>("4142", true));
  struct Case {
    AnsiString Got;
    const char* Want;
  } cases[] = {
      {TvlPDReal(0.5).ToPDF(), "0.5"},
      {TvlPDReal(1e-20L).ToPDF(), "1E-20"},
      {TvlPDReal(123456.25L).ToPDF(), "123456.25"},
      {TvlPDReal(1.0L / 3).ToPDF(), "0.333333333333333"},
      {arr.ToPDF(), "[ -3 true null 12 0 R ]"},
      {dict.ToPDF(), "<</A#20B /x#2Fy /S (a\\(b\\)\\\\\\n) /H <4142> >>"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Got, c.Want);
}

TEST(PDBaseObjectTest, KindsAndTypedViews) {
  std::vector<std::pair<TvlPDObjectPtr, TvlPDObjectKind>> objs;
  objs.emplace_back(std::make_unique<TvlPDBoolean>(false), okBoolean);
  objs.emplace_back(Int(1), okInteger);
  objs.emplace_back(std::make_unique<TvlPDReal>(1.5), okReal);
  objs.emplace_back(std::make_unique<TvlPDString>("s"), okString);
  objs.emplace_back(std::make_unique<TvlPDName>("n"), okName);
  objs.emplace_back(std::make_unique<TvlPDCommand>("Tj"), okCommand);
  objs.emplace_back(std::make_unique<TvlPDNull>(), okNull);
  objs.emplace_back(std::make_unique<TvlPDEOF>(), okEOF);
  objs.emplace_back(std::make_unique<TvlPDError>(), okError);
  objs.emplace_back(std::make_unique<TvlPDArray>(), okArray);
  objs.emplace_back(std::make_unique<TvlPDDictionary>(), okDictionary);
  objs.emplace_back(std::make_unique<TvlPDIndirectRef>(1, 0), okIndirectRef);
  objs.emplace_back(std::make_unique<TvlPDStream>(nullptr, nullptr), okStream);
  for (auto& [o, kind] : objs) {
    EXPECT_EQ(o->ObjectKind(), kind);
    auto c = o->Clone();
    EXPECT_EQ(c->ObjectKind(), kind);
    // Of all the kinds, only a dictionary gives a non-null AsDictionary view.
    EXPECT_EQ(c->AsDictionary() != nullptr, kind == okDictionary);
  }
  EXPECT_TRUE(TvlPDCommand("Tj").CommandEquals("Tj"));
  EXPECT_FALSE(TvlPDCommand("Tj").CommandEquals("TJ"));
  EXPECT_DOUBLE_EQ(TvlPDReal(2.5).NumberValue(), 2.5);
  // A real does not convert to an integer; the supplied default -1 comes back.
  EXPECT_EQ(TvlPDReal(2.5).IntegerValue(-1), -1);
  // An odd-length hex string is padded with a trailing 0, so "4" gives the byte 0x40.
  EXPECT_EQ(TvlPDString("4", true).Bytes(), "\x40");
  EXPECT_EQ(TvlPDString("4142", true).Bytes(), "AB");
}

TEST(PDStreamTest, CloneSharesDataAndCopiesDictionary) {
  auto src = std::make_shared<TvlPlatformMemory>("0123456789");
  auto data = std::make_shared<TvlFileStream>(*src, true, 4, 3);
  auto dict = std::make_unique<TvlPDDictionary>();
  dict->AddValue("Length", Int(4));
  TvlPDStream s(data, std::move(dict));
  // The window over the ten bytes reads back as "3456".
  EXPECT_EQ(s.ReadAll(), "3456");
  auto c = s.Clone();
  // The clone shares the data object, but its dictionary is separate, so setting Length on it
  // leaves the original at 4.
  EXPECT_EQ(c->AsStream()->Data(), s.Data());
  c->AsStream()->Dictionary()->SetValue("Length", Int(9));
  EXPECT_EQ(s.Dictionary()->GetInteger("Length"), 4);
  // Reset on a stream with no data throws ExInvalidStream.
  EXPECT_THROW(TvlPDStream(nullptr, nullptr).Reset(), ExInvalidStream);
}

TEST(PDCollectionTest, StoresByNumber) {
  TvlPDCollection c;
  auto o = Int(5);
  o->ObjectNumber = 2000000000;  // sparse numbers cost nothing
  c.Add(std::move(o));
  EXPECT_EQ(c.Get(2000000000)->IntegerValue(), 5);
  EXPECT_EQ(c.Get(1), nullptr);
  // Adding a null object throws.
  EXPECT_THROW(c.Add(nullptr), ExInvalidObject);
}

TEST(FileStreamTest, WindowsAndPositions) {
  AnsiString text = "line1\r\nline2\rline3\nrest";
  vltest::TempDir dir;
  for (bool inMemory : {true, false}) {
    // The same reads through a memory source and a file source.
    std::unique_ptr<TvlPlatformStream> src;
    AnsiString path;
    if (inMemory) {
      src = std::make_unique<TvlPlatformMemory>(text);
    } else {
      path = dir.File("filestream.bin");
      FILE* f = fopen(path.c_str(), "wb");
      fwrite(text.data(), 1, text.size(), f);
      fclose(f);
      src = TvlPlatformFile::Open(path);
      ASSERT_TRUE(src);
    }
    // The stream covers the whole source.
    TvlFileStream s(*src, false, 0, 0);
    AnsiString line;
    s.ReadLine(line, 100);
    EXPECT_EQ(line, "line1");
    s.ReadLine(line, 100);
    EXPECT_EQ(line, "line2");
    s.ReadLine(line, 100);
    EXPECT_EQ(line, "line3");
    // ReadLine accepts CRLF, CR and LF endings: 7 bytes for "line1\r\n" plus 6 each for "line2\r"
    // and "line3\n" give 19.
    EXPECT_EQ(s.GetPosition(), 19);
    EXPECT_EQ(s.GetSize(), static_cast<int64_t>(text.size()));
    // Offset 7 with length 5 covers exactly "line2", so the next read gives -1.
    auto sub = s.CreateSubStream(7, 5, true);
    AnsiString got;
    EXPECT_EQ(sub->ReadString(got, 100), 5u);
    EXPECT_EQ(got, "line2");
    EXPECT_EQ(sub->ReadByte(), -1);
    sub->Reset();
    EXPECT_EQ(sub->PeekByte(), 'l');
    // MoveStart moves the window start 4 bytes on while the end stays, leaving only '2' to read.
    sub->MoveStart(4);
    EXPECT_EQ(sub->ReadByte(), '2');
    EXPECT_EQ(sub->ReadByte(), -1);
    // Seek with origin 2 counts from the end, so -4 lands on the "r" of "rest".
    s.Seek(-4, 2);
    EXPECT_EQ(s.ReadByte(), 'r');
    s.Finish();
    EXPECT_EQ(s.ReadByte(), 'e');  // Finish keeps the position
    auto huge = s.CreateSubStream(19, INT64_MAX, true);  // a length past the end stops there
    // Only the 4 bytes of "rest" remain after offset 19.
    EXPECT_EQ(huge->ReadString(got, 100), 4u);
    if (!path.empty()) remove(path.c_str());
  }
}

}  // namespace
