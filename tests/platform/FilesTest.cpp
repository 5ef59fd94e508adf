// Files by name: kinds, one file under two names, writing then reading at
// offsets, and the failures reported by code.
#include "platform/vlFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/OfficeText.h"

namespace fs = std::filesystem;
using vl::TvlFileKind;

TEST(Files, KindsAndSameFile) {
  vltest::TempDir dir;
  std::ofstream(dir.File("a.txt")) << "abc";
  fs::create_directory(dir.File("sub"));
  // The link's target is relative, so it resolves inside dir to a.txt.
  fs::create_symlink("a.txt", dir.File("link.txt"));
  EXPECT_EQ(vl::FileKind(dir.File("a.txt")), TvlFileKind::fkRegular);
  EXPECT_EQ(vl::FileKind(dir.File("sub")), TvlFileKind::fkDirectory);
  EXPECT_EQ(vl::FileKind(dir.File("none")), TvlFileKind::fkMissing);
  // /dev/null is a device, neither a regular file, a folder nor missing, so it counts as fkOther.
  EXPECT_EQ(vl::FileKind("/dev/null"), TvlFileKind::fkOther);
  EXPECT_TRUE(vl::SameFile(dir.File("a.txt"), dir.File("link.txt")));
  EXPECT_TRUE(vl::SameFile(dir.File("a.txt"), dir.File("sub/../a.txt")));
  EXPECT_FALSE(vl::SameFile(dir.File("a.txt"), dir.File("sub")));
  // SameFile is false for a file that does not exist, even when compared with its own name.
  EXPECT_FALSE(vl::SameFile(dir.File("none"), dir.File("none")));
  EXPECT_TRUE(vl::IsPathSeparator('/'));
  EXPECT_FALSE(vl::IsPathSeparator('a'));
}

TEST(Files, WriteReplacesThenReadAtOffsets) {
  vltest::TempDir dir;
  const std::string name = dir.File("out.bin");
  // The old content is longer than what is written next; a Size of 10 afterwards shows that Create
  // truncates it.
  std::ofstream(name) << "an older and longer content";
  int error = -1;
  {
    auto file = vl::TvlWriteFile::Create(name, error);
    ASSERT_TRUE(file);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(file->Write("0123456789", 10), 0);
    EXPECT_EQ(file->Close(), 0);
    EXPECT_EQ(file->Close(), 0);  // once closed, closing again is nothing
  }
  auto in = vl::TvlReadFile::Open(name);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->Size(), 10);
  char buf[8] = {};
  // Eight bytes are asked for at offset 7 of a 10-byte file; only 3 remain, and the count actually
  // read is returned.
  EXPECT_EQ(in->ReadAt(7, buf, sizeof buf), 3u);
  EXPECT_EQ(std::string(buf, 3), "789");
  // A negative offset and an offset at the end both read nothing.
  EXPECT_EQ(in->ReadAt(-1, buf, 1), 0u);
  EXPECT_EQ(in->ReadAt(10, buf, 1), 0u);
}

TEST(Files, FailuresAreReported) {
  vltest::TempDir dir;
  EXPECT_FALSE(vl::TvlReadFile::Open(dir.File("none")));
  EXPECT_FALSE(vl::TvlReadFile::Open(dir.Path()));  // a folder is not read as a file
  int error = 0;
  // Create returns null on failure and leaves a nonzero system error code in error, which
  // SystemErrorText turns into text.
  EXPECT_FALSE(vl::TvlWriteFile::Create(dir.File("no/such/folder.rtf"), error));
  EXPECT_NE(error, 0);
  EXPECT_FALSE(vl::SystemErrorText(error).empty());
}
