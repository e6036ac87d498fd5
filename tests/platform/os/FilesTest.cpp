/*
 * Exercises the file helpers against a real folder that each test creates for itself: whole-file
 * writes and reads, permission bits, byte comparison, listing and path normalising. Most tests put
 * a file in place with writeAtomic and then look at it through another helper, so a fault in
 * writing shows up in many of them. Failures are expected as false, an empty optional or an empty
 * list, not as exceptions.
 */
#include "platform/os/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/os/TempFolder.h"

using namespace kelmora::platform;
using kelmora::test::TempFolder;

TEST(Files, AtomicWritesReplaceWholeAndCreateFolders) {
  TempFolder dir;
  std::string path = dir / "a/b/doc.txt";
  EXPECT_FALSE(files::readText(path).has_value());
  // The explicit length of 14 (5 + 1 + 8) carries the text past its NUL; built from the bare
  // literal, the string would end after "first".
  ASSERT_TRUE(files::writeAtomic(path, std::string("first\0with nul", 14)));
  EXPECT_EQ(files::readText(path), std::string("first\0with nul", 14));
  ASSERT_TRUE(files::writeAtomic(path, "2"));
  EXPECT_EQ(files::readText(path), std::string("2"));
  // No temporary is left behind.
  EXPECT_EQ(files::listDirectory(dir / "a/b").size(), 1u);
  EXPECT_TRUE(files::fileExists(path));
  EXPECT_FALSE(files::dirExists(path));
  EXPECT_TRUE(files::dirExists(dir / "a/b"));
  EXPECT_FALSE(files::fileExists(dir / "a"));
}

TEST(Files, ASecretsFileIsNeverReadableByOthers) {
  TempFolder dir;
  ASSERT_TRUE(files::writeAtomic(dir / "secret", "s", files::kOwnerOnlyMode));
  EXPECT_EQ(files::fileMode(dir / "secret"), 0600u);
  // Replacing a public file with an owner-only one narrows it; rewriting keeps what is asked.
  ASSERT_TRUE(files::writeAtomic(dir / "plain", "p"));
  EXPECT_EQ(files::fileMode(dir / "plain"), 0644u);
  ASSERT_TRUE(files::writeAtomic(dir / "plain", "s", files::kOwnerOnlyMode));
  EXPECT_EQ(files::fileMode(dir / "plain"), 0600u);
  ASSERT_TRUE(files::writeAtomic(dir / "old", "o"));
  // Unlike the writes above, this narrows a file that already exists, without giving its contents
  // again.
  EXPECT_TRUE(files::restrictToOwner(dir / "old"));
  EXPECT_EQ(files::fileMode(dir / "old"), 0600u);
  EXPECT_FALSE(files::restrictToOwner(dir / "missing"));
  EXPECT_FALSE(files::fileMode(dir / "missing").has_value());
}

TEST(Files, ALargeFileReadsBackByteForByte) {
  TempFolder dir;
  std::string big(3 * 1024 * 1024 + 17, '\0');
  // The product alone repeats every 256 bytes, which would make all 4096-byte blocks alike. Adding
  // i / 4096 shifts each block by one from the block before, so a swapped or repeated neighbour is
  // noticed.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 + i / 4096);
  ASSERT_TRUE(files::writeAtomic(dir / "big", big));
  EXPECT_EQ(files::readText(dir / "big"), big);
  ASSERT_TRUE(files::writeAtomic(dir / "empty", ""));
  EXPECT_EQ(files::readText(dir / "empty"), std::string());
}

