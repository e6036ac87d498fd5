// Text slots of the extended skeleton: the slot-name grammar, tag settings, sizes under the scale
// and the legacy font flag, shadows, setString before and after the box exists, and reveals.
#include <gtest/gtest.h>

#include <regex>

#include "SpineObjectTestSupport.h"
#include "platform/gfx/GfxTestSupport.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/foundation/tools/TextEntryController.h"

using namespace kelmora;
using namespace kelmora::spine;

namespace {

TEST(SpineTextSlots, SlotNamesCarryTagAndOptions) {
  struct Case {
    // Unset optionals compare equal only to unset results, so a row also checks that an absent
    // option is reported as absent and not as a zero or default. An empty tag is still a valid
    // name: "_text_[ls_-4]" gives "" and a line spacing of -4.
    const char* name;
    const char* tag;
    std::optional<double> fs, ls;
    std::optional<std::string> align, font;
    bool shadow;
  };
  const Case cases[] = {
      {"_text_TITLE[fs_24][a_lt]", "TITLE", 24, {}, "lt", {}, false},
      {"_text_[ls_-4]", "", {}, -4, {}, {}, false},
      {"_text_NAME-x[f_b][fs_12]", "NAME", 12, {}, {}, "b", false},
      {"_text_N[s_2_3_4_ff000080]", "N", {}, {}, {}, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = SpineObject::parseTextSlotName(c.name);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->tag, c.tag);
    EXPECT_EQ(p->fontSize, c.fs);
    EXPECT_EQ(p->lineSpacing, c.ls);
    EXPECT_EQ(p->align, c.align);
    EXPECT_EQ(p->font, c.font);
    EXPECT_EQ(p->shadow.has_value(), c.shadow);
  }
  // The last two digits of an eight-digit colour are its alpha, so 80 hex becomes 128 / 255, about
  // 0.502. A six-digit colour has no alpha part and comes out opaque.
  auto s = SpineObject::parseTextSlotName("_text_N[s_2_-3_4_ff000080]");
  EXPECT_EQ((*s->shadow)[1], -3);
  EXPECT_FLOAT_EQ(s->shadowColor.r, 1);
  EXPECT_NEAR(s->shadowColor.a, 128.0 / 255, 1e-6);
  EXPECT_FLOAT_EQ(SpineObject::parseTextSlotName("_text_N[s_1_1_1_000000]")->shadowColor.a, 1);
  // A name without the "_text_" prefix gives an empty result rather than an empty tag, which is
  // how ordinary slots are told from text slots.
  EXPECT_FALSE(SpineObject::parseTextSlotName("title"));
}

// The options read as a search for each option's pattern finds them: the first place it matches,
// near misses skipped.
TEST(SpineTextSlots, EachOptionIsItsPatternsFirstMatch) {
  // The colour part takes letters beyond hex digits, so a match here does not promise a readable
  // colour.
  const std::regex shadow(R"(\[s_(-?\d+)_(-?\d+)_(-?\d+)_([A-Za-z0-9]+)\])");
  const std::regex fontSize(R"(\[fs_(\d+)\])");
  const std::regex lineSpacing(R"(\[ls_(-?\d+)\])");
  const std::regex align(R"(\[a_([A-Za-z0-9]{1,2})\])");
  // The character is optional, so "[f_]" is a match with an empty font. That must stay distinct
  // from having no font option.
  const std::regex font(R"(\[f_([A-Za-z0-9]?)\])");
  const char* names[] = {
      "_text_A[fs_12][fs_14]",       "_text_A[fs_x][fs_14]",          "_text_A[fs_-3]",
      "_text_A[fs_007][ls_-0]",      "_text_A[ls_-3x][ls_5]",         "_text_A[ls_--2][ls_-2]",
      "_text_A[a_abc][a_r]",         "_text_A[a_][a_cb]",             "_text_A[f_][fs_1]",
      "_text_A[f_ab][f_Z]",          "_text_A[s_1_2_3_][s_-1_-2_-3_abc]", "_text_A[s_1_2_3_4_5]",
      "_text_A[s_1_2_3_FF00FF]x[[fs_9]", "_text_A[fs_12",              "_text_A-[a_l]",
      "_text_[[a_t]]",               "_text_A[s_1_2_3_ff0000]]",      "_text_A[fs_1a][a_1]",
      "_text_A[[s_10_0_-20_00000080][fs_40][ls_8][a_rb][f_2]",      "_text_",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    auto p = SpineObject::parseTextSlotName(name);
    ASSERT_TRUE(p);
    // The prefix "_text_" is 6 characters long, so for "_text_A[fs_12][fs_14]" with tag "A" the
    // options start at index 7. For the bare "_text_" the index equals the length, which substr
    // allows and answers with an empty string. The string needs a name of its own because the
    // match results point into it.
    const std::string options = std::string(name).substr(6 + p->tag.size());
    std::smatch m;
    // The search takes the leftmost full match, so "[fs_12][fs_14]" gives 12, while
    // "[fs_x][fs_14]" passes over the malformed option and gives 14.
    if (std::regex_search(options, m, shadow)) {
      ASSERT_TRUE(p->shadow);
      EXPECT_EQ(*p->shadow, (std::array<double, 3>{std::stod(m[1]), std::stod(m[2]), std::stod(m[3])}));
      // Six digits are completed with FF for alpha, so "FF00FF" is read as "FF00FFFF". Other
      // lengths go to fromHex unchanged, and a colour it cannot read is expected to be opaque
      // black.
      const std::string hex = m[4].str().size() == 6 ? m[4].str() + "FF" : m[4].str();
      const auto color = platform::gfx::Color::fromHex(hex).value_or(platform::gfx::Color{0, 0, 0, 1});
      EXPECT_EQ(p->shadowColor, color);
    } else {
      EXPECT_FALSE(p->shadow);
    }
    // The condition fills m before the chosen branch reads m[1], and m is not read when the search
    // fails. Values are compared as numbers, so "[fs_007]" equals 7 and "[ls_-0]" equals 0.
    EXPECT_EQ(p->fontSize, std::regex_search(options, m, fontSize) ? std::optional(std::stod(m[1])) : std::nullopt);
    EXPECT_EQ(p->lineSpacing, std::regex_search(options, m, lineSpacing) ? std::optional(std::stod(m[1])) : std::nullopt);
    EXPECT_EQ(p->align, std::regex_search(options, m, align) ? std::optional(m[1].str()) : std::nullopt);
    EXPECT_EQ(p->font, std::regex_search(options, m, font) ? std::optional(m[1].str()) : std::nullopt);
  }
}

struct SpineText : ::testing::Test {
  void SetUp() override { spinetest::useTestSkeletons(); }
  // The file name goes in first and the entries of extra are copied over it, so a test can replace
  // any key. The default nil value has no table and adds nothing.
  SpineObjectPtr make(Value extra = Value(), const char* file = "spine/titled.json") {
    Value spine = Value::record({{"file", file}});
    if (auto* t = extra.tablePtr()) t->forEach([&](const Value& k, const Value& v) { spine.set(k, v); });
    return SpineObject::create(layer, Value::record({{"spine", spine}}));
  }
  // Shadows need a font file, even one that is missing.
  static void nameAFont() {
    // This has to run before make(), so that the font is already in the configuration when the
    // object builds its text boxes and their shadows.
    Value fonts = Value::table();
    fonts.set("default", "fonts/none.ttf");
    config().set("fonts", fonts);
  }
  platform::gfx::LayerPtr layer = std::make_shared<platform::gfx::Layer>();
};

TEST_F(SpineText, TextsSizesAndAlignment) {
  auto o = make(Value::record({{"scale", 0.5}}));
  auto title = o->getTextbox("TITLE");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->getString(), Value("TITLE"));
  // The sizes fit a base of 24: 24 × 0.5 = 12 here, and 24 × 2 = 48 with the legacy flag below.
  EXPECT_DOUBLE_EQ(title->getTextSize(), 12);
  EXPECT_EQ(title->getHAlign(), platform::gfx::TextBox::HAlign::Left);
  EXPECT_EQ(title->getVAlign(), platform::gfx::TextBox::VAlign::Top);
  EXPECT_DOUBLE_EQ(o->getTextbox("PLAIN")->getTextSize(), 16) << "no size option: 16 whatever the scale";
  // The returned box is the one fetched earlier, so setString changes the existing box and
  // pointers already held to it stay good.
  EXPECT_EQ(o->setString("TITLE", Value("Bye")), title);
  EXPECT_EQ(title->getString(), Value("Bye"));

