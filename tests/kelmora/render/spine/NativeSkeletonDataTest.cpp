// Parsed skeleton data kept across loads: one parse per file, scale and image source, each
// skeleton drawing through its own image factory, a changed file not served from what was kept,
// and a skeleton of kept data posed exactly as one of a fresh parse.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "SpineObjectTestSupport.h"
#include "kelmora/render/spine/NativeSkeleton.h"
#include "kelmora/render/spine/SpineObject.h"
#include "platform/core/Engine.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Prop.h"
#include "platform/os/Files.h"
#include "platform/os/TempFolder.h"

using namespace kelmora;
using namespace kelmora::spine;

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct SkeletonData : ::testing::Test {
  void SetUp() override {
    source = spinetest::useTestSkeletons();
    DeckService::instance().skeletonData().clear();
    copy = folder / "badge.json";
    platform::files::writeAtomic(copy, readAll("tests/kelmora/render/spine/data/badge.json"));
  }
  void TearDown() override { DeckService::instance().skeletonData().clear(); }
  // Rewrites the copy and moves its time on, as a later download of the file would.
  void rewrite(const std::string& text) {
    platform::files::writeAtomic(copy, text);
    std::filesystem::last_write_time(copy, std::filesystem::last_write_time(copy) + std::chrono::seconds(5));
  }
  std::shared_ptr<spinetest::DataSource> source;
  test::TempFolder folder;
  std::string copy;
};

TEST_F(SkeletonData, OneParseServesEveryLoadOfTheSameFileScaleAndSource) {
  auto first = NativeSkeleton::loadDataAt(copy, "", 1, source);
  ASSERT_TRUE(first);
  EXPECT_EQ(NativeSkeleton::loadDataAt(copy, "", 1, source), first);
  // Anything the parse depends on makes another entry.
  EXPECT_NE(NativeSkeleton::loadDataAt(copy, "", 0.5, source), first);
  EXPECT_NE(NativeSkeleton::loadDataAt(copy, "", 1, std::make_shared<spinetest::DataSource>()), first);
  // Emptied with the service's other caches.
  DeckService::instance().initService();
  EXPECT_EQ(DeckService::instance().skeletonData().size(), 0u);
  EXPECT_NE(NativeSkeleton::loadDataAt(copy, "", 1, source), first);
}

// A file stamped anew (replaced, rewritten) is not served from the kept data: the reader builds
// new data (from the document it decoded for that file name, which it keeps for the whole run).
TEST_F(SkeletonData, AChangedOrRemovedFileIsNotServedFromTheKeptData) {
  auto before = NativeSkeleton::loadDataAt(copy, "", 1, source);
  ASSERT_TRUE(before);
  rewrite(readAll(copy));
  auto after = NativeSkeleton::loadDataAt(copy, "", 1, source);
  ASSERT_TRUE(after);
  EXPECT_NE(after, before);
  EXPECT_EQ(NativeSkeleton::loadDataAt(copy, "", 1, source), after);

  std::filesystem::remove(copy);
  EXPECT_EQ(NativeSkeleton::loadDataAt(copy, "", 1, source), nullptr);
}

// A bundle file is stamped once per frame: within the frame a rewrite is not seen, from the next
// frame on it is; another source has data of its own, and a file that is not there is looked for
// again at once.
TEST_F(SkeletonData, ABundleFileIsFoundOncePerFrameAndSource) {
  source->paths["spine/copy.json"] = copy;
  auto first = NativeSkeleton::loadData("spine/copy.json", "", 1, source);
  ASSERT_TRUE(first);
  EXPECT_EQ(NativeSkeleton::loadData("spine/copy.json", "", 1, source), first);
  // Another scale of the same file: its own data, from the same lookup.
  auto scaled = NativeSkeleton::loadData("spine/copy.json", "", 2, source);
  ASSERT_TRUE(scaled);
  EXPECT_NE(scaled, first);
  rewrite(readAll(copy));
  EXPECT_EQ(NativeSkeleton::loadData("spine/copy.json", "", 1, source), first);
  auto other = std::make_shared<spinetest::DataSource>();
  other->paths["spine/copy.json"] = copy;
  auto fresh = NativeSkeleton::loadData("spine/copy.json", "", 1, other);
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh, first);

  Engine::get().step(1.0 / 60);
  auto next = NativeSkeleton::loadData("spine/copy.json", "", 1, source);
  ASSERT_TRUE(next);
  EXPECT_NE(next, first);

  EXPECT_EQ(NativeSkeleton::loadData("spine/late.json", "", 1, source), nullptr);
  source->paths["spine/late.json"] = copy;
  EXPECT_TRUE(NativeSkeleton::loadData("spine/late.json", "", 1, source));
}

