/*
 * Checks the skeleton element from its JSON description to its removal from the layer. Tests that
 * need real timing and slots run on the skeletons set up in SetUp, while the others install a
 * maker that returns recording fakes and then read what the element asked of them. An element gets
 * its skeleton at its first show, so a maker has to be installed before that call, and whatever is
 * set earlier has to be kept until then. Time moves through frame, which lets animations end and
 * their callbacks run.
 */
#include "kelmora/ui/elements/Spine.h"

#include <gtest/gtest.h>

#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "kelmora/render/spine/ScriptSkeletonObject.h"
#include "kelmora/render/spine/SpineObjectTestSupport.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "kelmora/ui/UIFactory.h"
#include "kelmora/ui/UiTestSupport.h"

namespace kelmora::ui {
namespace {

// A skeleton object that records what the element asks of it.
class FakeSkeleton : public spine::SkeletonObject {
 public:
  using SkeletonObject::SkeletonObject;
  // Set from the start, so an element given a fake has a prop to attach under its own
  // transformation. updatePlaceholder later swaps it for another object.
  platform::gfx::PropPtr main = std::make_shared<platform::gfx::Prop>();
  std::vector<std::string> strings;
  std::vector<std::string> attachments;
  // The answer handleTouch gives. It stays true in the drag and filter checks, so a false result
  // there comes from the element and not from the skeleton.
  bool takes = true;
  int touches = 0;
  platform::gfx::PropPtr getMainProp() const override { return main; }
  void setString(const std::string& tag, const Value& text) override { strings.push_back(tag + "=" + text.asString()); }
  // Keeps the slot and name but drops the value and the flag. The null result means that no prop
  // was made for the attachment.
  platform::gfx::PropPtr setAttachment(const std::string& slot, const std::string& name, const Value&, bool) override {
    attachments.push_back(slot + "=" + name);
    return nullptr;
  }
  bool handleTouch(const Value&, const Value&) override {
    ++touches;
    return takes;
  }
  // Takes up its real skeleton at the first try: a new main prop.
  bool updatePlaceholder() override {
    // The flag is cleared together with the swap, since the element reads it to tell whether it is
    // still a placeholder.
    _placeholderData = false;
    main = std::make_shared<platform::gfx::Prop>();
    return true;
  }
};

// Stores the first argument of an event, or an empty Value when there is none, so the length of
// ids is also the number of events received.
struct Recorder : EventHandler {
  std::vector<Value> ids;
  void handleEvent(const std::string&, const Args& args) override { ids.push_back(args.empty() ? Value() : args[0]); }
};

class SpineTest : public test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    spinetest::useTestSkeletons();
  }
  // The maker is static and outlives the test. The lambdas installed here capture the fixture, so
  // one left in place would hold a dangling pointer when the next test shows an element.
  void TearDown() override { Spine::setSkeletonMaker({}); }
  void useFakes() {
    // Each new fake is also stored in made, so a test can look at the object the element received.
    // made.back() is the newest one and is valid only after a first show.
    Spine::setSkeletonMaker([this](const platform::gfx::LayerPtr& l, const Value& d, const Value& a, const Value& c) {
      auto s = spine::SkeletonObject::make<FakeSkeleton>(l, d, a, c);
      made.push_back(s);
      return s;
    });
  }
  // hero.json: "idle" lasts 2 s, "wave" 0.5 s.
  std::shared_ptr<Spine> hero(const char* animations = R"({"idle": "idle", "greet": "wave"})") {
    // The animations text is pasted into the JSON as it stands, and the two closing braces end the
    // spine object and the whole description. The check below is an EXPECT because an ASSERT
    // cannot be used in a function that returns a value.
    auto e = std::dynamic_pointer_cast<Spine>(UIFactory().createUI(json(
        (std::string(R"({"typeId": "spine", "id": "hero", "touchable": false, "offset": [0, 0], "spine": {"file": "hero.json", "animations": )") +
         animations + "}}")
            .c_str())));
    EXPECT_TRUE(e);
    return e;
  }
  // The first image prop of a script skeleton.
  static platform::gfx::PropPtr slotPropOf(const std::shared_ptr<Spine>& e) {
    // The cast gives null for a FakeSkeleton or before the first show, so this helper is of use
    // only with the script skeletons.
    auto script = std::dynamic_pointer_cast<spine::ScriptSkeletonObject>(e->_skeleton);
    if (!script || !script->skeleton || script->skeleton->props.empty()) return nullptr;
    return script->skeleton->props.front();
  }
  std::vector<std::shared_ptr<FakeSkeleton>> made;
};

