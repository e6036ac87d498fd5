/*
 * Merges small JSON documents into a freshly loaded configuration and checks which settings and
 * texts change, then checks the lists of item ids grouped by processing level. Every test calls
 * loadFresh, which resets the services and reads the bundle again, so an earlier test's merge does
 * not show through. The Value it returns is a handle on the live table, so the tests call
 * mergeIntoConfig and then read the same root without fetching it again. Where it matters whether
 * a table was kept or replaced, they compare identity rather than content.
 */
#include "game/core/config/ConfigHelper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "game/core/config/ConfigTestSupport.h"
#include "game/core/config/GameConfig.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "platform/core/Json.h"
#include "platform/core/Singleton.h"

namespace korvane {
namespace {

using kelmora::config;
using kelmora::Value;

using test::loadFresh;

// Serves for input documents and expected tables alike, so both sides of a comparison come from
// the same decoder.
Value doc(const char* json) { return kelmora::json::decode(json); }

// The switches react to exact lower-case text: "true" turns force_update on while "TRUE" does not,
// and "false" turns sf_transfer off while "no" or a JSON false leaves it true. Numbers may come as
// text or as numbers, so "250" and 7 both count. An unreadable probability such as "abc" keeps the
// old 0.25, whereas an unreadable version becomes 0.
TEST(ConfigMerge, SettingsFollowTheirRules) {
  struct Case {
    const char* custom;  // the document's `custom`, or nullptr for a document without it
    const char* update;  // the expected config.update
    bool sfTransfer;
    double probability;  // supersonic_probability afterwards (0.25 before)
  };
  const Case cases[] = {
      {nullptr, R"({"enabled": false, "min_version_ios": 0, "min_version_android": 0})", true, 0.25},
      {R"({"force_update": "true", "min_version_android": "250", "min_version_ios": 7,
           "store_url_ios": "https://apps.example/ios", "store_url_android": "market://korvane"})",
       R"({"enabled": true, "min_version_ios": 7, "min_version_android": 250,
           "store_url_ios": "https://apps.example/ios", "store_url_android": "market://korvane"})",
       true, 0.25},
      // A JSON boolean is no switch text; numbers that do not read as decimals count as 0.
      {R"({"force_update": true, "min_version_android": "0x20", "min_version_ios": "abc"})",
       R"({"enabled": false, "min_version_ios": 0, "min_version_android": 0})", true, 0.25},
      {R"({"force_update": "TRUE", "min_version_ios": " 12 ", "min_version_android": "nan"})",
       R"({"enabled": false, "min_version_ios": 12, "min_version_android": 0})", true, 0.25},
      {R"({"sf_transfer": "false", "supersonic_probability": "0.3"})",
       R"({"enabled": false, "min_version_ios": 0, "min_version_android": 0})", false, 0.3},
      {R"({"sf_transfer": "no", "supersonic_probability": "abc"})",
       R"({"enabled": false, "min_version_ios": 0, "min_version_android": 0})", true, 0.25},
      {R"({"sf_transfer": false, "supersonic_probability": 0.75})",
       R"({"enabled": false, "min_version_ios": 0, "min_version_android": 0})", true, 0.75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.custom ? c.custom : "no custom");
    Value root = loadFresh();
    // A known value from before the merge shows that a row expecting 0.25 left the setting alone.
    root.set("supersonic_probability", 0.25);
    // An earlier merge's update record, which every merge replaces whole.
    root.set("update", doc(R"({"enabled": true, "min_version_ios": 99, "store_url_ios": "old"})"));
    // Without `custom` the document is an empty table, which is still a record: the merge runs and
    // writes the default update record and sf_transfer.
    Value document = Value::table();
    if (c.custom) document.set("custom", doc(c.custom));
    ConfigHelper::mergeIntoConfig(document);
    // Comparing the whole encoded record also catches leftovers, such as the "old" store address
    // surviving in a row that sends none.
    EXPECT_EQ(kelmora::json::encode(root["update"]), kelmora::json::encode(doc(c.update)));
    EXPECT_EQ(root["sf_transfer"], Value(c.sfTransfer));
    EXPECT_EQ(root["supersonic_probability"], Value(c.probability));
  }
}

TEST(ConfigMerge, StartingCreditsAndCrashLoggingChangeOnlyWhenSent) {
  Value root = loadFresh();
  EXPECT_EQ(root["starting_credits"], Value(0));
  EXPECT_EQ(root["misc"]["crashlytics_logging"], Value(true));
  // Taken before the merge so that the identity check below can tell a field changed inside the
  // same table from a table that was replaced. Code that already holds misc then sees the new
  // value too.
  Value misc = root["misc"];
  ConfigHelper::mergeIntoConfig(doc(R"({"custom": {"starting_credits": 500, "crashlytics_logging": false}})"));
  EXPECT_EQ(root["starting_credits"], Value(500));
  EXPECT_EQ(root["misc"]["crashlytics_logging"], Value(false));
  EXPECT_EQ(root["misc"].identity(), misc.identity()) << "the rest of misc stays";
  EXPECT_EQ(root["misc"]["config_merge_force_version"], Value(1));
  ConfigHelper::mergeIntoConfig(doc(R"({"custom": {}})"));
  EXPECT_EQ(root["starting_credits"], Value(500)) << "what a merge leaves alone keeps the earlier merge's value";
  EXPECT_EQ(root["misc"]["crashlytics_logging"], Value(false));
}