// The data cache's keys are spelt once a frame per file, scale and source, but every load still
// asks the cache: data dropped from it within the frame is not served from the kept keys.
TEST_F(SkeletonData, KeysKeptWithinAFrameStillAskTheDataCache) {
  source->paths["spine/copy.json"] = copy;
  auto one = NativeSkeleton::loadData("spine/copy.json", "", 1, source);
  auto half = NativeSkeleton::loadData("spine/copy.json", "", 0.5, source);
  ASSERT_TRUE(one && half);
  EXPECT_NE(one, half);
  EXPECT_EQ(NativeSkeleton::loadData("spine/copy.json", "", 1, source), one);
  EXPECT_EQ(NativeSkeleton::loadData("spine/copy.json", "", 0.5, source), half);
  DeckService::instance().skeletonData().clear();
  auto again = NativeSkeleton::loadData("spine/copy.json", "", 1, source);
  ASSERT_TRUE(again);
  EXPECT_NE(again, one);
  EXPECT_EQ(NativeSkeleton::loadData("spine/copy.json", "", 1, source), again);
  auto halfAgain = NativeSkeleton::loadData("spine/copy.json", "", 0.5, source);
  EXPECT_NE(halfAgain, half);
  EXPECT_NE(halfAgain, again);
}

// Two skeletons of one data: each one's images go to its own slot processor and its own props,
// whichever was made last.
TEST_F(SkeletonData, SkeletonsSharingDataDrawThroughTheirOwnFactories) {
  auto data = NativeSkeleton::loadDataAt(copy, "", 1, source);
  ASSERT_TRUE(data);
  std::map<const NativeSkeleton*, std::vector<std::string>> asked;
  auto make = [&] {
    auto s = std::make_shared<NativeSkeleton>();
    s->setSlotProcessor([&asked](NativeSkeleton& owner, const std::string& slot, const Value&) {
      asked[&owner].push_back(slot);
      return platform::gfx::PropPtr();
    });
    s->init(data);
    return s;
  };
  auto a = make();
  auto b = make();
  a->forceUpdate();
  b->forceUpdate();
  EXPECT_EQ(asked[a.get()], (std::vector<std::string>{"frame", "icon"}));
  EXPECT_EQ(asked[b.get()], (std::vector<std::string>{"frame", "icon"}));
  ASSERT_EQ(a->skeleton()->props.size(), 2u);
  ASSERT_EQ(b->skeleton()->props.size(), 2u);
  EXPECT_NE(a->skeleton()->props[0], b->skeleton()->props[0]);
  EXPECT_EQ(a->skeleton()->propsBySlot["icon"]->fields()["slotName"].asString(""), "icon");
}

// The default image source's decks are shared by the images of one attachment while any of them
// is drawn, and made afresh once the deck service's names may lead elsewhere or no image holds the
// deck; a source of its own makes every deck itself.
TEST_F(SkeletonData, TheDefaultSourceSharesAnAttachmentsDeckWhileItStandsForTheSameImage) {
  auto plain = std::make_shared<SkeletonPropSource>();
  auto make = [&](const std::shared_ptr<SkeletonPropSource>& from) {
    auto data = NativeSkeleton::loadDataAt(copy, "", 1, from);
    auto s = std::make_shared<NativeSkeleton>();
    s->init(data);
    s->forceUpdate();
    return s;
  };
  auto deckOf = [](const std::shared_ptr<NativeSkeleton>& s) { return s->skeleton()->propsBySlot.at("icon")->getDeck(); };
  auto a = make(plain);
  auto b = make(plain);
  ASSERT_TRUE(deckOf(a));
  EXPECT_EQ(deckOf(a), deckOf(b));
  EXPECT_NE(a->skeleton()->propsBySlot.at("icon"), b->skeleton()->propsBySlot.at("icon"));
  EXPECT_NE(deckOf(make(source)), deckOf(make(source)));

  DeckService::instance().initService();
  auto c = make(plain);
  EXPECT_NE(deckOf(c), deckOf(a));
  EXPECT_EQ(deckOf(make(plain)), deckOf(c));

  std::weak_ptr<platform::gfx::Deck> held = deckOf(c);
  c.reset();
  EXPECT_TRUE(held.expired());
  auto d = make(plain);
  ASSERT_TRUE(deckOf(d));
}

