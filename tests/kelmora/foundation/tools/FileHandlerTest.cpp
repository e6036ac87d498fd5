/*
 * Checks how files and documents are stored, verified and read back through FileHandler. A
 * document is kept with a sidecar holding its salted checksum, and a read compares the two before
 * it gives the text out; other path types skip that. The parameterised tests run the same
 * expectations against files and against key-value storage. The rest covers background writes, a
 * process killed in the middle of a save, and protected documents, which go to a keychain or to a
 * file only the owner can read.
 */
#include "kelmora/foundation/tools/FileHandler.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/startup/PlatformBridges.h"
#include "kelmora/foundation/tools/LogRecorder.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/os/BackgroundWorker.h"
#include "platform/os/Crypto.h"
#include "platform/os/DeviceFacts.h"
#include "platform/os/Documents.h"
#include "platform/os/Files.h"
#include "platform/os/KeyValueStore.h"
#include "platform/os/TempFolder.h"

using namespace kelmora;
using kelmora::test::LogRecorder;
using kelmora::test::TempFolder;
namespace files = kelmora::platform::files;
using PT = FileHandler::PATH_TYPE;
using A = FileHandler::ARGS;

namespace {

bool isChecksumText(const std::string& s) {
  return s.size() == 32 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The configuration's folders point into a fresh temporary folder.
class FileHandlerTest : public ::testing::Test {
 protected:
  // The value taken from the configuration shares its record, so setting the paths here changes
  // the configuration itself and need not be written back.
  void SetUp() override {
    Value game = config()["game"];
    game.set("documents_path", root / "documents");
    game.set("cache_path", root / "cache");
    game.set("resources_path", root / "resources");
    game.set("bundle_path", root / "bundle");
  }
  FileHandler& fh() { return FileHandler::instance(); }
  std::string doc(const std::string& name) { return root / ("documents/" + name); }

  TempFolder root;
};

// The same document behaviour whether documents are files or live in key-value storage.
class DocumentStorageTest : public FileHandlerTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The base set-up comes first because the folders are needed in both runs: in the key-value run,
  // plain files still go to the cache folder. Without a store the pointer stays null, and the
  // helpers below take that to mean files.
  void SetUp() override {
    FileHandlerTest::SetUp();
    if (GetParam()) {
      store = std::make_shared<platform::MemoryKeyValueStore>();
      fh().setKeyValueStorage(store);
    }
  }
  // Reads the raw sidecar, past the handler's own checks, so a test can tell a sidecar that is
  // absent from one that merely does not match.
  std::optional<std::string> sidecar(const std::string& name) {
    return store ? store->get(name + ".checksum") : files::readText(doc(name) + ".checksum");
  }
  // Replaces the sidecar without touching the document, which is how the tests bring the two out
  // of step.
  void putSidecar(const std::string& name, const std::string& text) {
    if (store) {
      store->set(name + ".checksum", text);
    } else {
      files::writeAtomic(doc(name) + ".checksum", text);
    }
  }
  void dropSidecar(const std::string& name) {
    if (store) {
      store->remove(name + ".checksum");
    } else {
      files::removeFile(doc(name) + ".checksum");
    }
  }
  std::shared_ptr<platform::MemoryKeyValueStore> store;
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Media, DocumentStorageTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "KeyValueStorage" : "Files"; });

TEST_P(DocumentStorageTest, DocumentsReadBackAndCarryASaltedChecksum) {
  auto stored = fh().writeFile("save", "{\"a\":1}", PT::Documents);
  EXPECT_EQ(stored, std::string("{\"a\":1}"));
  EXPECT_EQ(fh().readFile("save", PT::Documents), std::string("{\"a\":1}"));
  auto side = sidecar("save");
  ASSERT_TRUE(side.has_value());
  EXPECT_TRUE(isChecksumText(*side));
  // The checksum covers the stored text followed by the device's salt, so a plain MD5 of the text
  // would not match.
  EXPECT_EQ(*side, platform::md5Hex("{\"a\":1}" + platform::device().documentSalt()));
  EXPECT_EQ(fh().getChecksum("save", PT::Documents), side);
  EXPECT_TRUE(fh().fileExists("save", PT::Documents));
  EXPECT_EQ(store != nullptr, fh().usesKeyValueStorage());
  EXPECT_EQ(store != nullptr, !files::fileExists(doc("save")));

  // A second write replaces both.
  fh().writeFile("save", "two", PT::Documents);
  EXPECT_EQ(fh().readFile("save", PT::Documents), std::string("two"));
  EXPECT_EQ(fh().getChecksum("save", PT::Documents), platform::documents::checksum("two"));
}

