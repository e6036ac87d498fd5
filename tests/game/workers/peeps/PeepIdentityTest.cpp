// Workers' identities drawn from the bundle's peep data, checked against it on restore, and the
// shape of the data itself: name lists with their duplicates, looks per sex and type whose
// figure parts and faces the generated bundle draws, and the three effect descriptions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "game/workers/peeps/Peep.h"
#include "game/workers/units/UnitTestSupport.h"
#include "kelmora/render/animation/AnimationService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "platform/core/Random.h"
#include "support/LogCapture.h"
#include "support/TableEdits.h"

namespace korvane {
namespace {

using kelmora::Value;

// Follows a worker's identity, a sex and four list positions, to the name, motto, face and look it
// stands for. An identity is either drawn at random or restored, through setIdentity and
// _initializeIdentity or through deserialize of a whole record; one that doesn't fit the lists is
// drawn anew with a warning. The tests read the expected entries from the same peep data the
// workers use, so edits to it reach both sides and have to be undone. Where two draws are
// compared, the shared random generator is seeded alike right before each.
int duplicatesIn(const Value& list) {
  std::map<std::string, int> seen;
  int extra = 0;
  // Lists in the config count from 1, and the positions kept in an identity do the same. The cast
  // picks the integer index that the list lookup takes.
  for (std::size_t i = 1; i <= list.len(); ++i) {
    // The count is read before it is raised, so the first sight of a name adds nothing and each
    // further one adds 1: a name present three times gives 2.
    if (seen[list[static_cast<int>(i)].asString()]++ > 0) ++extra;
  }
  return extra;
}

class BornRecorder : public kelmora::EventHandler {
 public:
  void handleEvent(const std::string&, const kelmora::Args& args) override {
    // An event without arguments is kept as an empty string, so it still counts and a comparison
    // with the expected list fails visibly.
    seen.push_back(args.empty() ? std::string() : args[0].toString());
  }
  std::vector<std::string> seen;
};

class PeepIdentityTest : public test::WalkingTest {
 protected:
  void SetUp() override {
    WalkingTest::SetUp();
    // A skip in the base SetUp returns from that function alone, so this one has to stop by itself
    // before it reads the config.
    if (IsSkipped()) return;
    // Shares its table with the config and is no copy: what a test changes through it is what
    // workers read next.
    data = kelmora::config()["peep_data"];
  }
  std::shared_ptr<Peep> makePeep() { return std::make_shared<Peep>(ground, nullptr); }
  Value data;
};

TEST_F(PeepIdentityTest, TheDataHasTheListsTheWorkersDrawFrom) {
  ASSERT_TRUE(data.isTable());
  EXPECT_EQ(data["firstNames"]["male"].len(), 84u);
  EXPECT_EQ(data["firstNames"]["female"].len(), 42u);
  EXPECT_EQ(data["lastNames"].len(), 102u);
  // Repeats are part of the data: 84 male names with 6 repeats leave 78 different ones. Identities
  // hold positions, so taking a repeat out would shift the entries behind it and give restored
  // workers other names.
  EXPECT_EQ(duplicatesIn(data["firstNames"]["male"]), 6);
  EXPECT_EQ(duplicatesIn(data["firstNames"]["female"]), 1);
  EXPECT_EQ(duplicatesIn(data["lastNames"]), 4);
  EXPECT_GT(data["mottos"].len(), 0u);
  EXPECT_EQ(data["muzzle_flash"]["id"], Value("muzzle"));
  EXPECT_TRUE(data["drop_weapon"]["layers"].len() > 0);
  EXPECT_TRUE(data["death_anim"]["layers"].len() > 0);

  // Every look names a listed figure part and a face; every listed part has all the frames the
  // workers play, in every direction.
  const std::vector<std::string> parts = kelmora::AnimationService::partNames(data["parts"]);
  const std::set<std::string> listed(parts.begin(), parts.end());
  auto& animations = kelmora::AnimationService::instance();
  // Has to exist before addParts runs, or a warning about a part that can't be drawn would go
  // unseen.
  kelmora::test::LogCapture logs;
  animations.addParts("peeps/peep.json", data["parts"]);
  EXPECT_EQ(logs.count(kelmora::LogLevel::Warn), 0u);
  for (const char* sex : {"male", "female"}) {
    for (const char* type : {"worker", "engineer", "scientist"}) {
      const Value looks = data["looks"][sex][type];
      ASSERT_GT(looks.len(), 0u) << sex << " " << type;
      for (std::size_t i = 1; i <= looks.len(); ++i) {
        const Value look = looks[static_cast<int>(i)];
        EXPECT_TRUE(listed.count(look["animation"].asString())) << look["animation"].asString();
        EXPECT_TRUE(kelmora::DeckService::instance().getTextureData(look["face"].asString()).atlas)
            << look["face"].asString();
      }
    }
  }
  for (const auto& part : parts) {
    for (const char* name : {"idle", "walk", "carry", "attack"}) {
      for (int direction = 0; direction < 360; direction += 45) {
        auto a = animations.getAnimation("peeps/peep.json", name, direction);
        // An ASSERT, since the animation is dereferenced on the next lines.
        ASSERT_TRUE(a);
        // The size is checked before the loop, because a loop over a list that is too short, or
        // empty, would pass without showing the gap.
        ASSERT_EQ(a->parts[part].size(), static_cast<std::size_t>(a->frames)) << part;
        for (const auto& deck : a->parts[part]) EXPECT_TRUE(deck && deck->_atlas) << part << " " << name;
      }
    }
  }
}

TEST_F(PeepIdentityTest, ADrawnIdentityFitsTheWorkersSexAndType) {
  std::set<std::string> sexes;
  // Forty seeds give both sexes a chance to turn up, which the last check of the test relies on.
  // Fixed seeds make the outcome the same on each run.
  for (int seed = 1; seed <= 40; ++seed) {
    kelmora::Random::seed(seed);
    auto peep = makePeep();
    peep->generateIdentity("engineer");
    const Value id = peep->getIdentity();
    const std::string sex = id["sex"].asString();
    sexes.insert(sex);
    const Value looks = data["looks"][sex]["engineer"];
    // ASSERTs, because the position is used as an index right below. Valid positions run from 1 to
    // the length, both included.
    ASSERT_GE(id["lookId"].asNumber(), 1);
    ASSERT_LE(id["lookId"].asNumber(), looks.len());
    EXPECT_EQ(peep->getFace(), looks[id["lookId"]]["face"].asString());
    // The given name comes from the list of the drawn sex, while surnames and mottos are shared by
    // both.
    EXPECT_EQ(peep->getName(), data["firstNames"][sex][id["firstNameId"]].asString() + " " +
                                   data["lastNames"][id["lastNameId"]].asString());
    EXPECT_EQ(peep->getMotto(), data["mottos"][id["mottoId"]].asString());
    EXPECT_EQ(peep->getLook(), looks[id["lookId"]]);
  }
  EXPECT_EQ(sexes, (std::set<std::string>{"male", "female"}));
}

TEST_F(PeepIdentityTest, ARestoredIdentityIsKeptOnlyWhileItFitsTheLists) {
  const double looks = static_cast<double>(data["looks"]["female"]["scientist"].len());
  const double mottos = static_cast<double>(data["mottos"].len());
  struct Case {
    const char* what;
    Value sex, first, last, look, motto;
    bool kept;
  };
  // Each rejected row spoils a single entry and leaves the others valid, so the failure can be
  // traced to it. With 42 female names, 43 is just out of range although it would fit the male
  // list of 84; surname 102 is the last one and 103 one too far.
  const std::vector<Case> cases{
      {"fits", "female", 3, 102, looks, mottos, true},
      {"look one past the end", "female", 3, 5, looks + 1, 1, false},
      {"unknown sex", "robot", 3, 5, 1, 1, false},
      {"given name 0", "female", 0, 5, 1, 1, false},
      {"given name past the female list", "female", 43, 5, 1, 1, false},
      {"surname past the end", "female", 1, 103, 1, 1, false},
      {"motto missing", "female", 1, 1, 1, Value(), false},
      {"fractional position", "female", 1.5, 1, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto peep = makePeep();
    const Value restored = Value::record(
        {{"sex", c.sex}, {"firstNameId", c.first}, {"lastNameId", c.last}, {"lookId", c.look}, {"mottoId", c.motto}});
    peep->setIdentity(restored);
    // Seeded after the worker is built, so the redraw inside _initializeIdentity starts from a
    // known point, which the fresh worker below repeats.
    kelmora::Random::seed(7);
    kelmora::test::LogCapture logs;
    peep->_initializeIdentity("scientist");
    // For a fitting identity the seed has no effect: the restored entries stay as they are and
    // nothing is logged.
    if (c.kept) {
      EXPECT_EQ(peep->getIdentity(), restored);
      EXPECT_EQ(logs.count(kelmora::LogLevel::Warn), 0u);
      continue;
    }
    EXPECT_TRUE(logs.contains("Peep identity couldn't be initialized. Regenerating identity!"));
    // The whole identity is drawn anew, exactly as a fresh draw from the same seed.
    auto fresh = makePeep();
    kelmora::Random::seed(7);
    fresh->generateIdentity("scientist");
    // The two identities are separate tables, so their contents are compared as encoded text.
    EXPECT_EQ(kelmora::json::encode(peep->getIdentity()), kelmora::json::encode(fresh->getIdentity()));
    EXPECT_EQ(peep->getName(), fresh->getName());
    EXPECT_EQ(peep->getFace(), fresh->getFace());
  }
}

// A kept identity names the entries at its own positions in each list, at either end of them; a
// worker read from its record derives the same, and its figure wears that look.
TEST_F(PeepIdentityTest, AKeptIdentityNamesTheEntriesAtItsPositions) {
  struct Case {
    const char* sex;
    const char* type;
    bool last;  // the last entry of every list, else the first
  };
  // Covers each pairing of sex and type once, with both ends of the lists spread over them, so a
  // position off by one shows as a wrong entry or as a redraw.
  const std::vector<Case> cases{
      {"male", "worker", false},     {"female", "worker", true},     {"male", "engineer", true},
      {"female", "engineer", false}, {"male", "scientist", true},    {"female", "scientist", false},
  };
  auto recorder = std::make_shared<BornRecorder>();
  kelmora::Events::instance().addEventHandler(recorder, {Peep::PEEP_BORN_EVENT});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sex) + " " + c.type + (c.last ? " last" : " first"));
    const Value firstNames = data["firstNames"][c.sex];
    const Value lastNames = data["lastNames"];
    const Value looks = data["looks"][c.sex][c.type];
    const Value mottos = data["mottos"];
    // Gives the position for this case in whichever list it is handed: 1, or the list's length, as
    // positions count from 1.
    auto at = [&](const Value& list) { return c.last ? static_cast<int>(list.len()) : 1; };
    const Value identity = Value::record({{"sex", c.sex},
                                          {"firstNameId", at(firstNames)},
                                          {"lastNameId", at(lastNames)},
                                          {"lookId", at(looks)},
                                          {"mottoId", at(mottos)}});
    const std::string name = firstNames[at(firstNames)].asString() + " " + lastNames[at(lastNames)].asString();
    const Value look = looks[at(looks)];