TEST(ConfigMerge, EnglishTextsReplaceOnlyTheirKeysAlsoOnScreen) {
  Value root = loadFresh();
  // The catalogue registered this key during the load, so the default given here loses, and
  // `shown` follows the same text as the wheat item.
  auto shown = kelmora::_T("ITEM_SINGULAR_Wheat", "ignored default");
  auto other = kelmora::_T("ITEM_SINGULAR_Bread", "ignored default");
  std::string onScreen = shown->get();
  // onScreen changes only through this callback, so finding "Grain" in it shows that the merge
  // notifies listeners and does not merely store the text.
  shown->setCallback("label", [&](const std::string& text, const std::string&) { onScreen = text; });
  std::string wheatBefore = shown->get();
  std::string breadBefore = other->get();

  // Both languages are stored under config.localization, each text wrapped as a record with a
  // `value`, but only the English one reaches the displayed texts.
  ConfigHelper::mergeIntoConfig(
      doc(R"({"localizations": {"en": {"ITEM_SINGULAR_Wheat": "Grain"}, "de": {"ITEM_SINGULAR_Wheat": "Weizen"}}})"));
  EXPECT_EQ(shown->get(), "Grain");
  EXPECT_EQ(onScreen, "Grain") << "a text on screen is told";
  EXPECT_EQ(other->get(), breadBefore);
  EXPECT_EQ(root["items"]["wheat"]["singular"].toString(), "Grain") << "the catalogue's live text too";
  EXPECT_EQ(root["localization"]["de"]["ITEM_SINGULAR_Wheat"]["value"], Value("Weizen"));

  // A document without English texts changes no text, and its section replaces the last one.
  ConfigHelper::mergeIntoConfig(doc(R"({"localizations": {"de": {"ITEM_SINGULAR_Bread": "Brot"}}})"));
  EXPECT_EQ(shown->get(), "Grain");
  EXPECT_EQ(other->get(), breadBefore);
  EXPECT_TRUE(root["localization"]["en"].isNil());
  // Even an empty document replaces the stored section, leaving an empty table rather than nil.
  ConfigHelper::mergeIntoConfig(doc("{}"));
  EXPECT_TRUE(root["localization"].isTable());
  EXPECT_TRUE(root["localization"].tablePtr()->empty());
  EXPECT_EQ(shown->get(), "Grain") << "a key the document lacks keeps the text of the earlier merge";
  // Guards the test itself: had the catalogue's text already been "Grain", the checks above would
  // pass without any merge.
  EXPECT_NE(wheatBefore, "Grain");
}

TEST(ConfigMerge, ADocumentThatIsNoRecordChangesNothing) {
  Value root = loadFresh();
  // The list contains a record with `custom` but is not one itself, so the merge must not look
  // inside it. Nil results below mean that not even the defaults were written, which an empty
  // table would have received.
  for (const Value& bad : {Value(), Value("custom"), Value(3), doc(R"([{"custom": {}}])")}) {
    ConfigHelper::mergeIntoConfig(bad);
  }
  EXPECT_TRUE(root["update"].isNil());
  EXPECT_TRUE(root["sf_transfer"].isNil());
  EXPECT_TRUE(root["localization"].isNil());
}

TEST(ConfigHelper, ItemsByProcessingLevel) {
  loadFresh();
  auto ids = [](const Value& list) {
    std::set<std::string> out;
    // Lists count from 1, so the loop includes len() itself.
    for (std::size_t i = 1; i <= list.len(); ++i) out.insert(list[static_cast<int>(i)].asString());
    return out;
  };
  EXPECT_EQ(ConfigHelper::getItemsByProcessionLevel(1).len(), 11u);
  EXPECT_EQ(ConfigHelper::getItemsByProcessionLevel(2).len(), 10u);
  EXPECT_EQ(ConfigHelper::getItemsByProcessionLevel(3).len(), 7u);
  EXPECT_EQ(ConfigHelper::getItemsByProcessionLevel(4).len(), 0u);
  EXPECT_TRUE(ids(ConfigHelper::getItemsByProcessionLevel(3)).count("pizza"));

  Value fresh = ConfigHelper::getItemsByProcessionLevel(1);
  fresh.tablePtr()->removeLast();
  EXPECT_EQ(ConfigHelper::getItemsByProcessionLevel(1).len(), 11u) << "every call gives a list of its own";

  // With a list passed in, the ids are appended to it and the same list comes back: one entry
  // already there plus the ten of level 2 makes 11, with "kept" still first.
  Value given = Value::list({"kept"});
  Value back = ConfigHelper::getItemsByProcessionLevel(2, given);
  EXPECT_EQ(back.identity(), given.identity());
  EXPECT_EQ(given.len(), 11u);
  EXPECT_EQ(given[1], Value("kept"));
}

}  // namespace
}  // namespace korvane