TEST_P(DocumentStorageTest, AMissingOrAlteredSidecarMakesTheDocumentReadAsMissing) {
  auto rec = LogRecorder::attach(FileHandler::logger());
  fh().writeFile("save", "state", PT::Documents);
  // The replacement is a well-formed, salted checksum of another text, so the read fails on the
  // comparison and not on the sidecar's form.
  putSidecar("save", platform::documents::checksum("other"));
  EXPECT_FALSE(fh().readFile("save", PT::Documents).has_value());
  EXPECT_FALSE(fh().getChecksum("save", PT::Documents).has_value());
  EXPECT_TRUE(rec->contains("Incorrect checksum when reading from file save", Logger::ERROR));

  dropSidecar("save");
  EXPECT_FALSE(fh().readFile("save", PT::Documents).has_value());
  EXPECT_FALSE(fh().getChecksum("save", PT::Documents).has_value());
  // Still there, just not trusted; readable without the check.
  EXPECT_EQ(fh().readFile("save", PT::Documents, A::NoChecksum), std::string("state"));
  EXPECT_FALSE(fh().readFile("never written", PT::Documents).has_value());
  EXPECT_FALSE(fh().getChecksum("never written", PT::Documents).has_value());
}

TEST_P(DocumentStorageTest, Base64DocumentsAreCheckedInTheirEncodedForm) {
  // The explicit length of 14 keeps the null character and what follows it; built from the literal
  // alone, the string would end after the seven characters before it.
  std::string text = std::string("colony \0 state", 14);
  auto stored = fh().writeFile("save", text, PT::Documents, A::Base64);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(*stored, platform::base64Encode(text));
  EXPECT_EQ(fh().readFile("save", PT::Documents), stored);
  EXPECT_EQ(fh().readFile("save", PT::Documents, A::Base64), text);
  // The checksum is taken over the encoded text. That is why the document can be verified with or
  // without the Base64 option, which only decides whether the text is decoded afterwards.
  EXPECT_EQ(fh().getChecksum("save", PT::Documents), platform::documents::checksum(*stored));
}

TEST_P(DocumentStorageTest, NoChecksumDocumentsHaveNoSidecarAndNeedTheOptionToRead) {
  fh().writeFile("save", "guarded", PT::Documents);
  ASSERT_TRUE(sidecar("save").has_value());
  // This write also has to remove the sidecar of the guarded version. A leftover one would
  // describe text that is no longer there.
  EXPECT_EQ(fh().writeFile("save", "plain", PT::Documents, A::NoChecksum), std::string("plain"));
  EXPECT_FALSE(sidecar("save").has_value());
  EXPECT_EQ(fh().readFile("save", PT::Documents, A::NoChecksum), std::string("plain"));
  EXPECT_FALSE(fh().readFile("save", PT::Documents).has_value());
}