    auto kept = makePeep();
    kept->setIdentity(identity);
    kept->_initializeIdentity(c.type);
    auto read = makePeep();
    // Cleared right before the read, so the check counts just the events that deserialize fires:
    // exactly one, with the worker's type as its first argument.
    recorder->seen.clear();
    read->deserialize(Value::record({{"id", c.type}, {"identity", identity}}), Value());
    EXPECT_EQ(recorder->seen, std::vector<std::string>{c.type});
    for (const auto& peep : {kept, read}) {
      EXPECT_EQ(peep->getName(), name);
      EXPECT_EQ(peep->getMotto(), mottos[at(mottos)].asString());
      EXPECT_EQ(peep->getFace(), look["face"].asString());
      EXPECT_EQ(peep->getLook(), look);
    }
    // Comes before the controller is asked for, because the check below needs the figure to be
    // built with the look the record gave.
    read->buildWaitingLayers();
    auto body = read->getAnimationController(Peep::ANIM_CONTROLLER);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->getParts(), std::vector<std::string>{look["animation"].asString()});
  }
  // The event service is shared by the whole process, so the recorder is taken off again and
  // doesn't go on collecting births from other tests.
  kelmora::Events::instance().removeEventHandler(recorder.get());
}

// A record whose identity no longer fits is read as a fresh draw, and the figure wears the
// drawn look.
TEST_F(PeepIdentityTest, AWorkerReadWithAStaleIdentityWearsTheDrawnLook) {
  auto read = makePeep();
  // Seeded between construction and read, as for the fresh worker below, so both draws start at
  // the same point. Just lookId 999 is out of place here, yet sex, names and motto are drawn again
  // too.
  kelmora::Random::seed(11);
  read->deserialize(Value::record({{"id", "engineer"},
                                   {"identity", Value::record({{"sex", "male"}, {"firstNameId", 1}, {"lastNameId", 1},
                                                               {"lookId", 999}, {"mottoId", 1}})}}),
                    Value());
  auto fresh = makePeep();
  kelmora::Random::seed(11);
  fresh->generateIdentity("engineer");
  EXPECT_EQ(kelmora::json::encode(read->getIdentity()), kelmora::json::encode(fresh->getIdentity()));
  EXPECT_EQ(read->getFace(), fresh->getFace());
  // Guards the lookup of the animation below, which needs a look that is a table.
  ASSERT_TRUE(read->getLook().isTable());
  read->buildWaitingLayers();
  auto body = read->getAnimationController(Peep::ANIM_CONTROLLER);
  ASSERT_TRUE(body);
  EXPECT_EQ(body->getParts(), std::vector<std::string>{read->getLook()["animation"].asString()});
}

