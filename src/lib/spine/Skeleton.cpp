/*
 * Turns the local pose of bones and slots into world transforms, pushes them onto scene-graph
 * props, and routes touches on those props to their actions. An update computes the bones first,
 * then walks the draw order, looks up or makes the image of each shown attachment, and places and
 * colours it relative to its bone's proxy. The images map, keyed by attachment address, ties the
 * two halves together: slots use it to hide what they stop showing, and updates use it to find
 * what to show. Touches read the props list and the remembered layer, so without a layer nothing
 * is hit.
 */
#include "lib/spine/Skeleton.h"

#include <cmath>
#include <numbers>

#include "lib/spine/AttachmentLoader.h"
#include "platform/core/CoreLog.h"
#include "platform/gfx/TextBox.h"

namespace spine {

// The parent's matrix maps the local offset into world space. A parent at (10, 0) turned 90
// degrees at scale 1 has rows (0 -1) and (1 0), so a child at (5, 0) lands at (10, 5). Flips
// already sit in the parent's matrix, which is why only a root mirrors its own position.
void Bone::updateWorldTransform(bool flipX, bool flipY) {
  if (parent) {
    worldX = x * parent->m00 + y * parent->m01 + parent->worldX;
    worldY = x * parent->m10 + y * parent->m11 + parent->worldY;
    if (data.inheritScale) {
      worldScaleX = parent->worldScaleX * scaleX;
      worldScaleY = parent->worldScaleY * scaleY;
    } else {
      worldScaleX = scaleX;
      worldScaleY = scaleY;
    }
    // Angles add up without wrapping (350 + 20 gives 370) and never include the flips, which go
    // into the matrix alone.
    worldRotation = data.inheritRotation ? parent->worldRotation + rotation : rotation;
  } else {
    worldX = flipX ? -x : x;
    worldY = flipY ? -y : y;
    worldScaleX = scaleX;
    worldScaleY = scaleY;
    worldRotation = rotation;
  }
  double radians = worldRotation * std::numbers::pi / 180.0;
  // Most bones stand unturned: cos and sin of a zero (of either sign) are known exactly.
  double c = 1, s = radians;
  if (radians != 0) {
    c = std::cos(radians);
    s = std::sin(radians);
  }
  m00 = c * worldScaleX;
  m10 = s * worldScaleX;
  m01 = -s * worldScaleY;
  m11 = c * worldScaleY;
  // Negating the row that yields world x mirrors this bone's axes and, through the matrix, the
  // positions of its children.
  if (flipX) {
    m00 = -m00;
    m01 = -m01;
  }
  if (flipY) {
    m10 = -m10;
    m11 = -m11;
  }
}

// Copies local values only; the world fields stay stale until the next updateBones.
void Bone::setToBindPose() {
  x = data.x;
  y = data.y;
  rotation = data.rotation;
  scaleX = data.scaleX;
  scaleY = data.scaleY;
}

// Looks up the setup attachment through the skeleton during construction, so the skeleton's data,
// skin and clock must already be initialised.
Slot::Slot(const SlotData& data_, Skeleton& skeleton_, Bone& bone_, int index_)
    : data(data_), index(index_), skeleton(skeleton_), bone(bone_) {
  setToBindPose();
}

// The old attachment's colour is undone before the new one's is applied; the reverse order would
// wipe the new colour. Setting the same attachment again hides nothing, but still restarts its
// time and marks the slot dirty.
void Slot::setAttachment(AttachmentPtr next) {
  if (attachment && attachment != next) skeleton.attachmentReplaced(*attachment);
  if (attachment && attachment->color) setColor(255, 255, 255, 255);
  if (next && next->color) {
    Rgba c = parseColor(*next->color);
    setColor(c.r, c.g, c.b, c.a);
  }
  attachment = std::move(next);
  attachmentTime = skeleton.time;
  dirty_ = true;
}

void Slot::setToBindPose() {
  setColor(data.r, data.g, data.b, data.a);
  AttachmentPtr setup;
  // The lookup goes through the current skin, so the same setup name can show a different
  // attachment after setSkin.
  if (data.attachmentName) setup = skeleton.getAttachment(index, *data.attachmentName);
  setAttachment(std::move(setup));
}

// Stores a start instant, not an age: at clock 10 a time of 3 stores 7, and at clock 12 the getter
// returns 5.
void Slot::setAttachmentTime(double t) { attachmentTime = skeleton.time - t; }
double Slot::getAttachmentTime() const { return skeleton.time - attachmentTime; }

std::shared_ptr<Skeleton> Skeleton::create(SkeletonDataPtr data, Error* err) {
  if (!data) {
    fail(err, "skeletonData cannot be nil");
    return nullptr;
  }
  return std::make_shared<Skeleton>(std::move(data));
}

// A bone's parent is searched among the bones made so far, so the data must list parents before
// children; a parent not yet made comes back null and the bone would act as a root. A slot's bone
// is dereferenced directly and must be one of the data's bones.
Skeleton::Skeleton(SkeletonDataPtr data_) : data(std::move(data_)), prop(std::make_shared<kelmora::platform::gfx::Prop>()) {
  bones.reserve(data->bones.size());
  for (const auto& bd : data->bones) {
    bones.push_back(std::make_unique<Bone>(*bd, boneOf(bd->parent)));
  }
  // Slots take their setup colour and attachment at once, so they need the slot list as it grows.
  slots.reserve(data->slots.size());
  drawOrder.reserve(data->slots.size());
  for (const auto& sd : data->slots) {
    // The index is the list size before the push, so it equals the slot's position, starting at 0.
    slots.push_back(std::make_unique<Slot>(*sd, *this, *boneOf(sd->boneData), static_cast<int>(slots.size())));
    drawOrder.push_back(slots.back().get());
  }
}

Skeleton::~Skeleton() {
  // A shadowed text box and its shadow hold each other; the skeleton owns both.
  for (auto& [tag, box] : textboxes) {
    if (auto text = std::dynamic_pointer_cast<kelmora::platform::gfx::TextBox>(box)) text->releaseShadow();
  }
}

// Matches by address, not by name, so the data objects must outlive and stay put under the bones.
// A null argument matches nothing and gives null.
Bone* Skeleton::boneOf(const BoneData* boneData) const {
  for (const auto& b : bones) {
    if (&b->data == boneData) return b.get();
  }
  return nullptr;
}

// List order is enough here because the constructor links a bone only to one earlier in the list.
void Skeleton::updateBones() {
  for (auto& b : bones) b->updateWorldTransform(flipX, flipY);
}

void Skeleton::setToBindPose() {
  setBonesToBindPose();
  setSlotsToBindPose();
}

void Skeleton::setBonesToBindPose() {
  for (auto& b : bones) b->setToBindPose();
}

// Resets colours and attachments; drawOrder is left as it is.
void Skeleton::setSlotsToBindPose() {
  for (auto& s : slots) s->setToBindPose();
}

Slot* Skeleton::findSlot(std::string_view slotName) const {
  for (const auto& s : slots) {
    if (s->name() == slotName) return s.get();
  }
  return nullptr;
}

Bone* Skeleton::findBone(std::string_view boneName) const {
  for (const auto& b : bones) {
    if (b->data.name == boneName) return b.get();
  }
  return nullptr;
}

// Entries are applied in order, so when two share a slot the later one stays shown. An unknown
// name fails before any slot or the current skin is touched.
bool Skeleton::setSkin(std::optional<std::string_view> skinName, bool, Error* err) {
  if (!skinName) {
    skin = nullptr;
    return true;
  }
  SkinPtr next = *skinName == "default" ? data->defaultSkin : data->findSkin(*skinName);
  if (!next) return fail(err, "Skin not found: " + std::string(*skinName));
  for (const auto& e : next->entries()) {
    if (e.slotIndex < 0 || static_cast<std::size_t>(e.slotIndex) >= slots.size()) continue;
    slots[static_cast<std::size_t>(e.slotIndex)]->setAttachment(e.attachment);
  }
  skin = std::move(next);
  return true;
}

// An error means the slot is unknown. A known slot whose skin lacks the attachment gives null
// without an error, and setAttachment relies on that difference.
AttachmentPtr Skeleton::getAttachment(std::string_view slotName, std::string_view attachmentName, Error* err) const {
  int index = data->findSlotIndex(slotName);
  if (index < 0) {
    fail(err, "Slot not found: " + std::string(slotName));
    return nullptr;
  }
  return getAttachment(index, attachmentName);
}

AttachmentPtr Skeleton::getAttachment(int slotIndex, std::string_view attachmentName) const {
  if (skin) return skin->getAttachment(slotIndex, attachmentName);
  if (data->defaultSkin) return data->defaultSkin->getAttachment(slotIndex, attachmentName);
  return nullptr;
}

bool Skeleton::setAttachment(std::string_view slotName, std::string_view attachmentName, Error* err) {
  Error local;
  AttachmentPtr found = getAttachment(slotName, attachmentName, &local);
  if (local.failed()) return fail(err, local.message);
  // The slots are built one for one from the data, so a name that passed the lookup above is
  // expected here too and the result is used without a null test. A null attachment clears the
  // slot.
  findSlot(slotName)->setAttachment(std::move(found));
  return true;
}

void Skeleton::attachmentReplaced(const RegionAttachment& attachment) {
  // Uses find rather than operator[], which would insert a null entry; imageFor reads such an
  // entry as an image that could not be made and would never make it.
  auto it = images.find(&attachment);
  if (it != images.end() && it->second) it->second->setVisible(false);
}

// ---- drawing

namespace {
// The image fields every pose reads, as keys made once: every visible figure places every slot
// each frame.
const kelmora::Value kColorOverride("colorOverride"), kBone("bone"), kLinkedProp("linkedProp"), kIsTextbox("isTextbox"),
    kSclOverride("sclOverride"), kTbProxy("tbProxy"), kShadowProp("shadowProp"), kMaskShader("maskShader");

bool flag(const kelmora::platform::gfx::PropPtr& p, const kelmora::Value& key) { return p->fields()[key].truthy(); }
kelmora::platform::gfx::PropPtr propField(const kelmora::platform::gfx::PropPtr& p, const kelmora::Value& key) {
  return p->fields()[key].as<kelmora::platform::gfx::Prop>();
}
}  // namespace

// Rereads the fields only when the table object or its version differs from the kept copy. The
// returned reference survives later insertions, since unordered_map does not move its elements.
const Skeleton::ImageFields& Skeleton::fieldsOf(const kelmora::platform::gfx::PropPtr& image) {
  ImageFields& kept = imageFields_[image.get()];
  const kelmora::Value& table = image->fields();
  const kelmora::Table* now = table.tablePtr();
  if (kept.table.tablePtr() == now && kept.version == now->version()) return kept;
  kept.table = table;
  kept.version = now->version();
  kept.colorOverride = table[kColorOverride].truthy();
  kept.isTextbox = table[kIsTextbox].truthy();
  kept.sclOverride = table[kSclOverride].truthy();
  kept.bone = table[kBone].as<kelmora::platform::gfx::Prop>();
  kept.linked = table[kLinkedProp].as<kelmora::platform::gfx::Prop>();
  kept.tbProxy = table[kTbProxy].as<kelmora::platform::gfx::Prop>();
  kept.shadow = table[kShadowProp].as<kelmora::platform::gfx::Prop>();
  return kept;
}

kelmora::platform::gfx::PropPtr Skeleton::boneProxyOf(const kelmora::platform::gfx::PropPtr& image) {
  return image ? propField(image, kBone) : nullptr;
}

kelmora::platform::gfx::PropPtr Skeleton::imageFor(Slot& slot) {
  const RegionAttachment* key = slot.attachment.get();
  auto it = images.find(key);
  // A stored null is returned as well, so an attachment whose image failed is neither retried nor
  // logged again on later updates.
  if (it != images.end()) return it->second;
  AttachmentLoader& factory = loader ? *loader : *data->attachmentLoader;
  AttachmentImage made = factory.createImage(slot.attachment, slot, *this);
  if (!made.prop) {
    // The loader sets failed to keep this general message out of the log.
    if (!made.failed) {
      kelmora::coreLog(kelmora::LogLevel::Error, "lib.spine", "Error creating image: " + slot.attachment->name);
    }
    images[key] = nullptr;
    return nullptr;
  }
  // Builds the chain root, bone proxy, image, with a text proxy between the last two for text
  // boxes. The proxies are recorded in the image's fields, where place finds them.
  auto boneProxy = std::make_shared<kelmora::platform::gfx::Prop>();
  boneProxy->setParent(prop);
  if (flag(made.prop, kIsTextbox)) {
    auto textProxy = std::make_shared<kelmora::platform::gfx::Prop>();
    textProxy->setParent(boneProxy);
    made.prop->setParent(textProxy);
    made.prop->fields().set("tbProxy", kelmora::Value(textProxy));
  } else {
    made.prop->setParent(boneProxy);
  }
  made.prop->fields().set("bone", kelmora::Value(boneProxy));
  images[key] = made.prop;
  return made.prop;
}

void Skeleton::updateWorldTransform(std::optional<double> dt) {
  updateBones();
  for (std::size_t i = 0; i < drawOrder.size(); ++i) {
    Slot& slot = *drawOrder[i];
    if (!slot.attachment) continue;
    // Must come before fieldsOf, because making an image writes the proxy fields that the snapshot
    // has to contain.
    kelmora::platform::gfx::PropPtr image = imageFor(slot);
    if (!image) continue;
    // Ordering and showing write no fields: what place reads holds for both.
    const ImageFields& fields = fieldsOf(image);
    if (priority) {
      // Slots without an image still use up their position. With base 100 and step 2 the third
      // position gets 106 and its shadow 105, just above the second position's 104.
      double p = priorityStep * static_cast<double>(i + 1) + *priority;
      image->setPriority(p);
      if (const auto& shadow = fields.shadow) shadow->setPriority(p - priorityStep / 2);
    }
    image->setVisible(true);
    place(slot, image, fields, dt);
  }
  if (debugBones) drawBones();
}

// Moves the bone proxy to the bone, sets the attachment's own offset on the image or text proxy,
// then applies colour and shader. The early returns leave the remaining steps untouched for that
// pass.
void Skeleton::place(Slot& slot, const kelmora::platform::gfx::PropPtr& image, const ImageFields& fields,
                     std::optional<double> dt) {
  const bool colorOverride = fields.colorOverride;
  const bool transparent = slot.a == 0 && !colorOverride;
  if (transparent) {
    image->setVisible(false);
    // The hidden prop keeps its last placement and colour until the slot's alpha leaves 0.
    if (!placeHiddenSlots) return;
  } else {
    image->setVisible(true);
  }
  // Only switches additive on; for other slots the prop's blend mode is left alone.
  if (slot.data.additive) image->setBlendMode(kelmora::platform::gfx::BlendMode::Add);

  const Bone& bone = slot.bone;
  const RegionAttachment& att = *slot.attachment;
  if (const kelmora::platform::gfx::PropPtr& proxy = fields.bone) {
    double fx = flipX ? -1 : 1;
    double fy = flipY ? 1 : -1;
    double sx = bone.worldScaleX * fx, sy = -bone.worldScaleY * fy;
    // Rotation is set at once even with dt; only location and scale are eased. With flipY on, a
    // root bone at y 5 has worldY -5, so the proxy goes to y 5. At scale 1 sy is -1, which turns
    // the image's -att.y below back into +att.y.
    proxy->setRot(bone.worldRotation);
    if (dt) {
      proxy->seekLoc(bone.worldX, -bone.worldY, *dt, kelmora::platform::gfx::Ease::Linear);
      proxy->seekScl(sx, sy, *dt, kelmora::platform::gfx::Ease::Linear);
    } else {
      proxy->setLoc(bone.worldX, -bone.worldY);
      proxy->setScl(sx, sy);
    }
  }

  if (const kelmora::platform::gfx::PropPtr& linked = fields.linked) {
    if (auto mask = linked->fields()[kMaskShader].as<SlotMask>()) {
      mask->setMaskSize(float(att.width), float(att.height), float(bone.worldScaleX), float(bone.worldScaleY));
    }
  }

  const bool isTextbox = fields.isTextbox;
  const bool sclOverride = fields.sclOverride;
  if (!isTextbox) {
    // A dt of 0 takes the direct path here, although the proxy and colour still go through their
    // seek calls.
    if (!dt || *dt <= 0) {
      image->setLoc(att.x, -att.y);
      image->setRot(-att.rotation);
      if (!sclOverride) image->setScl(att.scaleX, att.scaleY);
    } else {
      // Eased targets are rounded down to whole units: an att.y of 3.5 gives floor(-3.5) = -4,
      // whereas the direct path keeps -3.5.
      image->seekLoc(std::floor(att.x), std::floor(-att.y), *dt, kelmora::platform::gfx::Ease::Linear);
      image->seekRot(-att.rotation, *dt, kelmora::platform::gfx::Ease::Linear);
      if (!sclOverride) image->seekScl(att.scaleX, att.scaleY, *dt, kelmora::platform::gfx::Ease::Linear);
    }
  } else if (const kelmora::platform::gfx::PropPtr& textProxy = fields.tbProxy) {
    // Text proxies ignore dt and jump straight to whole units.
    textProxy->setLoc(std::floor(att.x), std::floor(-att.y));
    textProxy->setRot(-att.rotation);
    if (!sclOverride) textProxy->setScl(att.scaleX, att.scaleY);
  }

  // Overwrites the slot's own red, green and blue, so they remain after the override is cleared
  // until something sets the colour again. Alpha is not affected.
  if (slot.colorChromaOverride) {
    const auto& c = *slot.colorChromaOverride;
    slot.r = c[0];
    slot.g = c[1];
    slot.b = c[2];
  }
  // Leaving here skips the shader as well, so a dirty slot stays dirty.
  if (colorOverride) return;
  // The scene graph premultiplies colours itself, so every prop takes the straight colour.
  double r = slot.r / 255, g = slot.g / 255, b = slot.b / 255, a = slot.a / 255;
  if (isTextbox) {
    image->setColor(r, g, b, a);
    return;
  }
  // The shader is handed over once per attachment change. Without a shader the flag stays set, so
  // one given later is still picked up.
  if (slot.getShader() && slot.isDirty()) {
    image->setShader(slot.getShader());
    slot.cleanDirty();
  }
  if (dt) {
    image->seekColor(r, g, b, a, *dt, kelmora::platform::gfx::Ease::Linear);
  } else {
    image->setColor(r, g, b, a);
  }
}

// The overlay props are not children of the root, so its location is added by hand.
void Skeleton::drawBones() {
  kelmora::platform::gfx::Vec2 root = prop->getLoc();
  for (auto& b : bones) {
    Bone& bone = *b;
    // Line and circle are made together, so testing the line covers both.
    if (!bone.line) {
      bone.line = Graphics::create(bone.data.length, 1, debugLayer);
      bone.line->setPenColor(1, 0, 0).drawLine({0, 0, bone.data.length, 1});
      bone.circle = Graphics::create(6, 6, debugLayer);
      bone.circle->setPenColor(0, 1, 0).fillCircle();
    }
    double x = bone.worldX + root.x;
    double y = -bone.worldY + root.y;
    double r = bone.worldRotation;
    double sx = 1, sy = 1;
    // Each flip reverses the turning direction, so two flips cancel: 30 becomes -30, then 30
    // again.
    if (flipX) {
      sx = -1;
      r = -r;
    }
    if (flipY) {
      sy = -1;
      r = -r;
    }
    bone.line->prop->setScl(sx, sy);
    bone.line->prop->setLoc(x, y);
    bone.line->prop->setRot(-r);
    // The circle surface is 6 by 6, so stepping back 3 centres it on the joint.
    bone.circle->prop->setLoc(x - 3, y - 3);
  }
}

// This is a full update: bones are recomputed and images not made yet are made.
void Skeleton::setPriority(double base) {
  priority = base;
  updateWorldTransform(0.0);
}

// Replaces the remembered layer without taking the props out of the previous one; removeFromLayer
// has to run first when changing layers.
void Skeleton::addToLayer(const kelmora::platform::gfx::LayerPtr& target) {
  layer = target;
  if (!layer) return;
  for (const auto& p : props) {
    if (!p) continue;
    layer->insertProp(p);
    if (auto shadow = propField(p, kShadowProp)) layer->insertProp(shadow);
  }
  layer->insertProp(prop);
}

void Skeleton::removeFromLayer() {
  if (!layer) return;
  for (const auto& [att, p] : images) {
    if (!p) continue;
    layer->removeProp(p);
    if (auto shadow = propField(p, kShadowProp)) layer->removeProp(shadow);
  }
  layer->removeProp(prop);
}

// ---- touches

namespace {
// A prop without a slot name is refused by no filter.
bool refused(const kelmora::platform::gfx::PropPtr& p) {
  kelmora::Value label = p->fields()["slotName"];
  return !label.isNil() && !hooks().canTouchLabel(label);
}
}  // namespace

// The result follows the order of props, not the order in which the layer reports them.
const std::vector<kelmora::platform::gfx::PropPtr>& Skeleton::propsAtPoint(const kelmora::platform::gfx::Vec2& point) {
  hits_.clear();
  if (!layer) return hits_;
  kelmora::platform::gfx::Vec2 world = layer->wndToWorld(point.x, point.y);
  std::vector<kelmora::platform::gfx::PropPtr> under = layer->propListForPoint(world.x, world.y);
  for (const auto& p : props) {
    if (p && std::find(under.begin(), under.end(), p) != under.end()) hits_.push_back(p);
  }
  return hits_;
}

bool Skeleton::handleTouch(TouchInput& touch, const kelmora::Value& cameFrom) {
  const auto& hits = propsAtPoint(touch.getScreenPosition());
  kelmora::platform::gfx::PropPtr taker;
  for (const auto& p : hits) {
    if (p->fields()["actions"].truthy()) {
      // Takes its own reference, so the prop stays valid even if an action triggers another lookup
      // that rewrites hits.
      taker = p;
      break;
    }
  }
  if (taker) {
    bool allTouches = layer && layer->fields()["allTouches"].truthy();
    // A refused touch returns true: it counts as handled and goes no further. The layer's
    // allTouches field bypasses the filter.
    if (!allTouches && refused(taker)) return true;
    // Recorded before the action runs and regardless of its result, so a later release on this
    // prop counts as its own.
    if (!touch.getInitialTouchUI() && touch.getType() == TouchInput::TYPE::Down) touch.setInitialTouchUI(taker);
    return handlePropTouch(taker, touch, cameFrom);
  }
  if (!hits.empty()) {
    if (prop->fields()["actions"].truthy()) {
      if (refused(prop)) return true;
      return handlePropTouch(prop, touch, cameFrom);
    }
    return !propagateTouch;
  }
  return false;
}

bool Skeleton::handlePropTouch(const kelmora::platform::gfx::PropPtr& p, TouchInput& touch, const kelmora::Value& cameFrom) {
  kelmora::Value actions = p->fields()["actions"];
  if (!actions.truthy()) return false;
  auto run = [&](const kelmora::Value& action) { return action.call({touch.value(), cameFrom}).truthy(); };
  // Compares object identity; with no initial prop this is false.
  const bool initial = touch.getInitialTouchUI() == std::static_pointer_cast<kelmora::Object>(p);
  switch (touch.getType()) {
    case TouchInput::TYPE::Move: {
      kelmora::Value move = actions[TouchInput::TYPE::Move];
      // Without a move function, the prop that took the down still claims the drag.
      return move.isFunction() ? run(move) : initial;
    }
    case TouchInput::TYPE::Down: {
      kelmora::Value down = actions[TouchInput::TYPE::Down];
      return down.isFunction() && run(down);
    }
    case TouchInput::TYPE::Up: {
      kelmora::Value up = actions[TouchInput::TYPE::Up];
      // Runs for the prop that went down, or for any prop when none took the down and UI touches
      // are allowed. If another prop took it, the release is claimed below without running the
      // action; if this one did but UI touches are now off, the result is false.
      if (up.isFunction() && (initial || (!touch.getInitialTouchUI() && touch.canTouchUI()))) {
        if (!touch.canTouchUI()) return false;
        bool claimed = run(up);
        if (claimed) {
          hooks().touchedSlot(p->fields()["slotName"]);
          touch.setCanSelect(false);
        }
        return claimed;
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace spine