// The server sends its configuration with its own checksum over the same text and salt; a state
// received from the server is Base64 already, stored as it is and read with the option.
TEST_P(DocumentStorageTest, SidecarsSetFromOutsideDecideReadability) {
  std::string received = platform::base64Encode("server state");
  fh().writeFile("server_config", received, PT::Documents);
  fh().setChecksum("server_config", platform::md5Hex(received + platform::device().documentSalt()), PT::Documents);
  EXPECT_EQ(fh().readFile("server_config", PT::Documents, A::Base64), std::string("server state"));

  fh().setChecksum("server_config", "0123456789abcdef0123456789abcdef", PT::Documents);
  EXPECT_FALSE(fh().readFile("server_config", PT::Documents).has_value());
  EXPECT_EQ(sidecar("server_config"), std::string("0123456789abcdef0123456789abcdef"));
  // Writing the document again puts a matching sidecar in place of the foreign one, so a bad
  // checksum from outside does not lock the name for good.
  fh().writeFile("server_config", received, PT::Documents);
  EXPECT_TRUE(fh().readFile("server_config", PT::Documents).has_value());
}

TEST_P(DocumentStorageTest, AWriteInterruptedAfterStoringTheTextReadsAsTheNewDocument) {
  fh().writeFile("save", "old", PT::Documents);
  // The exception strikes once the new text is stored but before the sidecar is replaced. The old
  // sidecar no longer fits then, and only the pending checksum, noted before the text, lets the
  // read accept the new document.
  platform::documents::setStepHook([](const char* step) {
    if (std::string(step) == "document") throw std::runtime_error("killed");
  });
  EXPECT_THROW(fh().writeFile("save", "new", PT::Documents), std::runtime_error);
  // The hook is shared by later writes and must be taken off here, or the write of "newer" would
  // be cut off in the same way.
  platform::documents::setStepHook(nullptr);
  EXPECT_EQ(fh().readFile("save", PT::Documents), std::string("new"));
  EXPECT_EQ(fh().getChecksum("save", PT::Documents), platform::documents::checksum("new"));
  fh().writeFile("save", "newer", PT::Documents);
  EXPECT_EQ(fh().readFile("save", PT::Documents), std::string("newer"));
}

