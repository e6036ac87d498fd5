/*
 * Checks how default texts given in code, texts loaded later and live strings fit together. A key
 * takes its text from the first default until a load brings one for the current language, and live
 * strings then change in place. The localization object tracks live strings without owning them,
 * so many tests hold or drop shared pointers on purpose and look at the count or a weak pointer.
 * Nearly every load goes through texts(), which builds the nested record that loadLocalization
 * reads.
 */
#include <gtest/gtest.h>

#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/localization/TextTemplates.h"

using namespace kelmora;

namespace {
// Builds language, then key, then a record with "value". {{"GREETING", "Welcome"}} becomes en = {
// GREETING = { value = "Welcome" } }. The value may be of any kind, which allows malformed entries
// too.
Value texts(std::initializer_list<std::pair<Value, Value>> entries, const char* language = "en") {
  Value section = Value::table();
  for (const auto& [k, v] : entries) section.set(k, Value::record({{"value", v}}));
  return Value::record({{language, section}});
}
}  // namespace

TEST(Localization, FirstDefaultWinsUntilTextsLoad) {
  auto first = _T("GREETING", "Hello");
  // The key already has a text, so this default is ignored and both strings read "Hello".
  auto second = _T("GREETING", "Hi there");
  EXPECT_EQ(first->get(), "Hello");
  EXPECT_EQ(second->get(), "Hello");
  EXPECT_EQ(Localization::instance().getTranslation("GREETING"), Value("Hello"));

  Localization::instance().loadLocalization(texts({{"GREETING", "Welcome"}}));
  EXPECT_EQ(first->get(), "Welcome");
  EXPECT_EQ(second->get(), "Welcome");
  EXPECT_EQ(_T("GREETING", "Hello")->get(), "Welcome");
  EXPECT_EQ(_T("OTHER", "Kept")->get(), "Kept") << "keys the server does not send keep defaults";
}

TEST(Localization, NoCreateGivesPlainTextAndNoLiveString) {
  auto& loc = Localization::instance();
  // Returns plain text but still records the default for the key. That is why the later call with
  // "other" yields a live string reading "${s}s".
  Value text = _T("SHORT", "${s}s", "", Localization::PARAM::NoCreate);
  EXPECT_TRUE(text.isString());
  EXPECT_EQ(text, Value("${s}s"));
  EXPECT_EQ(loc.liveStringCount(), 0u);
  Value live = _T("SHORT", "other", "", 0);
  EXPECT_TRUE(LocalizedString::isLocalizedString(live));
  EXPECT_EQ(live.as<LocalizedString>()->get(), "${s}s");
  EXPECT_EQ(loc.liveStringCount(), 1u);
}

TEST(Localization, LiveListIsWeak) {
  auto& loc = Localization::instance();
  auto kept = _T("A", "a");
  { auto dropped = _T("B", "b"); }
  // The string for "B" died with its block, so just "A" is counted, even though the default for
  // "B" was given.
  EXPECT_EQ(loc.liveStringCount(), 1u);
  std::weak_ptr<LocalizedString> watch;
  {
    auto temp = _T("C", "c");
    watch = temp;
  }
  EXPECT_TRUE(watch.expired()) << "the list never keeps a string alive";
  // Brings a text for "B" as well, whose live string is gone; the load has to pass over the dead
  // entry.
  loc.loadLocalization(texts({{"A", "loaded"}, {"B", "loaded"}}));
  EXPECT_EQ(kept->get(), "loaded");
}

TEST(Localization, CallbacksHearUpdatesUnderTheirKeys) {
  auto live = _T("TITLE", "Colony");
  std::vector<std::string> heard;
  live->setCallback("slot", [&](const std::string& text, const std::string& key) { heard.push_back(key + "=" + text); });
  live->setCallback("other", [&](const std::string& text, const std::string&) { heard.push_back("other:" + text); });
  // An empty function clears the slot, so a single entry is heard from the load below.
  live->setCallback("other", {});
  Localization::instance().loadLocalization(texts({{"TITLE", "Base"}}));
  EXPECT_EQ(heard, (std::vector<std::string>{"TITLE=Base"}));
}

