// Scenes around the skeleton object behind a skeleton visual: its animations, skins, mixes, text
// slots, press actions and attachments, and how skeleton slots take part in touch selection.
#include <array>
#include <memory>

#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/nui_demo/SceneKit.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/render/system/DeckService.h"

namespace kelmora::nui::demo {

namespace {

using namespace kit;
using F = NUI::Flags;
using spine::SpineObject;

constexpr const char* kAtlas = "debug_spritesheet.atlas";

// The skeletons name their images by frame, so the atlas has to be known before they draw; their
// press actions play "click", a development sound that no game configuration lists.
void loadAssets() {
  auto& decks = DeckService::instance();
  // One image of the atlas stands for the whole: if its metadata is known, the atlas counts as
  // loaded. With the same kind of test for the sound, both scenes can call this on every build
  // without loading twice.
  if (!decks._getAtlasTextureMetadata("panel_background.png")) decks.loadAtlasMetadata(kAtlas, false);
  auto& audio = AudioService::instance();
  if (!audio.hasSound("click")) audio.loadSound("click", Value::record({{"filename", "sfx/sounds/click.ogg"}}));
}

Value strings(std::initializer_list<const char*> names) {
  Value l = Value::table();
  for (const char* n : names) l.append(n);
  return l;
}

Value idleTracks() {
  return strings({"idle", "animated_text", "ffd", "rgba_mixed_1", "rgba_mixed_2", "rgba_single"});
}

// An animation played from the setup pose.
Value fromSetup(const char* animation) {
  // The name is a positional entry and `setup` a named key of the same table. A plain string in
  // its place, as "hide" uses below, names the animation without that option.
  Value r = Value::table();
  r.append(animation);
  r.set("setup", true);
  return r;
}

Value grayscale() { return NUI::tables()["Shaders"]["Grayscale"]; }

Value pressAction(std::initializer_list<const char*> expand, const char* shrink, const char* fade) {
  Value r = Value::record({{"expandvalue", 3}, {"sound", "click"}, {"expand", strings(expand)}, {"alpha", fade}});
  // A null name leaves the key out of the record altogether, so there is no shrink entry rather
  // than a nil or empty one.
  if (shrink) r.set("shrink", shrink);
  return r;
}

Value uiTestSkeleton() {
  // The text is the positional entry of the tag and the options are named keys beside it.
  Value title = Value::table();
  title.append(Value(_T("SPINETEST_LOCALIZATION", "Localized Title")));
  title.set("scale", pair(3, 1));
  title.set("shader", grayscale());
  title.set("offset", pair(0, 0));
  title.set("debug", true);

  // The table mixes two ways to name a slot: the first entry uses the slot's name as its key, and
  // the one appended below is positional and carries the name under "slot". The inserted skeleton
  // uses the same file as the outer one but has no attachments of its own, so the nesting ends
  // after one level.
  Value attachments = Value::record(
      {{"slot_prop_spine_insert",
        Value::record({{"spine", Value::record({{"atlas", kAtlas},
                                                {"file", "ui_test.json"},
                                                {"scale", 2},
                                                {"shader", grayscale()},
                                                {"animations", Value::record({{"idle", idleTracks()}})}})}})}});
  attachments.append(Value::record(
      {{"slot", "slot_prop_image_replacement"},
       {"prop", Value::record({{"texture", "debug_img.png"}, {"size", pair(100, 200)}})}}));

  // The names under "touch" are the ones spinetest() passes to the visual's onTouch(), and TITLE
  // under "tags" names the text slot for the title, so they must change together with their users
  // and the skeleton file. Each entry of "mixes" gives the animation left, the one entered and a
  // number, the order in which spinetest() calls setMix().
  return Value::record(
      {{"atlas", kAtlas},
       {"file", "ui_test.json"},
       {"scale", 0.7},
       {"debug", true},
       {"flags", int(SpineObject::DefaultShowHide)},
       {"animations", Value::record({{"hide", "disappear"}, {"show", fromSetup("appear")}, {"idle", idleTracks()}})},
       {"mixes", Value::list({Value::list({"animation_mixing_scaling_1", "animation_mixing_scaling_2", 1}),
                              Value::list({"animation_mixing_translation_x_1", "animation_mixing_translation_x_2", 0.5}),
                              Value::list({"animation_mixing_scaling_1", "animation_mixing_translation_y", 1})})},
       {"tags", Value::record({{"TITLE", title}})},
       {"touch", Value::record({{"button_click", pressAction({"button_additive", "green_left", "green_right",
                                                               "green_middle", "BUTTON"},
                                                              "button_icon", "button_additive")},
                                {"skinned_button_click",
                                 pressAction({"skinned_button_additive", "skinned_button left", "skinned_button right",
                                              "skinned_button_middle", "SKINNED_BUTTON"},
                                             "skinned_button_icon", "skinned_button_additive")}})},
       {"attachments", attachments}});
}

PanelPtr spinetest() {
  // Has to come before NUI::create(), which builds the skeleton from images that are looked up in
  // the atlas.
  loadAssets();
  Value main = Value::record({{"id", "main"},
                              {"size", NUI::ScreenSize()},
                              {"flags", F::TouchBlock},
                              {"spine", uiTestSkeleton()}});
  Value holder = Value::record({{"debug", true}, {"children", Value::list({main})}});
  auto root = NUI::create(screenRoot(controlBar({"show", "hide", "skin", "mix", "query"}), holder));

  auto panel = root->find("main").first;
  std::weak_ptr<Panel> weakMain = panel;
  auto visual = panel ? panel->getSpine() : nullptr;
  // Held weakly, because the callbacks below are stored in the tree that contains the skeleton.
  // The `skeleton` lambda is copied into them and locks anew at each use, so every user has to
  // test its result.
  std::weak_ptr<SpineObject> weakSkeleton = extendedSkeleton(visual);
  auto skeleton = [weakSkeleton] { return weakSkeleton.lock(); };
  if (auto s = skeleton()) s->setString("ANIMATED_TEXT", "!!! ANIMATED_TEXT !!!");

  if (visual) {
    // Shared with the callback so that the count survives the hide it triggers. The first press
    // writes 1 into the BUTTON text and hides the panel; after "show", the next press writes 2.
    auto taps = std::make_shared<int>(0);
    visual->onTouch("button_click", Value(), Value(), [taps, skeleton, weakMain](const TouchPtr&) {
      ++*taps;
      if (auto s = skeleton()) s->setString("BUTTON", *taps);
      if (auto m = weakMain.lock()) m->hide();
      return Value();
    });
    visual->onTouch("skinned_button_click", Value(), Value(), [](const TouchPtr&) {
      console({"skinned button click"});
      return Value();
    });
  }

  tap(root, "show", [weakMain] {
    if (auto m = weakMain.lock()) m->show();
  });
  tap(root, "hide", [weakMain] {
    if (auto m = weakMain.lock()) m->hide();
  });

  // The first six steps go through every change between two different skins: default to 01, 01 to
  // 02, 02 to default, default to 02, 02 to 01 and 01 to default. No step repeats a skin, not even
  // the wrap from the last entry to the first. The array is static, so the callback reads it
  // without capturing it.
  static constexpr std::array<const char*, 11> skins = {"default", "skin_01", "skin_02", "default", "skin_02", "skin_01",
                                                        "default", "skin_01", "skin_02", "skin_01", "skin_02"};
  auto skinIndex = std::make_shared<std::size_t>(0);
  std::weak_ptr<Panel> weakRoot = root;
  tap(root, "skin", [skinIndex, skeleton, weakRoot] {
    *skinIndex = (*skinIndex + 1) % skins.size();
    // The index has already moved on, so the first tap picks entry 1, "skin_01"; entry 0 counts as
    // the skin worn at the start. The eleventh tap wraps round to "default".
    const char* name = skins[*skinIndex];
    if (auto s = skeleton()) s->setSkin(name);
    if (auto r = weakRoot.lock()) setLabel(r->find("skin").first, std::string("skin: ") + name);
  });

  static constexpr std::array<const char*, 5> mixes = {"animation_mixing_scaling_1", "animation_mixing_scaling_2",
                                                       "animation_mixing_translation_x_1",
                                                       "animation_mixing_translation_x_2",
                                                       "animation_mixing_translation_y"};
  auto mixIndex = std::make_shared<std::size_t>(0);
  tap(root, "mix", [mixIndex, skeleton] {
    auto s = skeleton();
    if (!s) return;
    // Unlike the skins, the current entry is played first and the index moves afterwards. The
    // first tap plays scaling_1 and then sets the mix from scaling_1 to scaling_2, so that mix is
    // in place when the second tap makes the change. After the fifth entry the index returns to 0.
    const char* played = mixes[*mixIndex];
    s->setAnimation(played, true, 10);
    *mixIndex = (*mixIndex + 1) % mixes.size();
    s->setMix(played, mixes[*mixIndex], 1);
  });

  tap(root, "query", [skeleton] {
    auto s = skeleton();
    if (!s) return;
    // The first name is one of idleTracks(), while the second is in none of the animation lists
    // here, so the two lines can be compared.
    console({"has animation", "\"animated_text\"?", s->hasAnimation("animated_text")});
    console({"has animation", "\"none_animated_text\"?", s->hasAnimation("none_animated_text")});
    console({"current animation on track 1:", s->getCurrentAnimation()});
    console({"current animation on track 2:", s->getCurrentAnimation(2)});
    console({"attachment name for slot:", s->getSlotAttachmentName("button_additive")});
  });
  return root;
}

PanelPtr spinetouchtest() {
  loadAssets();
  struct Button {
    const char* id;
    const char* show;
    const char* text;
    bool flagged;
    bool debug;
  };
  // The three panels cover the same screen area, so a touch falls on all of them at once. The rows
  // vary two things, the touch flag (1 and 3) and the skeleton's debug drawing (2 and 3), and each
  // has its own show animation.
  const Button buttons[] = {{"button1", "first_position", "with flag 1", true, false},
                            {"button2", "second_position", "without flag 2", false, true},
                            {"button3", "third_position", "with flag 3", true, true}};
  Value children = Value::table();
  for (const auto& b : buttons) {
    Value spine = Value::record(
        {{"atlas", kAtlas},
         {"file", "ui_touch_test.json"},
         {"flags", int(SpineObject::DefaultShow)},
         {"animations", Value::record({{"idle", "idle"}, {"show", fromSetup(b.show)}})},
         {"tags", Value::record({{"BUTTON_TEXT", b.text}})},
         {"touch", Value::record({{"green_button", Value::record({{"sound", "click"},
                                                                 {"expand", strings({"gift_additive", "green_button"})},
                                                                 {"alpha", "gift_additive"}})}})}});
    // This is the skeleton's own debug drawing; the panel's, set below, is on for all three.
    if (b.debug) spine.set("debug", true);
    // Three screen-sized rectangles lie on top of each other: faint, so the buttons stay visible.
    Value panel = Value::record({{"id", b.id},
                                 {"debug", true},
                                 {"color", rgba(0.5, 0.5, 0.5, 0.1)},
                                 {"size", NUI::ScreenSize()},
                                 {"spine", spine}});
    // Button 2 gets no flags key at all, so it keeps whatever the panel's default is and serves as
    // the comparison.
    if (b.flagged) panel.set("flags", F::VisualTouchPriority);
    children.append(panel);
  }
  auto root = NUI::create(Value::record({{"scaler", NUI::Scaler::UI},
                                         {"size", NUI::ScreenSize()},
                                         {"flags", F::TouchBlock},
                                         {"children", children}}));
  for (const auto& b : buttons) {
    auto p = root->find(b.id).first;
    // A missing panel and a panel without a skeleton both end as null here and are skipped. The
    // callback itself does nothing; the sound and the slot changes are described in the "touch"
    // record above, under the same name.
    if (auto visual = p ? p->getSpine() : nullptr)
      visual->onTouch("green_button", Value(), Value(), [](const TouchPtr&) { return Value(); });
  }
  return root;
}

}  // namespace

void registerSkeletonScenes() {
  auto& r = registry();
  r["spinetest"] = spinetest;
  r["spinetouchtest"] = spinetouchtest;
}

}  // namespace kelmora::nui::demo