// writeDocument tells what comparing getChecksum before and after the write would tell, whatever
// the document and its sidecars held before.
TEST_P(DocumentStorageTest, DocumentWritesTellWhetherTheChecksumChanged) {
  namespace docs = platform::documents;
  const std::string text = "colony state";
  const std::string encoded = platform::base64Encode(text);
  struct Case {
    const char* what;
    std::optional<std::string> before;  // the stored text before, written with its sidecar
    std::optional<std::string> sidecar;  // then replacing the sidecar ("" drops it)
    std::optional<std::string> pending;  // and a pending checksum left by an interrupted write
    // A value of -1 is a mark for this test and not an option: the earlier text is written without
    // a checksum, and the write under test then uses plain options.
    int args;
  };
  const std::vector<Case> cases = {
      {"nothing stored", std::nullopt, std::nullopt, std::nullopt, 0},
      {"the same text", text, std::nullopt, std::nullopt, 0},
      {"the same text, Base64", encoded, std::nullopt, std::nullopt, A::Base64},
      {"other text", "other state", std::nullopt, std::nullopt, 0},
      {"other text of the same length", "colony stat3", std::nullopt, std::nullopt, 0},
      {"the same text under an altered sidecar", text, docs::checksum("x"), std::nullopt, 0},
      {"the same text without a sidecar", text, "", std::nullopt, 0},
      {"the same text with its checksum pending", text, docs::checksum("x"), docs::checksum(text), 0},
      {"other text with the new checksum pending", "other state", "", docs::checksum(text), 0},
      {"the same text stored bare", text, std::nullopt, std::nullopt, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from nothing, so that a sidecar or pending checksum of the case before
    // cannot decide the outcome.
    fh().deleteFile("save", PT::Documents);
    if (c.before) fh().writeFile("save", *c.before, PT::Documents, c.args < 0 ? A::NoChecksum : 0);
    // The sidecar is altered only after the document is written, since that write stores a
    // matching sidecar of its own and would undo the change.
    if (c.sidecar && c.sidecar->empty()) dropSidecar("save");
    if (c.sidecar && !c.sidecar->empty()) putSidecar("save", *c.sidecar);
    if (c.pending) {
      if (store) {
        store->set("save.checksum.new", *c.pending);
      } else {
        files::writeAtomic(doc("save") + ".checksum.new", *c.pending);
      }
    }
    const int args = c.args < 0 ? 0 : c.args;
    // This is the reference for the changed flag. Under "the same text with its checksum pending"
    // the pending value vouches for the text, so nothing changes; with "other state" stored, the
    // same pending value fits nothing and the write counts as a change.
    auto before = fh().getChecksum("save", PT::Documents);
    auto written = fh().writeDocument("save", text, args);
    ASSERT_TRUE(written.has_value());
    auto after = fh().getChecksum("save", PT::Documents);
    EXPECT_EQ(written->changed, before != after);
    EXPECT_EQ(std::optional<std::string>(written->checksum), after);
    EXPECT_EQ(written->stored, args == A::Base64 ? encoded : text);
    EXPECT_EQ(fh().readFile("save", PT::Documents, args), text);
  }
}

// A buffer given back to a read or a write (the last save's or load's text) lends only its
// memory: whatever it held, longer or shorter, never shows in what is stored or read.
TEST_P(DocumentStorageTest, ReusedBuffersLendOnlyTheirMemory) {
  const std::string text = "colony state, " + std::string(300, 'x');
  const std::string encoded = platform::base64Encode(text);
  // The text has 314 characters and its encoded form 420, so the buffers hold 0, 5, 313, 314, 421
  // and 1680: empty, too short, just below and equal to the text, and longer than either form.
  for (std::size_t stale : {std::size_t{0}, std::size_t{5}, text.size() - 1, text.size(), encoded.size() + 1,
                            encoded.size() * 4}) {
    SCOPED_TRACE(stale);
    // The fill character occurs neither in the text nor in Base64, so anything left over from the
    // buffer would break the comparisons.
    std::string buffer(stale, '#');
    auto written = fh().writeDocument("save", text, A::Base64, buffer);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->stored, encoded);
    EXPECT_EQ(fh().readFile("save", PT::Documents, A::Base64, buffer), text);
    EXPECT_EQ(fh().readFile("save", PT::Documents, 0, buffer), encoded);
    // Plain files and a document that is not there read as before.
    fh().writeFile("plain", text, PT::Cache);
    EXPECT_EQ(fh().readFile("plain", PT::Cache, 0, buffer), text);
    EXPECT_FALSE(fh().readFile("missing", PT::Documents, A::Base64, buffer).has_value());
    std::string into = buffer;
    platform::base64EncodeInto(text, into);
    EXPECT_EQ(into, encoded);
  }
}

TEST_P(DocumentStorageTest, BadBase64ReadsAsNothingWithALogLine) {
  auto rec = LogRecorder::attach(FileHandler::logger());
  // Written as plain text, the document has a matching checksum, so the read gets past the check
  // and fails only when it decodes.
  fh().writeFile("save", "not*base64!", PT::Documents);
  EXPECT_FALSE(fh().readFile("save", PT::Documents, A::Base64).has_value());
  EXPECT_TRUE(rec->contains("save", Logger::ERROR));
}

TEST_P(DocumentStorageTest, DeletingRemovesTheDocument) {
  auto rec = LogRecorder::attach(FileHandler::logger());
  fh().writeFile("save", "x", PT::Documents);
  fh().deleteFile("save", PT::Documents);
  EXPECT_FALSE(fh().fileExists("save", PT::Documents));
  EXPECT_FALSE(fh().readFile("save", PT::Documents, A::NoChecksum).has_value());
  EXPECT_EQ(rec->contains("Deleting save via LocalStorage", Logger::INFO), store != nullptr);
  if (!store) {
    EXPECT_FALSE(files::fileExists(doc("save.checksum")));
  }
}