TEST(Localization, LoadsWithoutTheLanguageChangeNothing) {
  auto& loc = Localization::instance();
  auto live = _T("K", "default");
  int updates = 0;
  live->setCallback("t", [&](const std::string&, const std::string&) { ++updates; });
  // The section is stored under "de" while the current language stays "en". The text therefore
  // keeps its default, but the callback still runs once.
  loc.loadLocalization(texts({{"K", "Deutsch"}}, "de"));
  EXPECT_EQ(live->get(), "default");
  EXPECT_EQ(updates, 1) << "live strings refresh all the same";
  EXPECT_EQ(loc.getLanguage(), "en");
  EXPECT_TRUE(loc.getLanguages()["de"].isTable());
}

TEST(Localization, BadEntriesAreSkipped) {
  auto& loc = Localization::instance();
  auto live = _T("K", "default");
  // Four shapes of entry: a table as value is not text and leaves the default; the number 5 is
  // taken as "5"; an entry without a value gives nil; a bare string is taken as the text itself.
  Value section = Value::record({{"K", Value::record({{"value", Value::table()}})},
                                 {"N", Value::record({{"value", 5}})},
                                 {"E", Value::table()},
                                 {"P", "plain"}});
  loc.loadLocalization(Value::record({{"en", section}}));
  EXPECT_EQ(live->get(), "default");
  EXPECT_EQ(loc.getTranslation("N"), Value("5"));
  EXPECT_TRUE(loc.getTranslation("E").isNil());
  EXPECT_EQ(loc.getTranslation("P"), Value("plain"));
  loc.loadLocalization(Value("not a record"));
  EXPECT_EQ(live->get(), "default");
}

TEST(Localization, FormattedLiveStringRefillsAfterALoad) {
  auto live = _T("BUILT", "${n} buildings");
  // The values stay with the live string, so the load below can fill a new template with them:
  // "Buildings: ${n}" becomes "Buildings: 3".
  _format(live, Value::record({{"n", 3}}));
  EXPECT_EQ(live->toString(), "3 buildings");
  Localization::instance().loadLocalization(texts({{"BUILT", "Buildings: ${n}"}}));
  EXPECT_EQ(live->get(), "Buildings: 3");
  EXPECT_FALSE(LocalizedString::isLocalizedString(Value("text")));
  EXPECT_FALSE(LocalizedString::isLocalizedString(Value::table()));
  EXPECT_FALSE(LocalizedString::isLocalizedString(Value()));
}

TEST(Localization, SharedStringIsOneWhileHeldAndFollowsTheTexts) {
  auto& loc = Localization::instance();
  auto first = loc.sharedTranslation("STATUS", "Idle");
  auto again = loc.sharedTranslation("STATUS", "Other default");
  // Compares pointers, not texts: while somebody holds the shared string, the same object comes
  // back and the second default is ignored.
  EXPECT_EQ(first, again);
  EXPECT_EQ(first->get(), "Idle");
  EXPECT_EQ(_T("STATUS", "x")->get(), "Idle") << "the shared string set the key's first default";

  loc.loadLocalization(texts({{"STATUS", "Resting"}}));
  EXPECT_EQ(first->get(), "Resting");
  EXPECT_EQ(loc.sharedTranslation("STATUS", "Idle"), first);

  std::weak_ptr<LocalizedString> watch = first;
  // Both pointers own the same object, so both must go before it can expire.
  first.reset();
  again.reset();
  EXPECT_TRUE(watch.expired()) << "the share never keeps a string alive";
  loc.loadLocalization(texts({{"STATUS", "Working"}}));
  // A new object, made after "Working" was loaded with no holder around. It must start from the
  // stored text and not from its default.
  auto fresh = loc.sharedTranslation("STATUS", "Idle");
  EXPECT_EQ(fresh->get(), "Working") << "a string made after the last one went has the current text";
  EXPECT_EQ(loc.sharedTranslation("OTHER", "Kept")->get(), "Kept");
  EXPECT_NE(loc.sharedTranslation("OTHER", "Kept"), fresh);
}