// Restoring reads the lists as they are at that moment: a worker restored after a list was
// replaced or edited, at any level of the peep data, names what the lists say then.
TEST_F(PeepIdentityTest, ARestoreReadsTheListsAsTheyAreNow) {
  using kelmora::test::setting;
  using kelmora::test::Undo;
  // Builds a look list with one entry, so position 1 fits and the face alone tells which list was
  // read.
  auto look = [](const char* face) {
    return Value::list({Value::record({{"face", face}, {"animation", "worker_1"}})});
  };
  struct Case {
    const char* what;
    std::function<Undo()> edit;
    bool fits;
  };
  const std::vector<Case> cases{
      {"a new given-name list", [&] { return setting(data["firstNames"], "male", Value::list({"Zed"})); }, true},
      {"a given name edited in place",
       [&] {
         // Changes an entry while the list stays the same table. A worker that noticed changes
         // just by a list being replaced would still give the old name here. The old entry is read
         // before the write so that it can be put back.
         const Value list = data["firstNames"]["male"];
         const Value old = list[1];
         list.set(Value(1), Value("Yannick"));
         return Undo([list, old] { list.set(Value(1), old); });
       },
       true},
      {"a new surname list", [&] { return setting(data, "lastNames", Value::list({"Quill"})); }, true},
      {"a new look list", [&] { return setting(data["looks"]["male"], "worker", look("face_a")); }, true},
      {"new looks of a sex",
       [&] { return setting(data["looks"], "male", Value::record({{"worker", look("face_b")}})); }, true},
      {"new peep data",
       [&] {
         // A copy of the top level only: the inner lists are shared with the original, and
         // replacing the mottos in the copy leaves the original's alone.
         const Value copy = Value::table();
         data.tablePtr()->forEach([&](const Value& k, const Value& v) { copy.set(k, v); });
         copy.set("mottos", Value::list({"Onwards"}));
         // After this the config holds the copy while the fixture's handle still points to the old
         // table, which is why the expected values below are taken from the config again.
         return setting(kelmora::config(), "peep_data", copy);
       },
       true},
      {"a motto list too short", [&] { return setting(data, "mottos", Value::table()); }, false},
      // The face is whatever a lookup of the look gives: through a fallback, none, or no text.
      {"a look whose face comes through a fallback",
       [&] {
         const Value record = Value::record({{"animation", "worker_1"}});
         // The record holds no face of its own; the lookup answers for that key and gives nothing
         // for others. Code that looked just at stored keys would find no face.
         record.tablePtr()->setIndexFallback([](const kelmora::Table&, const Value& key) {
           return key == Value("face") ? Value("peeps/faces/answered_by_a_fallback.png") : Value();
         });
         return setting(data["looks"]["male"], "worker", Value::list({record}));
       },
       true},
      {"a look without a face",
       [&] { return setting(data["looks"]["male"], "worker", Value::list({Value::record({{"animation", "worker_1"}})})); },
       true},
      {"a look whose face is no text",
       [&] {
         return setting(data["looks"]["male"], "worker",
                        Value::list({Value::record({{"face", 7}, {"animation", "worker_1"}})}));
       },
       true},
  };
  // Position 1 in every list fits as long as the list has an entry, so the short replacement lists
  // above pass and the empty motto list fails.
  const Value identity =
      Value::record({{"sex", "male"}, {"firstNameId", 1}, {"lastNameId", 1}, {"lookId", 1}, {"mottoId", 1}});
  auto restore = [&] {
    auto peep = makePeep();
    peep->setIdentity(identity);
    peep->_initializeIdentity("worker");
    return peep;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restore();  // the lists as they were, read once before the edit
    const Undo undo = c.edit();
    // Opened after the first restore and the edit, so the warnings counted come from the restore
    // that follows.
    kelmora::test::LogCapture logs;
    auto peep = restore();
    const Value live = kelmora::config()["peep_data"];
    if (c.fits) {
      EXPECT_EQ(logs.count(kelmora::LogLevel::Warn), 0u);
      EXPECT_EQ(peep->getName(), live["firstNames"]["male"][1].asString() + " " + live["lastNames"][1].asString());
      EXPECT_EQ(peep->getMotto(), live["mottos"][1].asString());
      // Both sides go through the same text conversion, so a missing face or the number 7 is
      // compared by what that conversion gives. The face plays no part in whether an identity
      // fits.
      EXPECT_EQ(peep->getFace(), live["looks"]["male"]["worker"][1]["face"].asString());
    } else {
      EXPECT_TRUE(logs.contains("Peep identity couldn't be initialized. Regenerating identity!"));
    }
    // Has to come before the next restore, which is compared with the fixture's original data, and
    // before the next case, which edits the same shared tables.
    undo();
    // Back as it was: the first entries again.
    auto again = restore();
    EXPECT_EQ(again->getName(), data["firstNames"]["male"][1].asString() + " " + data["lastNames"][1].asString());
    EXPECT_EQ(again->getFace(), data["looks"]["male"]["worker"][1]["face"].asString());
  }
}