TEST_P(DocumentStorageTest, AsyncWritesCallBackOnTheGameThread) {
  std::optional<std::string> got;
  int calls = 0;
  // The options are bits and can be combined. The return value is the encoded text that is to be
  // stored, and the callback later has to receive the same.
  auto stored = fh().writeFile("save", "later", PT::Documents, A::Async | A::Base64,
                               [&](const std::optional<std::string>& s) { got = s, ++calls; });
  EXPECT_EQ(stored, platform::base64Encode("later"));
  if (store) {
    // Key-value storage is written at once and calls back before the write returns.
    EXPECT_EQ(calls, 1);
  } else {
    platform::BackgroundWorker::shared().waitIdle();
    EXPECT_EQ(calls, 0);  // not from the worker: only in a frame
    Engine::get().step(1.0 / 60);
    // The second frame would show a callback that runs again; one frame alone could not tell once
    // from once per frame.
    Engine::get().step(1.0 / 60);
    EXPECT_EQ(calls, 1);
  }
  EXPECT_EQ(got, stored);
  EXPECT_EQ(fh().readFile("save", PT::Documents, A::Base64), std::string("later"));
}

TEST_F(FileHandlerTest, AsyncWritesThatFailCallBackWithNothing) {
  auto rec = LogRecorder::attach(FileHandler::logger());
  // An ordinary file stands where the path below needs a folder, so the folder cannot be made and
  // the write has to fail, whatever rights the test runs with.
  files::writeAtomic(root / "blocker", "a file where a folder must be");
  // Starts with a value so that an empty result proves the callback ran; had it started empty, a
  // callback that was not called would look the same.
  std::optional<std::string> got = std::string("unset");
  fh().writeFile(root / "blocker/inner", "x", PT::Absolute, A::Async, [&](const auto& s) { got = s; });
  platform::BackgroundWorker::shared().waitIdle();
  Engine::get().stepFrames(2, 1.0 / 60);
  EXPECT_FALSE(got.has_value());
  EXPECT_TRUE(rec->contains("Could not write file", Logger::ERROR));
  // A synchronous write that fails gives nothing too.
  EXPECT_FALSE(fh().writeFile(root / "blocker/inner", "x", PT::Absolute).has_value());
}

TEST_F(FileHandlerTest, OtherPathTypesNeverCompareChecksums) {
  files::writeAtomic(root / "bundle/readme.txt", "bundle text");
  files::writeAtomic(root / "bundle/readme.txt.checksum", "wrong");
  EXPECT_EQ(fh().readFile("readme.txt"), std::string("bundle text"));
  EXPECT_EQ(fh().getFullPath("readme.txt"), root / "bundle/readme.txt");

  struct Case {
    int pathType;
    std::string name;
    std::string file;
  };
  // The last case uses a number that matches none of the named path types; such a type is handled
  // like an absolute path.
  const Case cases[] = {{PT::Cache, "c.bin", root / "cache/c.bin"},
                        {PT::Resources, "r.json", root / "resources/r.json"},
                        {PT::Absolute, root / "abs.txt", root / "abs.txt"},
                        {99, root / "other.txt", root / "other.txt"}};
  for (const auto& c : cases) {
    EXPECT_EQ(fh().getFullPath(c.name, c.pathType), c.file);
    EXPECT_EQ(fh().writeFile(c.name, "v", c.pathType, A::Base64), platform::base64Encode("v"));
    EXPECT_FALSE(files::fileExists(c.file + ".checksum")) << c.file;
    // A wrong sidecar is laid beside each file on purpose: outside the documents it must not stop
    // the read.
    files::writeAtomic(c.file + ".checksum", "wrong");
    EXPECT_EQ(fh().readFile(c.name, c.pathType, A::Base64), std::string("v")) << c.file;
    EXPECT_TRUE(fh().fileExists(c.name, c.pathType));
  }
  EXPECT_TRUE(fh().dirExists("", PT::Cache));
  EXPECT_FALSE(fh().dirExists("c.bin", PT::Cache));
}