  // A tag's value may be a plain string, which becomes the text, or a record that carries the text
  // under "string" beside other settings.
  auto tagged = make(Value::record({{"tags", Value::record({{"TITLE", "Hello"}})}}));
  EXPECT_EQ(tagged->getTextbox("TITLE")->getString(), Value("Hello"));
  auto sized = make(Value::record({{"tags", Value::record({{"TITLE", Value::record({{"size", 20}, {"string", "Hi"}})}})}}));
  EXPECT_DOUBLE_EQ(sized->getTextbox("TITLE")->getTextSize(), 20) << "the tag's size wins over the option";
  EXPECT_EQ(sized->getTextbox("TITLE")->getString(), Value("Hi"));

  auto legacy = make(Value::record({{"flags", int(SpineObject::LegacyFont)}}));
  auto box = legacy->getTextbox("TITLE");
  EXPECT_DOUBLE_EQ(box->getTextSize(), 48);
  EXPECT_DOUBLE_EQ(box->getRect().width(), 160) << "twice as wide";
  // The growth is the doubled size of 48, not the base size, so a height of 20 becomes 68.
  EXPECT_DOUBLE_EQ(box->getRect().height(), 20 + 48) << "taller by the font size";
}

TEST_F(SpineText, ShadowsAndReveals) {
  auto o = make();
  auto note = o->getTextbox("NOTE");
  ASSERT_TRUE(note);
  EXPECT_FALSE(o->isTextRevealed("NOTE"));
  // An unknown tag gives an empty action instead of failing, so callers must test the result
  // before using it.
  EXPECT_FALSE(o->spool("NONE", 10));
  auto action = o->spool("NOTE", 10);
  ASSERT_TRUE(action);
  o->revealTextBox("NOTE");
  EXPECT_EQ(note->getReveal(), -1);
  o->clearSpoolActions();
  // The answer is false again after a reveal followed by clearing, so it cannot serve as a record
  // that the text was once revealed.
  EXPECT_FALSE(o->isTextRevealed("NOTE"));
  EXPECT_FALSE(o->getTextEntryController("NONE"));
  EXPECT_FALSE(o->getTextEntryController("NOTE"));

  Value entry = Value::record({{"ghostText", "Name?"}, {"ghostTextColor", "808080"}, {"maxSymbols", 8}});
  auto editable = make(Value::record({{"tags", Value::record({{"PLAIN", Value::record({{"textEntry", entry}})}})}}));
  // The cast gives null both for a missing controller and for one of another type, so the
  // assertion guards the dereferences below.
  auto controller = std::dynamic_pointer_cast<TextEntryController>(editable->getTextEntryController("PLAIN"));
  ASSERT_TRUE(controller);
  EXPECT_EQ(controller->getGhostText(), "Name?");
  EXPECT_EQ(controller->getGhostTextColor(), std::optional<std::string>("808080"));
  auto debugged = make(Value::record({{"debug", true}}));
  auto debugProp = debugged->getTextbox("TITLE")->fields()["debugProp"].as<platform::gfx::Prop>();
  ASSERT_TRUE(debugProp);
  EXPECT_FLOAT_EQ(debugProp->getColor().a, 0.25f);
  EXPECT_EQ(debugProp->getParent(), debugged->getTextbox("TITLE")->getParent()) << "parented to the container";
  // Without the debug setting the field holds no prop, so code that reads "debugProp" must expect
  // null.
  EXPECT_FALSE(o->getTextbox("TITLE")->fields()["debugProp"].as<platform::gfx::Prop>());
  EXPECT_TRUE(SpineObject::_isUsableTextboxString(Value(3)));
  EXPECT_FALSE(SpineObject::_isUsableTextboxString(Value::table()));
}