TEST_F(SpineTest, FactoryBuildsTheSameTouchableClassForAnyCase) {
  for (const char* type : {"SPINE", "spine", "Spine"}) {
    auto e = UIFactory().createUI(json((std::string(R"({"typeId": ")") + type + R"(", "touchable": false})").c_str()));
    ASSERT_TRUE(e) << type;
    EXPECT_TRUE(e->isInstanceOf(Spine::staticClass()));
    // The description says touchable is false, yet the element stays touchable: for this type the
    // key does not switch it off.
    EXPECT_TRUE(e->isTouchable());
  }
}

TEST_F(SpineTest, FirstShowMakesTheSkeletonAndAPlayCallsBackWhenItEnds) {
  // The start-up's shape: a window-sized container holding one centred skeleton element.
  auto root = UIFactory().createUI(json(R"({"typeId": "container", "size": [200, 100], "position": ["center", "center"],
      "children": [{"typeId": "spine", "id": "splash", "position": ["center", "center"], "offset": [0, 0],
                    "spine": {"file": "hero.json", "animations": {"idle": "idle", "intro": "wave"}}}]})"));
  auto splash = std::dynamic_pointer_cast<Spine>(root->getElementById("splash"));
  ASSERT_TRUE(splash);
  // Building from JSON only records the description; the skeleton appears during show.
  EXPECT_FALSE(splash->_skeleton);
  root->show(layer);
  ASSERT_TRUE(splash->_skeleton);
  auto main = splash->_skeleton->getMainProp();
  ASSERT_TRUE(main);
  EXPECT_EQ(main->getParent(), splash->_transformation);
  auto slotProp = slotPropOf(splash);
  ASSERT_TRUE(slotProp);
  EXPECT_TRUE(layer->hasProp(slotProp));
  EXPECT_EQ(splash->getCurrentAnimation(), "idle");
  EXPECT_TRUE(splash->findSlot("head"));
  EXPECT_FALSE(splash->findSlot("tail"));
  EXPECT_TRUE(splash->getAttachment("head", "face_red"));
  int finished = 0;
  // The callback hides the whole tree while the finished animation is still being handled in a
  // frame, so hiding has to work from inside that call.
  splash->switchAnimation("intro", false, [&] {
    ++finished;
    root->hide();
  });
  // Eight frames of 0.1 s make 0.8 s, which passes the 0.5 s end of "wave". The count must still
  // be 1, so the extra frames cannot call back again.
  for (int i = 0; i < 8; ++i) frame(0.1);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(root->isShowing());
  EXPECT_FALSE(layer->hasProp(slotProp));
  EXPECT_EQ(layer->propCount(), 0u);
}

TEST_F(SpineTest, DefaultShowPlaysShowOnceThenLoopsIdle) {
  auto both = hero(R"({"idle": "idle", "show": "wave"})");
  both->initDefaultShow();
  both->show(layer);
  // The result is the animation's name in the skeleton file, "wave", and not the key "show" it was
  // mapped from.
  EXPECT_EQ(both->getCurrentAnimation(), "wave");
  // 0.7 s is enough for the 0.5 s show animation to end and for idle to take over.
  for (int i = 0; i < 7; ++i) frame(0.1);
  EXPECT_EQ(both->getCurrentAnimation(), "idle");
  auto idleOnly = hero(R"({"idle": "idle"})");
  idleOnly->initDefaultShow();
  idleOnly->show(layer);
  EXPECT_EQ(idleOnly->getCurrentAnimation(), "idle");
}

TEST_F(SpineTest, DefaultHideKeepsTheSkeletonUntilItsHideAnimationEnds) {
  auto e = hero(R"({"idle": "idle", "hide": "wave"})");
  e->initDefaultHide();
  e->show(layer);
  // Held here because the prop has to be compared with the layer's contents after the element has
  // been hidden.
  auto main = slotPropOf(e);
  e->hide();
  // The element counts as hidden at once, although its skeleton stays on the layer for the rest of
  // the 0.5 s animation.
  EXPECT_FALSE(e->isShowing());
  EXPECT_TRUE(layer->hasProp(main)) << "still playing its hide animation";
  for (int i = 0; i < 8; ++i) frame(0.1);
  EXPECT_FALSE(layer->hasProp(main));
  // Without a hide callback the skeleton leaves the layer at once; the element keeps it.
  auto plain = hero();
  plain->show(layer);
  auto kept = plain->_skeleton;
  auto keptProp = slotPropOf(plain);
  plain->hide();
  EXPECT_FALSE(layer->hasProp(keptProp));
  EXPECT_EQ(plain->_skeleton, kept);
}

TEST_F(SpineTest, StateCallbacksChainInRegistrationOrder) {
  useFakes();
  auto e = hero();
  std::vector<int> order;
  e->addStateCallback(Spine::STATE_TYPE::SHOW, [&](const spine::SkeletonObjectPtr& s) {
    // The maker has already run when SHOW callbacks are called, so made is not empty and its last
    // entry is the object passed in.
    EXPECT_EQ(s, made.back());
    order.push_back(1);
  });
  e->addStateCallback(Spine::STATE_TYPE::SHOW, [&](const spine::SkeletonObjectPtr&) { order.push_back(2); });
  e->show(layer);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(SpineTest, TextsSetBeforeTheShowAndLocalizedTextsThatAreReplaced) {
  useFakes();
  auto e = hero();
  e->setString("title", Value("Hello"));
  e->show(layer);
  // The text is written into the description too, which is how it survives until a skeleton
  // exists.
  EXPECT_EQ(e->getDescription()["spine"]["strings"]["title"], Value("Hello"));
  auto greeting = std::make_shared<LocalizedString>("Hi", "greeting");
  e->setString("title", Value(greeting));
  greeting->update();
  e->setString("title", Value("Plain"));
  // Cleared after the replacement, so an entry found later could come only from the old string's
  // update.
  made.back()->strings.clear();
  greeting->update();
  EXPECT_TRUE(made.back()->strings.empty()) << "the replaced translation no longer reaches the tag";
  auto again = std::make_shared<LocalizedString>("Bye", "farewell");
  e->setString("footer", Value(again));
  // setString has already sent the text once. Clearing that entry leaves exactly one to expect
  // from the update, which shows that a string still in use does reach its tag.
  made.back()->strings.clear();
  again->update();
  EXPECT_EQ(made.back()->strings.size(), 1u);
}

TEST_F(SpineTest, AttachmentsBeforeTheFirstShowAreAppliedOnce) {
  useFakes();
  auto e = hero();
  auto badge = std::make_shared<UIElement>();
  e->setAttachment("hat", "cap", Value(badge));
  e->show(layer);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->attachments, std::vector<std::string>{"hat=cap"});
  // The fake merely records the attachment, so the badge is shown by hand to give hide something
  // to take down.
  badge->show(layer);
  e->hide();
  EXPECT_FALSE(badge->isShowing()) << "an attached element hides with the skeleton element";
  e->show(layer);
  ASSERT_EQ(made.size(), 1u) << "the skeleton object is kept across hides";
  EXPECT_EQ(made[0]->attachments.size(), 1u) << "not applied again";
}

TEST_F(SpineTest, TapsFireTheTouchEventAndLabelFiltersKeepTouchesOut) {
  useFakes();
  auto events = std::make_shared<Recorder>();
  Events::instance().addEventHandler(events, {"touch_element"});
  auto e = hero();
  EXPECT_FALSE(e->handleTouch(touchAt(10, 10))) << "no skeleton yet";
  e->show(layer);
  // The touch ends where it began, which makes it a tap and fires the event with the element's id.
  auto tap = touchAt(10, 10, Touch::TYPE::Up);
  EXPECT_TRUE(e->handleTouch(tap));
  ASSERT_EQ(events->ids.size(), 1u);
  EXPECT_EQ(events->ids[0], Value("hero"));
  // A drag that ends on the element is no tap.
  auto drag = touchAt(10, 10);
  // The touch starts at (10, 10) and is released at (90, 60), too far away to count as a tap.
  drag->update(Touch::TYPE::Up, {90, 60});
  EXPECT_FALSE(e->handleTouch(drag));
  EXPECT_EQ(events->ids.size(), 1u);
  // Other touch types go straight to the skeleton without the event.
  EXPECT_TRUE(e->handleTouch(touchAt(10, 10)));
  EXPECT_EQ(events->ids.size(), 1u);
  TouchInputService::instance().setFilterLabels(Value::list({"other"}));
  // An unchanged count shows that the filter stops the touch before the skeleton is asked.
  const int before = made.back()->touches;
  EXPECT_FALSE(e->handleTouch(touchAt(10, 10, Touch::TYPE::Up)));
  EXPECT_EQ(made.back()->touches, before);
  // This layer field lifts the label filter, so the same tap now reaches the element and adds a
  // second event.
  layer->fields().set("allTouches", true);
  EXPECT_TRUE(e->handleTouch(touchAt(10, 10, Touch::TYPE::Up)));
  EXPECT_EQ(events->ids.size(), 2u);
}

TEST_F(SpineTest, RecordedSkinAndOffsetWithoutASkeleton) {
  useFakes();
  auto e = hero();
  e->setOffset(3, 4);
  // Value lists count from 1, so index 1 is x, here 3.
  EXPECT_EQ(e->getDescription()["offset"][1], Value(3));
  e->setSkin("winter");
  // Answered from the recorded value, since no skeleton has been made yet.
  EXPECT_EQ(e->getSkin(), std::optional<std::string>("winter"));
  e->switchAnimation("greet");  // nothing to play yet
  EXPECT_FALSE(e->getPropBySlot("head"));
  e->show(layer);
  e->setDepth(7);
  // The element has no parent, so its depth of 7 arrives unchanged as the priority of the
  // skeleton's main prop.
  EXPECT_EQ(made.back()->getMainProp()->getPriority(), 7);
}

TEST_F(SpineTest, PlaceholderSkeletonsTakeUpTheirRealSkeleton) {
  Spine::setSkeletonMaker([this](const platform::gfx::LayerPtr& l, const Value& d, const Value& a, const Value& c) {
    auto s = spine::SkeletonObject::make<FakeSkeleton>(l, d, a, c);
    // The flag is set before the element receives the skeleton, because show is where the element
    // enters itself among the placeholders.
    s->_placeholderData = true;
    made.push_back(s);
    return s;
  });
  auto e = hero();
  e->show(layer);
  ASSERT_EQ(UIElement::PLACEHOLDERS().size(), 1u);
  EXPECT_TRUE(e->isPlaceholder());
  // Keeping the old prop alive also keeps its address from being reused by the new one, which
  // would spoil the comparison of pointers below.
  auto before = made[0]->main;
  UIElement::UpdatePlaceholders();
  EXPECT_TRUE(UIElement::PLACEHOLDERS().empty());
  EXPECT_FALSE(e->isPlaceholder());
  const auto props = e->getProps();
  // The old prop must be gone from the element's list and the new one present once. Leaving either
  // step out would draw a stale prop or lose the real one.
  EXPECT_EQ(std::count(props.begin(), props.end(), before), 0);
  EXPECT_EQ(std::count(props.begin(), props.end(), made[0]->main), 1);
  EXPECT_EQ(made[0]->main->getParent(), e->_transformation);
}

}  // namespace
}  // namespace kelmora::ui