TEST_F(FileHandlerTest, LocalConfigurationLivesBesideTheWorkingFolderOnlyWhereEnabled) {
  // On a desktop the environment has local configuration.
  auto path = fh().getFullPath("devices", PT::LocalConfig);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, platform::absoluteDirectory("../localconfig") + "devices");

  // With a phone's facts in place this path type has no folder at all, so each operation must end
  // quietly: the questions answer false or nothing, and the two calls without a result simply
  // return.
  platform::ScopedDeviceFacts phone(platform::FakeDeviceFacts::asIPhone());
  EXPECT_FALSE(fh().getFullPath("devices", PT::LocalConfig).has_value());
  EXPECT_FALSE(fh().fileExists("devices", PT::LocalConfig));
  EXPECT_FALSE(fh().dirExists("", PT::LocalConfig));
  EXPECT_FALSE(fh().writeFile("devices", "x", PT::LocalConfig).has_value());
  EXPECT_FALSE(fh().readFile("devices", PT::LocalConfig).has_value());
  EXPECT_FALSE(fh().getChecksum("devices", PT::LocalConfig).has_value());
  fh().setChecksum("devices", "x", PT::LocalConfig);
  fh().deleteFile("devices", PT::LocalConfig);
}

TEST_F(FileHandlerTest, JsonDocumentsRoundTripAndBadJsonReadsAsNothing) {
  auto rec = LogRecorder::attach(FileHandler::logger());
  fh().writeJsonFile("user", Value::record({{"id", "u1"}, {"n", 3}}), PT::Documents);
  ASSERT_TRUE(fh().getChecksum("user", PT::Documents).has_value());
  Value back = fh().readJsonFile("user", PT::Documents);
  EXPECT_EQ(back["id"], Value("u1"));
  EXPECT_EQ(back["n"], Value(3));

  // The broken text is stored with a matching checksum, so the nil result comes from the JSON
  // parser and not from the document check.
  fh().writeFile("broken", "{\"id\": ", PT::Documents);
  EXPECT_TRUE(fh().readJsonFile("broken", PT::Documents).isNil());
  EXPECT_TRUE(rec->contains("broken", Logger::ERROR));
  EXPECT_TRUE(fh().readJsonFile("missing", PT::Documents).isNil());
}

TEST(FileHandlerPaths, GetPathGivesTheFolderPart) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"a/b/c.txt", "a/b/"}, {"/abs/file", "/abs/"}, {"dir/", "dir/"}, {"file.txt", std::nullopt}, {"", std::nullopt}};
  // The folder part runs up to and including the last slash, so "dir/" is returned whole. A name
  // without a slash gives no value rather than an empty string, and callers have to tell the two
  // apart.
  for (const auto& [in, out] : cases) EXPECT_EQ(FileHandler::getPath(in), out) << in;
}

TEST_F(FileHandlerTest, GetFilesListsOwnFilesBeforeSubFolders) {
  // The nested file is created before the one at the top, so the expected order cannot simply be
  // the order of creation.
  files::writeAtomic(root / "tree/s/y", "2");
  files::writeAtomic(root / "tree/x", "1");
  files::writeAtomic(root / "tree/s/t/z", "3");
  Value expected = Value::list({"/x", "/s/y", "/s/t/z"});
  for (const std::string& path : {root / "tree", root / "tree//"}) {
    Value list = fh().getFiles(path);
    EXPECT_EQ(json::encode(list), json::encode(expected)) << path;
  }
  Value given = Value::list({"first"});
  // The given list is extended in place and returned, which the identity check confirms. The last
  // argument is put before each name found, so y becomes "/s/y" and t/z becomes "/s/t/z".
  Value result = fh().getFiles(root / "tree/s", given, "/s");
  EXPECT_EQ(result.identity(), given.identity());
  EXPECT_EQ(json::encode(given), R"(["first","/s/y","/s/t/z"])");
  EXPECT_EQ(fh().getFiles(root / "missing").len(), 0u);
}