// A record, or its identity, that answers some keys through a lookup fallback reads as the same
// record written out in full.
TEST_F(PeepIdentityTest, ARecordAnsweringThroughAFallbackReadsAsThePlainRecord) {
  const Value identity =
      Value::record({{"sex", "female"}, {"firstNameId", 2}, {"lastNameId", 3}, {"lookId", 1}, {"mottoId", 2}});
  auto record = [](const Value& id) {
    return Value::record({{"id", "engineer"},
                          {"identity", id},
                          {"eating", true},
                          {"eatingDuration", 4},
                          {"supplyLevels", Value::list({0.5, 1})},
                          {"timeSinceLastConsumption", 7}});
  };
  // The keys listed stay in the table; the others come from the fallback.
  auto through = [](const Value& source, std::vector<std::string> kept) {
    const Value t = Value::table();
    // Keys copied here are stored in the table itself; for the others the fallback asks the
    // source, which it holds by value. With no keys kept the table is empty, so a reader that
    // walks its entries instead of looking keys up would find nothing.
    for (const auto& key : kept) t.set(key, source[key]);
    t.tablePtr()->setIndexFallback([source](const kelmora::Table&, const Value& key) { return source[key]; });
    return t;
  };
  struct Case {
    const char* what;
    Value data;
  };
  const std::vector<Case> cases{
      {"the record through a fallback", through(record(identity), {})},
      {"part of the record through a fallback", through(record(identity), {"id", "eating"})},
      {"the identity through a fallback", record(through(identity, {"sex"}))},
      {"both", through(record(through(identity, {})), {"identity"})},
  };
  auto plain = makePeep();
  plain->deserialize(record(identity), Value());
  // Makes sure the reference worker really has a name, or the comparisons below could pass with
  // two empty ones.
  ASSERT_FALSE(plain->getName().empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kelmora::test::LogCapture logs;
    auto read = makePeep();
    read->deserialize(c.data, Value());
    EXPECT_EQ(logs.count(kelmora::LogLevel::Warn), 0u);
    EXPECT_EQ(read->getType(), "engineer");
    EXPECT_EQ(read->getName(), plain->getName());
    EXPECT_EQ(read->getMotto(), plain->getMotto());
    EXPECT_EQ(read->getFace(), plain->getFace());
    EXPECT_TRUE(read->isEating());
    // The meal in progress is taken over as recorded: reading alone doesn't count anything off the
    // 4 s.
    EXPECT_EQ(read->getEatingDuration(), 4);
    EXPECT_EQ(read->getSupplyLevels(), (std::vector<double>{0.5, 1}));
    EXPECT_EQ(read->getTimeSinceLastConsumption(), 7);
  }
}

