// Unpacking archives from outside: whole or not at all, never beyond the target folder.
#include "platform/os/Zip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/os/TempFolder.h"
#include "platform/os/ZipBuilder.h"

namespace kelmora::platform::zip {
namespace {

using test::ZipEntry;
namespace fs = std::filesystem;

// A file that can't be opened reads as an empty string, so the tests compare with text that isn't
// empty.
std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ZipNames, OnlyRelativeNamesThatStayInsideAreSafe) {
  const std::pair<const char*, bool> cases[] = {
      {"a.png", true},         {"sub/deeper/a.png", true}, {"", false},          {"/etc/passwd", false},
      {"../a", false},         {"a/../../b", false},       {"a/..", false},      {"./a", false},
      {"a//b", false},         {"a/", false},              {"a\\..\\b", false},  {"C:/x", false},
      {"a\nb", false},         {"..a/b..", true},
  };
  // The rule works on whole path components: "..a/b.." passes because neither part equals "..",
  // while "a/.." fails although it would not leave the folder.
  for (auto [name, safe] : cases) EXPECT_EQ(isSafeRelativeName(name), safe) << name;
}

class ZipUnpackTest : public ::testing::Test {
 protected:
  // The builder's scratch file is itself the archive that gets unpacked. Each call replaces the
  // previous pack.zip, so a test can call this repeatedly.
  std::string archive(const std::vector<ZipEntry>& entries) {
    std::string path = root / "pack.zip";
    std::string bytes = test::buildZip(entries, path);
    EXPECT_FALSE(bytes.empty());
    return path;
  }
  std::string target() const { return root / "out"; }
  // Nothing but the archive is left beside the target.
  void expectNothingLeft() {
    for (const auto& e : fs::directory_iterator(root.path())) EXPECT_EQ(e.path().filename(), "pack.zip") << e.path();
  }
  test::TempFolder root;
};

TEST_F(ZipUnpackTest, UnpacksFilesAndFoldersIntoTheNewFolder) {
  // "empty/" is a folder entry because of its slash. "sub/b.txt" has no entry for its folder, so
  // unpack must create "sub" itself.
  auto result = unpack(archive({{"a.txt", "alpha"}, {"empty/", ""}, {"sub/b.txt", "beta"}}), target(), Limits{});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(read(target() + "/a.txt"), "alpha");
  EXPECT_EQ(read(target() + "/sub/b.txt"), "beta");
  EXPECT_TRUE(fs::is_directory(target() + "/empty"));
  EXPECT_FALSE(fs::exists(target() + ".unpacking"));
}

TEST_F(ZipUnpackTest, HostileOrOversizedArchivesLeaveNothing) {
  const std::string big(4096, 'x');
  struct Case {
    const char* name;
    std::vector<ZipEntry> entries;
    Limits limits;
  };
  // The limits are, in order, the number of entries, the bytes of one entry and the bytes of all.
  // In the total case each file's 4096 bytes are allowed, but together they make 8192, over 6000.
  const Case cases[] = {
      {"a parent step", {{"ok.txt", "fine"}, {"../escape.txt", "out"}}, {}},
      {"a parent step deep inside", {{"a/b/../../../escape.txt", "out"}}, {}},
      {"an absolute name", {{"ok.txt", "fine"}, {"/tmp/escape.txt", "out"}}, {}},
      {"a backslash path", {{"..\\escape.txt", "out"}}, {}},
      {"a symbolic link", {{"ok.txt", "fine"}, {"link", "/etc/passwd", true}}, {}},
      {"an entry over its cap", {{"ok.txt", "fine"}, {"big.bin", big}}, {4096, 1024, 1 << 20}},
      {"a total over its cap", {{"a.bin", big}, {"b.bin", big}}, {4096, 1 << 20, 6000}},
      {"too many entries", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, {2, 1 << 20, 1 << 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = unpack(archive(c.entries), target(), c.limits);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    // One step up from the target is root, which expectNothingLeft() covers; this looks one level
    // further up.
    EXPECT_FALSE(fs::exists(root.path() + "/../escape.txt"));
    // Several cases put a good entry first, so this also shows that files unpacked before the
    // refusal are gone, and it leaves the target absent for the next case.
    expectNothingLeft();
  }
}

TEST_F(ZipUnpackTest, RefusesDamagedArchivesAndExistingFolders) {
  std::string path = root / "pack.zip";
  // The bytes begin with the signature of a zip entry, so a check of the first bytes alone would
  // accept them.
  std::ofstream(path, std::ios::binary) << "PK\x03\x04 not really an archive";
  EXPECT_FALSE(unpack(path, target(), Limits{}).ok);
  expectNothingLeft();

  fs::create_directory(target());
  // The archive is valid this time, so the refusal comes from the existing folder alone.
  EXPECT_FALSE(unpack(archive({{"a.txt", "alpha"}}), target(), Limits{}).ok) << "a folder already there stays as it is";
  EXPECT_TRUE(fs::is_empty(target()));
}

}  // namespace
}  // namespace kelmora::platform::zip
