#include "platform/os/Documents.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/os/Crypto.h"
#include "platform/os/DeviceFacts.h"
#include "platform/os/Files.h"
#include "platform/os/Settings.h"
#include "platform/os/TempFolder.h"

using namespace kelmora::platform;
using kelmora::test::TempFolder;

namespace {

// Version v of a test document: its number, then filler of a size that changes with v, so a
// document torn between two versions would be caught by its checksum.
std::string versionText(int v) {
  std::string text = "version=" + std::to_string(v) + ";";
  text.append(1000 + static_cast<std::size_t>(v % 7) * 3000, static_cast<char>('a' + v % 26));
  return text;
}
int versionOf(const std::string& text) {
  if (text.rfind("version=", 0) != 0) return -1;
  return std::atoi(text.c_str() + 8);
}

// The version that reads back, or -1 when no valid document does.
int readBack(const DocumentMedium& medium, const std::string& name) {
  auto stored = medium.load(name);
  if (!stored || !documents::verifiedChecksum(medium, name, *stored)) return -1;
  return versionOf(*stored);
}

struct HookReset {
  ~HookReset() { documents::setStepHook(nullptr); }
};

}  // namespace

TEST(Documents, ChecksumIsSaltedLowerCaseMd5) {
  std::string sum = documents::checksum("hello");
  EXPECT_EQ(sum, md5Hex("hello" + documentSalt()));
  auto salted = std::make_shared<FakeDeviceFacts>();
  salted->salt = "pepper";
  ScopedDeviceFacts scoped(salted);
  EXPECT_EQ(documents::checksum("hello"), md5Hex("hellopepper"));
  EXPECT_EQ(sum.size(), 32u);
  EXPECT_EQ(sum.find_first_not_of("0123456789abcdef"), std::string::npos);
}

// The checksum of a document known by its last text is still the salted MD5 of whatever it is
// given: texts of the same size, names beyond those kept, a salt switched between calls.
TEST(Documents, ChecksumsOfKnownDocumentsAreTheSaltedMd5OfTheTextGiven) {
  auto pepper = std::make_shared<FakeDeviceFacts>();
  pepper->salt = "pepper";
  const std::string big(200000, 'q');
  std::string bigFlipped = big;
  bigFlipped[123456] = 'r';
  struct Call {
    const char* name;
    std::string text;
    bool peppered;
  };
  const std::vector<Call> calls = {
      {"a", big, false},        {"a", big, false},       {"a", bigFlipped, false}, {"a", big, false},
      {"a", big, true},         {"a", big, false},       {"b", big, false},        {"a", big + "x", false},
      {"a", big, false},        {"c", "one", false},     {"d", "two", false},      {"e", "three", false},
      {"f", "four", false},     {"a", bigFlipped, false}, {"c", "one", false},     {"c", "onf", false},
      {"c", "", false},         {"c", "", true},         {"b", big, false},        {"b", bigFlipped, true},
  };
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& c = calls[i];
    std::optional<ScopedDeviceFacts> scoped;
    if (c.peppered) scoped.emplace(pepper);
    const std::string salt = c.peppered ? "pepper" : documentSalt();
    EXPECT_EQ(documents::checksumOf(c.name, c.text), md5Hex(c.text + salt)) << "call " << i;
    EXPECT_EQ(documents::checksum(c.text), md5Hex(c.text + salt)) << "call " << i;
  }
}

