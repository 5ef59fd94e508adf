/*
 * Checks decryption in two tiers: first the hash and cipher primitives (MD5, RC4, AES-128 and
 * AES-256 in CBC mode, SHA-256/384/512) against fixed known answers, then whole documents that the
 * qpdf tool encrypted, opened through TvlPDDocument with a password. The document tests build a
 * small PDF with vltest::PdfBuilder and encrypt it by each method, with and without object streams
 * and a user password. Every string and content stream must then come back in plain text. A
 * lower-level test opens TvlCryptStream over settings read from the encryption dictionary and
 * checks the level, passwords and permissions it reports, and a last test feeds it broken
 * dictionaries.
 */
#include "pdf/security/CryptStream.h"

#include <gtest/gtest.h>

#include "pdf/core/PDBaseDoc.h"
#include "pdf/core/PDModelException.h"
#include "pdf/filters/PDFilterManager.h"
#include "pdf/pages/PDDocument.h"
#include "pdf/security/Decrypt.h"
#include "support/PdfBuilder.h"

namespace {

// Renders each byte as two lowercase hex digits, high nibble first, so byte 0x3F becomes "3f";
// digests and ciphertexts are compared in this form so that a failure prints readably.
std::string Hex(std::string_view S) {
  static const char* d = "0123456789abcdef";
  std::string out;
  // Each += returns the string, so the two appends chain: the first adds the digit for c >> 4, the
  // second the one for c & 15.
  for (unsigned char c : S) (out += d[c >> 4]) += d[c & 15];
  return out;
}

// Views the digest's raw bytes as characters so that the string overload can print them.
std::string Hex(const TvlMD5Digest& D) {
  return Hex(std::string_view(reinterpret_cast<const char*>(D.data()), D.size()));
}

TEST(CryptStreamTest, CipherKnownAnswers) {
  // RFC 1321 test suite, across the 55/56/64-byte padding boundaries too.
  const std::pair<std::string, std::string> md5[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
      {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
  };
  // Streaming the input size names the failing case, since the long inputs are hard to tell apart
  // in a failure message.
  for (const auto& [in, out] : md5) EXPECT_EQ(Hex(TvlMD5::Hash(in)), out) << in.size();
  // Split updates give the same digest.
  TvlMD5 m;
  // Two 40-character updates make up the 80-character input of the table above, so the digest must
  // equal the one-shot Hash; buffering across Update calls may not change the result.
  m.Update("1234567890123456789012345678901234567890");
  m.Update("1234567890123456789012345678901234567890");
  EXPECT_EQ(Hex(m.Final()), "57edf4a22be3c955ac49da2e2107b67a");

  EXPECT_EQ(Hex(TvlRC4::Apply("Key", "Plaintext")), "bbf316e8d940af0ad3");
  EXPECT_EQ(Hex(TvlRC4::Apply("Secret", "Attack at dawn")), "4543cb48deea40ac797757fb1333");
  // An empty key and a 257-byte key both throw ExInvalidKeyLen instead of producing output.
  EXPECT_THROW(TvlRC4::Apply("", "x"), ExInvalidKeyLen);
  EXPECT_THROW(TvlRC4::Apply(std::string(257, 'k'), "x"), ExInvalidKeyLen);

  // FIPS 197 appendix C.1 (a zero IV makes CBC's first block plain AES).
  uint8_t key[16], iv[16] = {};
  std::string plain;
  // The key is bytes 0 through 15 and the plaintext is i * 0x11 for i from 0 to 15, that is 0x00,
  // 0x11, … 0xFF.
  for (int i = 0; i < 16; ++i) key[i] = uint8_t(i), plain += char(i * 0x11);
  std::string c = AES128EncryptCBC(key, iv, plain);
  ASSERT_EQ(c.size(), 48u);  // IV, block, padding block
  // Offset 16 skips the IV that AES128EncryptCBC puts in front, so only the first cipher block is
  // compared.
  EXPECT_EQ(Hex(c.substr(16, 16)), "69c4e0d86a7b0430d8cdb78070b4c55a");
  for (size_t n : {0, 1, 15, 16, 17, 100}) {
    std::string p(n, 'x');
    // The key doubles as the IV here; AES128DecryptCBC takes no IV argument and reads it back from
    // the first 16 bytes. Lengths 0, 15, 16 and 17 straddle the block size, covering empty input,
    // a partial block and an exact multiple that needs a whole padding block.
    EXPECT_EQ(AES128DecryptCBC(key, AES128EncryptCBC(key, key, p)), p) << n;
  }
  // Truncated or too short data never reads past the end.
  EXPECT_EQ(AES128DecryptCBC(key, c.substr(0, 20)), "");
  // 40 bytes are the IV plus 24 bytes: only one whole block is there, so at most 16 bytes may come
  // out.
  EXPECT_EQ(AES128DecryptCBC(key, c.substr(0, 40)).size() <= 16, true);

  // FIPS 197 appendix C.3: AES-256.
  std::string key256;
  for (int i = 0; i < 32; ++i) key256 += char(i);
  // With the last argument false no padding is added: the 16-byte plaintext yields 32 bytes, the
  // IV and one block, where the padded AES-128 call above gave 48.
  const std::string c256 = AESEncryptCBC(key256, iv, plain, false);
  ASSERT_EQ(c256.size(), 32u);
  EXPECT_EQ(Hex(c256.substr(16)), "8ea2b7ca516745bfeafc49904b496089");
  EXPECT_EQ(AESDecryptCBC(key256, c256, false), plain);
  // AESDecryptBlocks takes the cipher blocks without an IV; since the IV was zero, decrypting the
  // single block gives the plaintext back.
  EXPECT_EQ(AESDecryptBlocks(key256, c256.substr(16)), plain);
  // With padding on, a 5-byte text round-trips and the padding is stripped on decryption.
  EXPECT_EQ(AESDecryptCBC(key256, AESEncryptCBC(key256, iv, "short", true), true), "short");
  // A 7-byte key is not an AES key length; encryption returns an empty string instead of throwing.
  EXPECT_EQ(AESEncryptCBC("bad key", iv, plain, true), "");

  // FIPS 180-4 examples, across the padding boundary too.
  const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  EXPECT_EQ(Hex(SHA256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Hex(SHA256(two)), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(Hex(SHA256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Hex(SHA384("abc")),
            "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7");
  EXPECT_EQ(Hex(SHA512("abc")),
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
            "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
  // At 112 bytes SHA-512's 128-byte block no longer fits the marker and the 16-byte length; only
  // the digest size is checked, 64 bytes or 128 hex digits.
  EXPECT_EQ(Hex(SHA512(std::string(112, 'a'))).size(), 128u);
}

// Sets the password before loading, since loading is where it is checked. A wrong or missing one
// makes this helper throw ExPasswordRequired, which the tests below expect.
std::unique_ptr<TvlPDDocument> Load(const std::string& Pdf, const AnsiString& Password) {
  auto doc = std::make_unique<TvlPDDocument>();
  doc->SetPassword(nullptr, Password);
  doc->LoadFromStream(new TvlPlatformMemory(Pdf), true);
  return doc;
}

// The page's string and content stream come back in plain text.
void ExpectPlain(TvlPDDocument& Doc) {
  TvlPDBaseDoc* base = Doc.GetBaseDoc();
  bool sawString = false, sawContent = false;
  // Visits every object number the cross-reference table lists; with object streams on,
  // FetchObject must also resolve objects stored inside them, so both layouts reach the same
  // checks.
  for (int i = 1; i < base->GetXRef()->GetEntryCount(); ++i) {
    TvlPDBaseObject* o = base->FetchObject(i);
    if (!o) continue;
    if (TvlPDStream* s = o->AsStream()) {
      // The content stream read through ReadAll must contain the text operator in clear, which
      // fails if the stream was left encrypted.
      if (s->ReadAll().find("(Hello) Tj") != std::string::npos) sawContent = true;
    } else if (o->IsDictionary()) {
      // The page's resources dictionary carries /Note, whose string must equal the unencrypted
      // text.
      if (TvlPDDictionary* r = o->AsDictionary()->GetDictionary("Resources"))
        if (TvlPDBaseObject* t = r->Get("Note"); t && t->IsString()) {
          EXPECT_EQ(static_cast<TvlPDString*>(t)->Bytes(), "Secret note");
          sawString = true;
        }
    }
  }
  // Both flags must be set, so a document whose objects were skipped or not found cannot pass.
  EXPECT_TRUE(sawString);
  EXPECT_TRUE(sawContent);
}

TEST(CryptStreamTest, QpdfEncryptedDocumentsOpen) {
  if (!vltest::QpdfAvailable()) GTEST_SKIP() << "qpdf not installed";
  std::string content = "BT /F1 12 Tf 72 712 Td (Hello) Tj ET\n";
  for (int i = 0; i < 40; ++i) content += "0 0 m " + std::to_string(i) + " 5 l S\n";
  std::string pdf = vltest::PdfBuilder::SimpleDocument(
      {content}, "<< /Note (Secret note) /Font << /F1 << /Type /Font /Subtype /Type1 "
                 "/BaseFont /Helvetica >> >> >>");
  // Each entry is the key length plus extra qpdf options: 40-bit, 128-bit RC4 with and without
  // clear-text metadata, 128-bit AES, 256-bit, and 256-bit forced to revision 5. With two
  // object-stream settings and two user passwords this gives 24 encrypted files.
  const std::vector<std::vector<std::string>> methods = {
      {"40"}, {"128", "--use-aes=n"}, {"128", "--use-aes=n", "--cleartext-metadata"},
      {"128", "--use-aes=y"}, {"256"}, {"256", "--force-R5"}};
  for (const auto& method : methods) {
    for (bool objectStreams : {false, true}) {
      for (const char* user : {"", "usr"}) {
        // After --encrypt, qpdf takes the user password, the owner password, the key length and
        // its options up to "--".
        std::vector<std::string> args = {"--allow-weak-crypto", "--encrypt", user, "own"};
        args.insert(args.end(), method.begin(), method.end());
        args.push_back("--");
        if (objectStreams) args.push_back("--object-streams=generate");
        std::optional<std::string> enc = vltest::QpdfTransform(pdf, args);
        ASSERT_TRUE(enc);
        SCOPED_TRACE(method.size() > 1 ? method[0] + method[1] : method[0]);
        SCOPED_TRACE(std::string("user '") + user + (objectStreams ? "' objstm" : "'"));
        // The empty password is tried first, then the remembered one (as
        // user, then as owner password).
        for (const char* pw : {user, "own"}) {
          std::unique_ptr<TvlPDDocument> doc;
          ASSERT_NO_THROW(doc = Load(*enc, pw)) << pw;
          EXPECT_TRUE(doc->IsEncrypted());
          ExpectPlain(*doc);
        }
        // With a user password set, neither the empty password nor a wrong one opens the file.
        // Without one, the empty user password is tried first, so any password given opens it.
        if (*user) {
          EXPECT_THROW(Load(*enc, ""), ExPasswordRequired);
          EXPECT_THROW(Load(*enc, "wrong"), ExPasswordRequired);
        } else {
          EXPECT_NO_THROW(Load(*enc, "anything"));
        }
      }
    }
  }
  // AES-256 passwords are UTF-8 text: typed with other spaces or a soft
  // hyphen they still match; older revisions take typed UTF-8 as Latin-1.
  for (const char* bits : {"256", "128"}) {
    std::vector<std::string> args = {"--allow-weak-crypto", "--encrypt", "p\xC3\xA4ss w\xC3\xB6rd", "own", bits};
    args.push_back("--");
    std::optional<std::string> enc = vltest::QpdfTransform(pdf, args);
    ASSERT_TRUE(enc);
    SCOPED_TRACE(bits);
    EXPECT_NO_THROW(Load(*enc, "p\xC3\xA4ss w\xC3\xB6rd"));
    if (std::string(bits) == "256") {
      EXPECT_NO_THROW(Load(*enc, "p\xC3\xA4ss\xC2\xA0w\xC3\xB6\xC2\xADrd"));
    }
    // An ASCII spelling without the accents matches under neither revision, so matching is not
    // loose enough to drop them.
    EXPECT_THROW(Load(*enc, "pass word"), ExPasswordRequired);
  }
}

TEST(CryptStreamTest, PasswordCheckResult) {
  if (!vltest::QpdfAvailable()) GTEST_SKIP() << "qpdf not installed";
  std::string pdf = vltest::PdfBuilder::SimpleDocument({"q Q"});
  struct Case {
    std::vector<std::string> Args;
    TvlPDFEncryptionLevel Level;
    TvlUserPermissions UserPerms;
  };
  // The expected permissions follow the restrictions given to qpdf: all four turned off on the
  // 40-bit file, none on the second, and only the accessibility permission left on the third.
  const Case cases[] = {
      {{"40", "--print=n", "--modify=n", "--extract=n", "--annotate=n"}, el40Bit,
       TvlUserPermissions(0xF0)},
      {{"128", "--use-aes=n"}, el128Bit, kAllPermissions},
      {{"128", "--use-aes=n", "--print=none", "--modify=none", "--extract=n", "--annotate=n"},
       el128Bit, TvlUserPermissions((1 << AllowAccessibility))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args.size());
    std::vector<std::string> args = {"--allow-weak-crypto", "--encrypt", "u1", "owner"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    args.push_back("--");
    std::optional<std::string> enc = vltest::QpdfTransform(pdf, args);
    ASSERT_TRUE(enc);
    // A bare TvlPDBaseDoc gives direct access to the encryption dictionary and trailer that the
    // security functions take.
    auto doc = std::make_unique<TvlPDBaseDoc>(&TvlPDFilterManager::CreateDecodedStream);
    TvlPlatformMemory mem(*enc);
    doc->Load(mem, "u1");
    // OpenStandardSecurity rejects a wrong password with ExInvalidPassword, not the
    // ExPasswordRequired that document loading throws.
    ASSERT_THROW(OpenStandardSecurity(*doc->GetEncrypt(), doc->GetTrailer(), "x"), ExInvalidPassword);
    TvlEncryptionSettings s = ReadEncryptionSettings(*doc->GetEncrypt(), doc->GetTrailer());
    // The same result record r is reused across the CheckPassword calls; each success fills it for
    // the password just checked.
    TvlCryptStream handler(s);
    TvlEncryptionSettings r;
    ASSERT_TRUE(handler.CheckPassword(r, "u1"));
    EXPECT_TRUE(r.Enabled);
    EXPECT_EQ(r.Level, c.Level);
    EXPECT_EQ(r.UserPassword, "u1");
    EXPECT_EQ(r.OpenedWithOwnerPassword, 0);
    EXPECT_EQ(int(r.UserPermissions), int(c.UserPerms));
    // The owner password recovers the user password and grants every permission.
    ASSERT_TRUE(handler.CheckPassword(r, "owner"));
    EXPECT_EQ(r.UserPassword, "u1");  // recovered from /O
    EXPECT_EQ(r.OwnerPassword, "owner");
    EXPECT_EQ(int(r.UserPermissions), int(kAllPermissions));
    // A password matching neither returns false instead of throwing.
    EXPECT_FALSE(handler.CheckPassword(r, "u2"));
  }
}

TEST(CryptStreamTest, MalformedEncryptionDictionaries) {
  // Short /O and /U, a missing /ID, odd lengths: the check fails cleanly.
  const char* dicts[] = {
      "<< /Filter /Standard /V 1 /R 2 /O <00> /U <00> /P -4 >>",
      "<< /Filter /Standard /V 2 /R 3 /Length 4096 /O () /U () /P -4 >>",
      "<< /Filter /Standard /V 4 /R 4 /CF << /StdCF << /CFM /AESV2 >> >> /StmF /StdCF >>",
  };
  // Each dictionary becomes object 9 and is named by the trailer's /Encrypt; loading with the
  // empty password must end in ExPasswordRequired.
  for (const char* d : dicts) {
    vltest::PdfBuilder b;
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [] /Count 0 >>")
        .Object(9, d)
        .Trailer("/Root 1 0 R /Encrypt 9 0 R");
    EXPECT_THROW(Load(b.Build(), ""), ExPasswordRequired) << d;
  }
  // Another security handler: the structure still loads.
  vltest::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
      .Object(2, "<< /Type /Pages /Kids [] /Count 0 >>")
      .Object(3, "(three)")
      .Object(9, "<< /Filter /Other /V 1 >>")
      .Trailer("/Root 1 0 R /Encrypt 9 0 R");
  // A /Filter other than /Standard still marks the document encrypted, yet string object 3 comes
  // back exactly as written, without decryption.
  auto doc = Load(b.Build(), "");
  EXPECT_TRUE(doc->IsEncrypted());
  EXPECT_EQ(doc->FetchObject(3)->ToPDF(), "(three)");
}

}  // namespace
