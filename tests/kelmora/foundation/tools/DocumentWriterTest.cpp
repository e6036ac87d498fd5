// Document writes on the background worker: handed in while another is under way they land in
// order, each whole, each followed up once on the game thread in a frame after it; a write cut off
// on the worker at any of its steps leaves the old or the new document readable.
#include "kelmora/foundation/tools/DocumentWriter.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "kelmora/foundation/config/Config.h"
#include "platform/core/Engine.h"
#include "platform/os/BackgroundWorker.h"
#include "platform/os/Crypto.h"
#include "platform/os/Documents.h"
#include "platform/os/Files.h"
#include "platform/os/KeyValueStore.h"
#include "platform/os/TempFolder.h"

using namespace kelmora;
using A = FileHandler::ARGS;
using PT = FileHandler::PATH_TYPE;

namespace {

class DocumentWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::resetForTest();
    config()["game"].set("documents_path", root / "documents");
    FileHandler::instance().setKeyValueStorage(nullptr);
  }
  void TearDown() override {
    platform::BackgroundWorker::shared().waitIdle();
    platform::documents::setStepHook(nullptr);
    FileHandler::instance().setKeyValueStorage(platform::platformKeyValueStore());
  }
  static std::optional<std::string> read() { return FileHandler::instance().readFile("save", PT::Documents, A::Base64); }
  // A follow-up that notes the write's text and whether it moved the checksum, or that it failed.
  DocumentWriter::Done note(const std::string& what) {
    return [this, what](std::optional<FileHandler::DocumentWrite> written, std::string text) {
      followUps.push_back(what + (written ? (written->changed ? " changed" : " same") : " failed") + " " + text);
      if (written) EXPECT_EQ(written->stored, platform::base64Encode(text));
    };
  }

  kelmora::test::TempFolder root;
  std::vector<std::string> followUps;
};

TEST_F(DocumentWriterTest, WritesHandedInDuringAWriteLandInOrderEachWholeAndFollowedUpInAFrame) {
  DocumentWriter writer;
  FileHandler::instance().writeDocument("save", "old", A::Base64);
  // The worker is held inside the first write, its new checksum pending, while two more come in.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<std::string> steps;  // on the worker only, read after it is idle
  bool held = false;
  platform::documents::setStepHook([&](const char* step) {
    steps.push_back(step);
    if (!held) {
      held = true;
      released.wait();
    }
  });
  ASSERT_TRUE(writer.write("save", "first", A::Base64, {}, note("1")));
  ASSERT_TRUE(writer.write("save", "second", A::Base64, {}, note("2")));
  ASSERT_TRUE(writer.write("save", "second", A::Base64, {}, note("3")));
  EXPECT_EQ(writer.pending(), 3u);
  release.set_value();
  platform::BackgroundWorker::shared().waitIdle();
  EXPECT_TRUE(followUps.empty()) << "follow-ups never run on the worker, only in a frame";
  Engine::get().step(1.0 / 60);
  EXPECT_EQ(followUps, (std::vector<std::string>{"1 changed first", "2 changed second", "3 same second"}));
  EXPECT_EQ(writer.pending(), 0u);
  // One write after the other: each went through its three steps before the next began.
  const std::vector<std::string> one{"pending", "document", "sidecar"};
  std::vector<std::string> three;
  for (int i = 0; i < 3; ++i) three.insert(three.end(), one.begin(), one.end());
  EXPECT_EQ(steps, three);
  EXPECT_EQ(read(), std::string("second"));
  EXPECT_FALSE(platform::files::fileExists(root / "documents/save.checksum.new"));
}

TEST_F(DocumentWriterTest, FinishWritesAndFollowsUpEverythingHandedInAtOnce) {
  DocumentWriter writer;
  for (const char* text : {"a", "b", "c"}) writer.write("save", text, A::Base64, {}, note(text));
  writer.finish();
  EXPECT_EQ(followUps, (std::vector<std::string>{"a changed a", "b changed b", "c changed c"}));
  Engine::get().step(1.0 / 60);
  EXPECT_EQ(followUps.size(), 3u) << "each followed up once";
  EXPECT_EQ(read(), std::string("c"));
}

// The process dying on the worker at a step of the write: nothing after that step happens.
TEST_F(DocumentWriterTest, AWriteCutOffOnTheWorkerLeavesTheOldOrTheNewDocument) {
  struct Case {
    const char* step;
    const char* reads;
  };
  const Case cases[] = {{"pending", "old"}, {"document", "new"}, {"sidecar", "new"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    followUps.clear();
    platform::documents::setStepHook(nullptr);
    FileHandler::instance().writeDocument("save", "old", A::Base64);
    DocumentWriter writer;
    const std::string at = c.step;
    platform::documents::setStepHook([at](const char* step) {
      if (at == step) throw std::runtime_error("killed");
    });
    writer.write("save", "new", A::Base64, {}, note("cut"));
    writer.finish();
    platform::documents::setStepHook(nullptr);
    EXPECT_EQ(followUps, (std::vector<std::string>{"cut failed new"}));
    EXPECT_EQ(read(), std::string(c.reads));
    // The next write recovers whatever the cut one left.
    writer.write("save", "newer", A::Base64, {}, note("next"));
    writer.finish();
    EXPECT_EQ(read(), std::string("newer"));
  }
}

// Key-value storage belongs to the game thread: written and followed up before write() returns.
TEST_F(DocumentWriterTest, DocumentsInKeyValueStorageAreWrittenAtOnce) {
  FileHandler::instance().setKeyValueStorage(std::make_shared<platform::MemoryKeyValueStore>());
  DocumentWriter writer;
  writer.write("save", "kept", A::Base64, {}, note("kv"));
  EXPECT_EQ(followUps, (std::vector<std::string>{"kv changed kept"}));
  EXPECT_EQ(writer.pending(), 0u);
  EXPECT_EQ(read(), std::string("kept"));
}

}  // namespace