// A document read back after this process wrote it is checked as strictly as any other: each
// change on the medium after the write is caught, on both media.
TEST(Documents, ADocumentChangedAfterItsWriteFailsTheCheck) {
  TempFolder dir;
  auto store = std::make_shared<MemoryKeyValueStore>();
  auto pepper = std::make_shared<FakeDeviceFacts>();
  pepper->salt = "pepper";
  const std::string text = versionText(5);
  std::string flipped = text;
  flipped[flipped.size() / 2] ^= 1;
  struct Case {
    const char* what;
    std::function<void(DocumentMedium&, const std::string& name)> change;
    bool peppered;  // read under another salt
    int expected;
  };
  const std::vector<Case> cases = {
      {"untouched", [](DocumentMedium&, const std::string&) {}, false, 5},
      {"a byte flipped", [&](DocumentMedium& m, const std::string& n) { m.store(n, flipped); }, false, -1},
      {"cut short", [&](DocumentMedium& m, const std::string& n) { m.store(n, text.substr(0, text.size() - 1)); },
       false, -1},
      {"grown", [&](DocumentMedium& m, const std::string& n) { m.store(n, text + "a"); }, false, -1},
      {"another sidecar",
       [&](DocumentMedium& m, const std::string& n) { m.store(documents::sidecarName(n), documents::checksum("x")); },
       false, -1},
      {"another sidecar pending beside a lost one",
       [&](DocumentMedium& m, const std::string& n) {
         m.erase(documents::sidecarName(n));
         m.store(documents::pendingName(n), documents::checksum(versionText(6)));
       },
       false, -1},
      {"its checksum pending beside a lost sidecar",
       [&](DocumentMedium& m, const std::string& n) {
         m.erase(documents::sidecarName(n));
         m.store(documents::pendingName(n), documents::checksum(text));
       },
       false, 5},
      {"another document with its own sidecar",
       [&](DocumentMedium& m, const std::string& n) {
         m.store(n, versionText(6));
         m.store(documents::sidecarName(n), documents::checksum(versionText(6)));
       },
       false, 6},
      {"the same bytes under another salt", [](DocumentMedium&, const std::string&) {}, true, -1},
      {"a byte flipped and back", [&](DocumentMedium& m, const std::string& n) {
         m.store(n, flipped);
         EXPECT_EQ(readBack(m, n), -1);
         m.store(n, text);
       }, false, 5},
  };
  int n = 0;
  for (const bool onFiles : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (onFiles ? " (files)" : " (key-value)"));
      FileMedium files;
      KeyValueMedium kv(store);
      DocumentMedium& medium = onFiles ? static_cast<DocumentMedium&>(files) : kv;
      const std::string name = onFiles ? dir / ("doc" + std::to_string(n)) : "doc" + std::to_string(n);
      ++n;
      ASSERT_TRUE(documents::commit(medium, name, text, documents::checksumOf(name, text)));
      ASSERT_EQ(readBack(medium, name), 5);
      c.change(medium, name);
      std::optional<ScopedDeviceFacts> scoped;
      if (c.peppered) scoped.emplace(pepper);
      EXPECT_EQ(readBack(medium, name), c.expected);
    }
  }
}

TEST(Documents, CommitWritesThePairAndLeavesNothingPending) {
  TempFolder dir;
  FileMedium files;
  std::string doc = dir / "save";
  ASSERT_TRUE(documents::commit(files, doc, "text", documents::checksum("text")));
  EXPECT_EQ(files::readText(doc), std::string("text"));
  EXPECT_EQ(files::readText(doc + ".checksum"), documents::checksum("text"));
  EXPECT_FALSE(files::fileExists(doc + ".checksum.new"));
  EXPECT_EQ(documents::verifiedChecksum(files, doc), documents::checksum("text"));

  // An altered sidecar or document fails the check.
  files::writeAtomic(doc + ".checksum", documents::checksum("other"));
  EXPECT_FALSE(documents::verifiedChecksum(files, doc).has_value());
  ASSERT_TRUE(documents::replaceSidecar(files, doc, documents::checksum("text")));
  EXPECT_TRUE(documents::verifiedChecksum(files, doc).has_value());

  documents::remove(files, doc);
  EXPECT_FALSE(files.exists(doc));
  EXPECT_FALSE(files.exists(doc + ".checksum"));
}