// A game killed while it saves: whatever instant the kill lands on, the save reads back, and it is
// never older than the last save the game had finished.
TEST_F(FileHandlerTest, ASaveKilledAtAnyInstantStillReadsBack) {
  // The fixed seed repeats the same thirty choices on each run; the exact instant of the kill
  // still depends on how the two processes are scheduled.
  std::mt19937 random(7);
  for (int trial = 0; trial < 30; ++trial) {
    // The number 0 stands for no finished save by the child, so the comparison at the end also
    // holds when the kill lands before its first one.
    fh().writeFile("save", "0", PT::Documents, A::Base64);
    const int finished = std::uniform_int_distribution<int>(0, 6)(random);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      // The child saves without end and must not return into the test framework; it leaves only
      // through the kill or through _exit, which skips the exit handlers and buffers inherited
      // from the parent.
      for (int v = 1;; ++v) {
        // The text begins with its number, which atoi reads up to the first x. The length changes
        // with each save, 60001 characters for 3 and a single one for 5, so a mix of two saves
        // would not pass for a whole one.
        std::string state = std::to_string(v) + std::string(static_cast<std::size_t>(v % 5) * 20000, 'x');
        if (!fh().writeFile("save", state, PT::Documents, A::Base64)) ::_exit(3);
        (void)!::write(fds[1], "w", 1);
      }
    }
    ::close(fds[1]);
    char c;
    // Each byte stands for one completed save, so after this loop at least that many are finished.
    // The child keeps running meanwhile, which is why the final check asks for "not older" and not
    // for an exact number.
    for (int i = 0; i < finished; ++i) ASSERT_EQ(::read(fds[0], &c, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(fds[0]);
    // Tells a child ended by the signal from one that left with code 3 because a save failed; in
    // the second case the trial would say nothing about interrupted saves.
    ASSERT_TRUE(WIFSIGNALED(status)) << "trial " << trial;

    auto back = fh().readFile("save", PT::Documents, A::Base64);
    ASSERT_TRUE(back.has_value()) << "trial " << trial;
    EXPECT_GE(std::atoi(back->c_str()), finished) << "trial " << trial;
  }
}

namespace {
// The phone's keychain or keystore, as its bridge offers it.
class KeychainBridge : public PlatformBridge {
 public:
  // A missing key gives nil, not empty text, so the handler can tell an absent document from an
  // empty one. Missing arguments count as empty text, and "remove" gives nil whether or not the
  // key was there.
  Value invoke(const std::string& operation, const Args& args) override {
    const std::string key = args.empty() ? std::string() : args[0].asString();
    if (operation == "get") return items.count(key) ? Value(items[key]) : Value();
    if (operation == "set") {
      items[key] = args.size() > 1 ? args[1].asString() : std::string();
      return true;
    }
    if (operation == "remove") items.erase(key);
    return {};
  }
  // Left open to the tests, which look for the stored text and its checksum here and alter one
  // without the other.
  std::map<std::string, std::string> items;
};

// Gives the permissions as octal digits, so that an expectation reads like "600". A file whose
// mode cannot be had gives "none", which fails such a comparison visibly.
std::string modeOf(const std::string& path) {
  auto mode = files::fileMode(path);
  if (!mode) return "none";
  char text[8];
  std::snprintf(text, sizeof text, "%o", *mode);
  return text;
}
}  // namespace

TEST_F(FileHandlerTest, AProtectedDocumentGoesToTheKeychainAndAnOrdinaryOneIsMovedThere) {
  auto keychain = std::make_shared<KeychainBridge>();
  PlatformBridges::offer("SecureStorageBridge.ios", keychain);
  PlatformBridges::installAliases();

  ASSERT_TRUE(fh().writeProtectedDocument("creds", R"({"secret":"k"})"));
  EXPECT_EQ(keychain->items["creds"], R"({"secret":"k"})");
  EXPECT_EQ(keychain->items["creds.checksum"], platform::documents::checksum(R"({"secret":"k"})"));
  EXPECT_FALSE(files::fileExists(doc("creds"))) << "nothing among the documents";
  EXPECT_EQ(fh().readProtectedDocument("creds"), std::string(R"({"secret":"k"})"));

  // A document of an earlier version, among the ordinary documents, is read and moved.
  keychain->items.clear();
  fh().writeFile("creds", R"({"secret":"old"})", PT::Documents);
  // This one read does three things: it returns the ordinary document, stores it in the keychain,
  // and removes the original with its sidecar. The second read below must then succeed from the
  // keychain alone.
  EXPECT_EQ(fh().readProtectedDocument("creds"), std::string(R"({"secret":"old"})"));
  EXPECT_EQ(keychain->items["creds"], R"({"secret":"old"})");
  EXPECT_FALSE(fh().fileExists("creds", PT::Documents));
  EXPECT_FALSE(files::fileExists(doc("creds.checksum")));
  EXPECT_EQ(fh().readProtectedDocument("creds"), std::string(R"({"secret":"old"})"));

  // An altered one reads as missing, quietly about its text.
  auto rec = LogRecorder::attach(FileHandler::logger());
  // Only the text is replaced, while the stored checksum still belongs to the old one. The log
  // must name the document but not quote its text, since that text is the secret.
  keychain->items["creds"] = R"({"secret":"forged"})";
  EXPECT_FALSE(fh().readProtectedDocument("creds").has_value());
  EXPECT_TRUE(rec->contains("Incorrect checksum when reading from file creds", Logger::ERROR));
  EXPECT_FALSE(rec->contains("forged"));

  fh().deleteProtectedDocument("creds");
  EXPECT_TRUE(keychain->items.empty());
}

TEST_F(FileHandlerTest, WithoutAKeychainAProtectedDocumentIsAFileOnlyItsOwnerReads) {
  ASSERT_TRUE(fh().writeProtectedDocument("creds", "one"));
  // The sidecar is restricted like the document itself, so both files are checked.
  EXPECT_EQ(modeOf(doc("creds")), "600");
  EXPECT_EQ(modeOf(doc("creds.checksum")), "600");
  EXPECT_EQ(fh().readProtectedDocument("creds"), std::string("one"));
  EXPECT_EQ(fh().readFile("creds", PT::Documents), std::string("one")) << "the same document form";

  // One written before, readable by others, is narrowed when read.
  fh().writeFile("creds", "two", PT::Documents);
  // Makes sure the starting point is as intended: the ordinary write has replaced the narrow file
  // with one that others can read, so the 600 found below is the work of the protected read.
  ASSERT_EQ(modeOf(doc("creds")), "644");
  EXPECT_EQ(fh().readProtectedDocument("creds"), std::string("two"));
  EXPECT_EQ(modeOf(doc("creds")), "600");
  EXPECT_EQ(modeOf(doc("creds.checksum")), "600");
}

TEST_F(FileHandlerTest, WhereDocumentsLiveInKeyValueStorageTheSecretLeavesItForTheOwnerOnlyFile) {
  auto store = std::make_shared<platform::MemoryKeyValueStore>();
  fh().setKeyValueStorage(store);
  fh().writeFile("creds", "kept", PT::Documents);
  ASSERT_TRUE(store->get("creds").has_value());
  // No bridge is offered in this test, so the protected place is the owner-only file, even though
  // ordinary documents live in the store. The read moves the text there and takes both keys out of
  // the store.
  EXPECT_EQ(fh().readProtectedDocument("creds"), std::string("kept"));
  EXPECT_FALSE(store->get("creds").has_value()) << "moved out of the ordinary storage";
  EXPECT_FALSE(store->get("creds.checksum").has_value());
  EXPECT_EQ(modeOf(doc("creds")), "600");
  EXPECT_EQ(fh().readProtectedDocument("creds"), std::string("kept"));

  // A test's own protected storage stands in for the bridge.
  auto vault = std::make_shared<platform::MemoryKeyValueStore>();
  fh().setProtectedStorage(vault);
  // The owner-only file from the first half still exists, but once a protected storage is set that
  // file is no longer consulted, so the document reads as absent until it is written to the vault.
  EXPECT_FALSE(fh().readProtectedDocument("creds").has_value()) << "neither in the vault nor in the ordinary storage";
  ASSERT_TRUE(fh().writeProtectedDocument("creds", "vaulted"));
  EXPECT_EQ(vault->get("creds"), std::string("vaulted"));
}