// A file holds given bytes only when every byte and the length agree, wherever a difference lies
// among the pieces it is compared in; what is not a readable regular file holds nothing.
TEST(Files, AFileHoldsBytesOnlyWhenEveryByteAndTheLengthAgree) {
  TempFolder dir;
  // 204805 bytes make three runs of 65536 and a short last one of 8197, so the cases below can
  // place a difference on either side of a boundary and in an incomplete final piece.
  std::string big(200 * 1024 + 5, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 + i / 4096);
  // Flipping the lowest bit always changes the byte and keeps the length, so only a comparison of
  // contents can tell the copy from big.
  auto changedAt = [&](std::size_t at) {
    std::string s = big;
    s[at] = static_cast<char>(s[at] ^ 1);
    return s;
  };
  struct Case {
    const char* what;
    std::string file;
    std::string bytes;
    bool holds;
  };
  const Case cases[] = {
      {"the same bytes", big, big, true},
      {"both empty", "", "", true},
      {"a difference in the first byte", big, changedAt(0), false},
      {"a difference at the end of a piece", big, changedAt(65535), false},
      {"a difference at the start of a piece", big, changedAt(65536), false},
      {"a difference in the last byte", big, changedAt(big.size() - 1), false},
      {"a file one byte longer", big + "x", big, false},
      {"a file one byte shorter", big.substr(1), big.substr(1) + "x", false},
      {"a file exactly one piece longer", big + std::string(65536, 'y'), big, false},
      {"an empty file against bytes", "", "x", false},
      {"a file against no bytes", "x", "", false},
      {"a NUL inside", std::string("a\0b", 3), std::string("a\0c", 3), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(files::writeAtomic(dir / "doc", c.file));
    EXPECT_EQ(files::holdsBytes(dir / "doc", c.bytes), c.holds);
  }
  EXPECT_FALSE(files::holdsBytes(dir / "missing", ""));
  EXPECT_FALSE(files::holdsBytes("", ""));
  EXPECT_FALSE(files::holdsBytes(dir.path(), ""));  // a folder is not a file
  // Nothing ever opens the other end of this pipe, so an ordinary blocking open for reading would
  // hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_FALSE(files::holdsBytes(dir / "pipe", ""));  // refused at once, not waited on
}

TEST(Files, WritersOfOneFileAtOnceAllSucceedAndLeaveOneWholeText) {
  TempFolder dir;
  const std::string path = dir / "shared.txt";
  const std::string a(64 * 1024, 'a'), b(64 * 1024, 'b');
  // Both threads may add to this count, hence the atomic; it is checked only after the joins.
  std::atomic<int> failures{0};
  auto writer = [&](const std::string& text) {
    for (int i = 0; i < 50; ++i) {
      if (!files::writeAtomic(path, text)) ++failures;
    }
  };
  // Each thread gets its own copy of its text, but the lambda refers to path and failures on this
  // stack, so both threads must be joined before the test returns.
  std::thread first(writer, a), second(writer, b);
  first.join();
  second.join();
  EXPECT_EQ(failures.load(), 0);
  auto text = files::readText(path);
  ASSERT_TRUE(text);
  // Either writer may come last, so both texts are accepted. They have the same length, which is
  // why the contents are compared: a mixture of the two would equal neither.
  EXPECT_TRUE(*text == a || *text == b);
  EXPECT_EQ(files::listDirectory(dir.path()).size(), 1u) << "no temporaries left";
}

TEST(Files, FailuresGiveNothingRatherThanThrowing) {
  TempFolder dir;
  EXPECT_FALSE(files::readText("").has_value());
  EXPECT_FALSE(files::readText(dir.path()).has_value());  // a folder is not a file
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_FALSE(files::readText(dir / "pipe").has_value());  // refused at once, not waited on
  EXPECT_FALSE(files::writeAtomic("", "x"));
  ASSERT_TRUE(files::writeAtomic(dir / "file", "x"));
  EXPECT_FALSE(files::writeAtomic(dir / "file/below", "x"));  // a file stands where a folder must
  EXPECT_FALSE(files::removeFile(dir / "missing"));
  EXPECT_TRUE(files::removeFile(dir / "file"));
  EXPECT_FALSE(files::fileExists(dir / "file"));
  EXPECT_TRUE(files::listDirectory(dir / "missing").empty());
}

TEST(Files, ListingNamesFilesAndFolders) {
  TempFolder dir;
  files::writeAtomic(dir / "x", "1");
  files::writeAtomic(dir / "s/y", "2");
  // The link points back at the folder that holds it, so a recursive walk that followed it would
  // go round in circles.
  std::filesystem::create_directory_symlink(dir.path(), dir / "loop");
  auto entries = files::listDirectory(dir.path());
  // Directory order is unspecified, so the entries are sorted by name before they are checked by
  // index.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "loop");
  EXPECT_FALSE(entries[0].isDirectory);  // a linked folder is never walked into
  EXPECT_EQ(entries[1].name, "s");
  EXPECT_TRUE(entries[1].isDirectory);
  EXPECT_EQ(entries[2].name, "x");
  EXPECT_FALSE(entries[2].isDirectory);
}

TEST(Files, AbsolutePathsAreNormalised) {
  std::string cwd = files::currentDirectory();
  // The ".." cancels "a" although this test creates no such folder, and the relative result is
  // placed under the current directory.
  EXPECT_EQ(files::absolutePath("a/../b"), (std::filesystem::path(cwd) / "b").string());
  EXPECT_EQ(files::absolutePath("/x/./y"), "/x/y");
  EXPECT_EQ(files::separator(), '/');
}