// An interrupted write at each of its steps, on both media: the old document reads back until the
// new one has been stored, the new one from then on, and the next write cleans up.
TEST(Documents, AnInterruptedCommitKeepsAValidPairAtEveryStep) {
  HookReset reset;
  TempFolder dir;
  auto store = std::make_shared<MemoryKeyValueStore>();
  struct Case {
    const char* medium;
    const char* stopAfter;  // nullptr: stop before the first step
    int expected;
  };
  const Case cases[] = {{"file", nullptr, 1}, {"file", "pending", 1}, {"file", "document", 2}, {"file", "sidecar", 2},
                        {"kv", nullptr, 1},   {"kv", "pending", 1},   {"kv", "document", 2},   {"kv", "sidecar", 2}};
  int n = 0;
  for (const auto& c : cases) {
    FileMedium files;
    KeyValueMedium kv(store);
    DocumentMedium& medium = std::string(c.medium) == "file" ? static_cast<DocumentMedium&>(files) : kv;
    std::string name = std::string(c.medium) == "file" ? dir / ("doc" + std::to_string(n)) : "doc" + std::to_string(n);
    ++n;
    ASSERT_TRUE(documents::commit(medium, name, versionText(1), documents::checksum(versionText(1))));
    std::string stop = c.stopAfter ? c.stopAfter : "";
    documents::setStepHook([&](const char* step) {
      if (stop.empty() || stop == step) throw std::runtime_error("crash");
    });
    EXPECT_THROW(documents::commit(medium, name, versionText(2), documents::checksum(versionText(2))), std::runtime_error);
    documents::setStepHook(nullptr);
    EXPECT_EQ(readBack(medium, name), c.expected) << c.medium << " " << stop;

    ASSERT_TRUE(documents::commit(medium, name, versionText(3), documents::checksum(versionText(3))));
    EXPECT_EQ(readBack(medium, name), 3);
    EXPECT_FALSE(medium.exists(documents::pendingName(name)));
  }
}

TEST(Documents, ASidecarSetFromOutsideWinsOverAnInterruptedWrite) {
  HookReset reset;
  KeyValueMedium kv(std::make_shared<MemoryKeyValueStore>());
  ASSERT_TRUE(documents::commit(kv, "d", "one", documents::checksum("one")));
  documents::setStepHook([](const char* step) {
    if (std::string(step) == "document") throw std::runtime_error("crash");
  });
  EXPECT_THROW(documents::commit(kv, "d", "two", documents::checksum("two")), std::runtime_error);
  documents::setStepHook(nullptr);
  ASSERT_TRUE(documents::verifiedChecksum(kv, "d").has_value());
  ASSERT_TRUE(documents::replaceSidecar(kv, "d", "not the checksum"));
  EXPECT_FALSE(documents::verifiedChecksum(kv, "d").has_value());
}

// Real kills of a writer process, at step boundaries and at arbitrary instants: a valid document
// always reads back, never older than the last write that had stored its text.
TEST(Documents, AKilledWriterAlwaysLeavesAValidDocument) {
  HookReset reset;
  std::mt19937 random(20261227);
  const int trials = 120;
  for (int trial = 0; trial < trials; ++trial) {
    TempFolder dir;
    FileMedium files;
    std::string doc = dir / "save";
    ASSERT_TRUE(documents::commit(files, doc, versionText(0), documents::checksum(versionText(0))));
    // Even trials kill at an exact step, odd ones from outside after the child reported `steps`.
    const bool exact = trial % 2 == 0;
    const int steps = std::uniform_int_distribution<int>(1, 24)(random);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      int done = 0;
      documents::setStepHook([&](const char*) {
        ++done;
        if (exact && done == steps) ::raise(SIGKILL);
        if (!exact) (void)!::write(pipeFds[1], "s", 1);
      });
      for (int v = 1;; ++v) {
        std::string text = versionText(v);
        if (!documents::commit(files, doc, text, documents::checksum(text))) ::_exit(3);
      }
    }
    ::close(pipeFds[1]);
    if (!exact) {
      char buffer;
      for (int i = 0; i < steps; ++i) ASSERT_EQ(::read(pipeFds[0], &buffer, 1), 1);
      ::kill(child, SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(pipeFds[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "trial " << trial;

    // Three steps per write; the text of write v is stored at its step 3v - 1.
    const int storedBeforeKill = (steps + 1) / 3;
    int version = readBack(files, doc);
    if (exact) {
      EXPECT_EQ(version, storedBeforeKill) << "trial " << trial << " killed after step " << steps;
    } else {
      EXPECT_GE(version, storedBeforeKill) << "trial " << trial;
    }
    // The next write recovers and succeeds.
    ASSERT_TRUE(documents::commit(files, doc, versionText(99), documents::checksum(versionText(99))));
    EXPECT_EQ(readBack(files, doc), 99);
    EXPECT_FALSE(files.exists(documents::pendingName(doc)));
  }
}