TEST_F(PeepIdentityTest, APhraseSurnameFollowsTheGivenNameAfterOneBlank) {
  // 0 stands for not found, as positions start at 1. The loop ends at the first match, and the
  // ASSERT after it stops the test if the list has no such surname.
  int phrase = 0;
  const Value last = data["lastNames"];
  for (std::size_t i = 1; i <= last.len() && !phrase; ++i) {
    if (last[static_cast<int>(i)].asString() == "the Third") phrase = static_cast<int>(i);
  }
  ASSERT_GT(phrase, 0);
  auto peep = makePeep();
  peep->setIdentity(Value::record({{"sex", "male"}, {"firstNameId", 1}, {"lastNameId", phrase}, {"lookId", 1}, {"mottoId", 1}}));
  peep->_initializeIdentity("worker");
  EXPECT_EQ(peep->getName(), data["firstNames"]["male"][1].asString() + " the Third");
}

TEST_F(PeepIdentityTest, AnUnknownTypeGetsANameButNoLookAndNoEndlessRedraw) {
  auto peep = makePeep();
  kelmora::Random::seed(3);
  // The data has looks for workers, engineers and scientists but none for this type. Names depend
  // on the sex alone and can still be drawn; the face stays empty and the look nil. That the call
  // returns at all is part of the check.
  peep->generateIdentity("pilot");
  EXPECT_FALSE(peep->getName().empty());
  EXPECT_EQ(peep->getFace(), "");
  EXPECT_TRUE(peep->getLook().isNil());
}

}  // namespace
}  // namespace korvane