// texts.json: the text slot T with a shadow, and LOST, whose attachment is listed under another
// name than its path, so that no attachment object is found for it.
TEST_F(SpineText, ATextSlotIsAContainerInTheSlotsPlace) {
  // The attachment is looked up by the full slot name, options included, whereas getTextbox takes
  // only the tag "T".
  const char* slot = "_text_T[fs_16][s_0_3_3_ff0000ff]";
  nameAFont();
  auto o = make(Value::record({{"debug", true}}), "spine/texts.json");
  auto box = o->getTextbox("T");
  ASSERT_TRUE(box);
  auto container = std::dynamic_pointer_cast<platform::gfx::Layer>(box->getParent());
  ASSERT_TRUE(container) << "the box hangs from its container";
  auto att = o->getInternalAttachment(slot);
  ASSERT_TRUE(att);
  // The parents run from the box to its container, then to the attachment, then to the slot's
  // image. The container therefore follows the bone through the attachment, and the layer lists
  // the container but not the box itself.
  EXPECT_EQ(container->getParent(), att);
  EXPECT_EQ(o->getSlotOverride(att), container);
  EXPECT_TRUE(layer->hasProp(container));
  EXPECT_FALSE(layer->hasProp(box));
  auto shadow = box->getShadow();
  ASSERT_TRUE(shadow);
  EXPECT_TRUE(container->hasProp(box));
  EXPECT_TRUE(container->hasProp(shadow));
  EXPECT_EQ(shadow->getAlphaSource(), att);
  // The link mode differs between slots of one skeleton: T, whose shadow colour is fully opaque,
  // replaces its alpha with the attachment's, while FADED multiplies the two.
  EXPECT_EQ(shadow->getAlphaLinkMode(), platform::gfx::Prop::AlphaLink::Replace);
  EXPECT_EQ(o->getTextbox("FADED")->getShadow()->getAlphaLinkMode(), platform::gfx::Prop::AlphaLink::Multiply);
  EXPECT_COLOR_NEAR(shadow->getColor(), 1, 0, 0, 1, 1e-6);
  auto debugProp = box->fields()["debugProp"].as<platform::gfx::Prop>();
  ASSERT_TRUE(debugProp);
  EXPECT_TRUE(container->hasProp(debugProp));
  EXPECT_EQ(debugProp->getParent(), container);
  // The slot's own image steps aside for the container.
  auto image = std::dynamic_pointer_cast<platform::gfx::Prop>(att->getParent());
  ASSERT_TRUE(image);
  // Only the deck is taken away. The image prop itself must stay, because it is still the
  // attachment's parent and so part of the container's chain.
  EXPECT_FALSE(image->getDeck());

  // No attachment object: no text box, no override, the image drawn as it is.
  EXPECT_FALSE(o->getTextbox("LOST"));
  // The lookup still finds a node for this slot, so a non-null result here does not mean that a
  // text box exists.
  auto lost = o->getInternalAttachment("_text_LOST");
  ASSERT_TRUE(lost);
  EXPECT_FALSE(o->getSlotOverride(lost));
  auto lostImage = std::dynamic_pointer_cast<platform::gfx::Prop>(lost->getParent());
  ASSERT_TRUE(lostImage);
  EXPECT_TRUE(lostImage->getDeck());

  // The object's scissor rectangle reaches the box, its shadow and its debug box.
  auto clip = std::make_shared<platform::gfx::ScissorRect>(0, 0, 10, 10);
  // The rectangle is set after the text was built, so the object has to pass it on to props that
  // already exist.
  o->setScissorRect(clip);
  EXPECT_EQ(box->getScissorRect(), clip);
  EXPECT_EQ(shadow->getScissorRect(), clip);
  EXPECT_EQ(debugProp->getScissorRect(), clip);

  // Destruction takes the container out of the layer and lets it go.
  std::weak_ptr<platform::gfx::Layer> weakContainer = container;
  std::weak_ptr<platform::gfx::TextBox> weakBox = box;
  o->destroy();
  EXPECT_FALSE(layer->hasProp(container));
  EXPECT_FALSE(o->getSlotOverride(att));
  container.reset();
  box.reset();
  shadow.reset();
  debugProp.reset();
  EXPECT_TRUE(weakContainer.expired());
  EXPECT_TRUE(weakBox.expired());
}

TEST_F(SpineText, AnObjectDroppedWithoutDestroyLetsItsTextGo) {
  nameAFont();
  std::weak_ptr<platform::gfx::TextBox> weakBox, weakShadow;
  {
    auto o = make(Value(), "spine/texts.json");
    weakBox = o->getTextbox("T");
    weakShadow = o->getTextbox("T")->getShadow();
    // The layer belongs to the fixture and outlives this block, so its props are removed here.
    // What remains is the object's own ownership, which ends with the block.
    layer->clear();
  }
  // Expiry without destroy() shows that the object, the box and the shadow do not keep each other
  // alive through a cycle of shared pointers.
  EXPECT_TRUE(weakBox.expired());
  EXPECT_TRUE(weakShadow.expired());
}

}  // namespace