// What a load gives with the kept data and with a fresh parse: the same props, placed, coloured and
// ordered alike, after the same play.
TEST_F(SkeletonData, ASkeletonOfKeptDataIsPosedAsOneOfAFreshParse) {
  source->paths["spine/copy.json"] = copy;
  auto pose = [&](bool fresh) {
    if (fresh) DeckService::instance().skeletonData().clear();
    auto layer = std::make_shared<platform::gfx::Layer>();
    auto o = SpineObject::create(layer, Value::record({{"spine", Value::record({{"file", "spine/copy.json"}, {"skin", "gold"}})}}));
    o->setPriority(3);
    o->setAnimation("move", false);
    o->advance(1.5);
    std::vector<std::array<double, 8>> out;
    for (const auto& p : layer->props()) {
      auto loc = p->worldLoc();
      auto c = p->getColor();
      out.push_back({loc.x, loc.y, p->getPriority(), c.r, c.g, c.b, c.a, p->isVisible() ? 1.0 : 0.0});
    }
    return std::make_pair(out, o);
  };
  auto [fresh, keepFresh] = pose(true);
  ASSERT_EQ(DeckService::instance().skeletonData().size(), 1u);
  auto [kept, keepKept] = pose(false);
  EXPECT_EQ(keepKept->skeleton()->data, keepFresh->skeleton()->data);
  ASSERT_FALSE(fresh.empty());
  EXPECT_EQ(kept, fresh);
}

}  // namespace

namespace {

// The slot processor is asked, in build order, about the slots its filter lets through only, and
// each asked slot's record describes the attachment that slot shows.
TEST_F(SkeletonData, TheSlotProcessorIsAskedAboutTheFilteredSlotsWithTheirAttachments) {
  auto data = NativeSkeleton::loadDataAt(copy, "", 1, source);
  ASSERT_TRUE(data);
  struct Case {
    const char* name;
    NativeSkeleton::SlotFilter filter;
    std::vector<std::string> asked;
  };
  const std::vector<Case> cases = {
      {"no filter", nullptr, {"frame", "icon"}},
      {"one slot", [](const std::string& slot) { return slot == "icon"; }, {"icon"}},
      {"no slot", [](const std::string&) { return false; }, {}},
  };
  // slot -> path, width, height of the attachment it shows.
  const std::map<std::string, std::tuple<std::string, double, double>> shown = {{"frame", {"frame", 40, 40}},
                                                                                {"icon", {"icon", 20, 10}}};
  for (const auto& c : cases) {
    std::vector<std::string> asked;
    std::map<std::string, Value> records;
    auto s = std::make_shared<NativeSkeleton>();
    s->setSlotProcessor(
        [&](NativeSkeleton&, const std::string& slot, const Value& record) {
          asked.push_back(slot);
          records[slot] = record;
          return platform::gfx::PropPtr();
        },
        c.filter);
    s->init(data);
    s->forceUpdate();
    EXPECT_EQ(asked, c.asked) << c.name;
    // Every slot is drawn whatever the processor was asked.
    EXPECT_EQ(s->skeleton()->props.size(), 2u) << c.name;
    for (const auto& [slot, r] : records) {
      const auto& [path, width, height] = shown.at(slot);
      EXPECT_EQ(r["path"].asString(""), path) << c.name;
      EXPECT_EQ(r["width"].asNumber(), width) << c.name << " " << slot;
      EXPECT_EQ(r["height"].asNumber(), height) << c.name << " " << slot;
      EXPECT_EQ(r["scaleX"].asNumber(), 1) << c.name << " " << slot;
      EXPECT_EQ(r["scaleY"].asNumber(), 1) << c.name << " " << slot;
      for (const char* k : {"r", "g", "b", "a"}) EXPECT_EQ(r[k].asNumber(), 1) << c.name << " " << slot << " " << k;
    }
  }
}

}  // namespace
