#include "kelmora/render/spine/NativeSkeleton.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <typeinfo>

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/render/system/DeckService.h"
#include "lib/spine/SkeletonJson.h"
#include "platform/core/Engine.h"
#include "platform/os/Files.h"

namespace kelmora::spine {

namespace {
LoggerHandle nlog("kelmora.spine.NativeSkeleton");
}

bool NativeAttachment::containsWorldPoint(double x, double y) const {
  platform::gfx::Rect r = hitRect ? *hitRect : platform::gfx::Rect{-width / 2, -height / 2, width / 2, height / 2};
  auto p = worldToModel(x, y);
  return r.contains(p.x, p.y);
}

namespace {
// The deck drawn for an attachment by the default image source, shared by every image of that
// attachment while the deck is in use: the skeletons of one data draw the same quads, and no one
// changes an attachment image's deck (an override takes it off the prop instead). Held weakly, so
// a texture goes when its last image does. Valid while the deck service's names lead where they
// led (its image mark) and the attachment still names the same image at the same size.
struct SharedDeck {
  std::weak_ptr<::spine::RegionAttachment> attachment;
  std::weak_ptr<platform::gfx::QuadDeck> deck;
  std::uint64_t mark = 0;
  std::string name;
  double width = 0, height = 0;
};
constexpr std::size_t kMaxSharedDecks = 1024;
std::unordered_map<const ::spine::RegionAttachment*, SharedDeck>& sharedDecks() {
  static auto* decks = new std::unordered_map<const ::spine::RegionAttachment*, SharedDeck>();
  return *decks;
}

bool isDefaultSource(const SkeletonPropSource& source) { return typeid(source) == typeid(SkeletonPropSource); }

std::shared_ptr<platform::gfx::QuadDeck> deckOf(const SkeletonPropSourcePtr& source, const ::spine::AttachmentPtr& att) {
  auto made = [&] {
    std::shared_ptr<platform::gfx::QuadDeck> deck = source ? source->deckForImage(att->imageFile()) : nullptr;
    if (!deck) deck = std::make_shared<platform::gfx::QuadDeck>();
    deck->setRect(-att->width / 2, att->height / 2, att->width / 2, -att->height / 2);
    return deck;
  };
  if (!source || !isDefaultSource(*source)) return made();
  const std::uint64_t mark = DeckService::instance().imageMark();
  auto& decks = sharedDecks();
  auto it = decks.find(att.get());
  if (it != decks.end()) {
    const SharedDeck& kept = it->second;
    if (kept.mark == mark && kept.attachment.lock() == att && kept.name == att->name && kept.width == att->width &&
        kept.height == att->height) {
      if (auto deck = kept.deck.lock()) {
        // What the image source does to the texture on every deck it makes.
        if (const auto texture = deck->texture()) texture->setWrap(false);
        return deck;
      }
    }
  }
  auto deck = made();
  if (it == decks.end() && decks.size() >= kMaxSharedDecks) {
    std::erase_if(decks, [](const auto& e) { return e.second.deck.expired() || e.second.attachment.expired(); });
    if (decks.size() >= kMaxSharedDecks) decks.clear();
  }
  decks[att.get()] = SharedDeck{att, deck, mark, att->name, att->width, att->height};
  return deck;
}
}  // namespace

// Draws attachments for the runtime: the slot processor first, else a quad of the image.
class NativeSkeleton::Loader : public ::spine::AttachmentLoader {
 public:
  explicit Loader(SkeletonPropSourcePtr s) : source(std::move(s)) {}
  SkeletonPropSourcePtr source;
  std::weak_ptr<NativeSkeleton> owner;

  ::spine::AttachmentImage createImage(const ::spine::AttachmentPtr& att, ::spine::Slot& slot,
                                       ::spine::Skeleton& skeleton) override {
    auto o = owner.lock();
    std::shared_ptr<platform::gfx::QuadDeck> deck = deckOf(source, att);
    platform::gfx::PropPtr p = std::make_shared<platform::gfx::Prop>();
    p->setDeck(deck);
    p->fields().set("slotName", slot.name());
    if (o && o->shader_) p->setShader(o->shader_);
    if (o && o->scissor_) p->setScissorRect(o->scissor_);
    skeleton.props.push_back(p);
    skeleton.propsBySlot[slot.name()] = p;
    if (skeleton.layer) skeleton.layer->insertProp(p);
    // The slot processor is asked once the drawing and the attachment object can be found.
    if (o && o->processor_) {
      // Room for every slot at once: a first pose builds most of them.
      if (o->built_.capacity() == 0) o->built_.reserve(skeleton.slots.size());
      o->built_.push_back(BuiltSlot{slot.name(), att});
    }
    return ::spine::AttachmentImage{p};
  }
};

namespace {
// What the slot processor is told of an attachment.
Value slotRecord(const ::spine::RegionAttachment& att) {
  ::spine::Rgba c = att.color ? ::spine::parseColor(*att.color) : ::spine::Rgba{};
  return Value::record({{"path", att.name},
                        {"width", att.width},
                        {"height", att.height},
                        {"scaleX", att.scaleX},
                        {"scaleY", att.scaleY},
                        {"r", c.r / 255},
                        {"g", c.g / 255},
                        {"b", c.b / 255},
                        {"a", c.a / 255}});
}
}  // namespace

NativeSkeleton::NativeSkeleton() = default;

NativeSkeleton::~NativeSkeleton() {
  if (task_) task_->stop();
}

namespace {
// The stamps of the skeleton files found in the current frame: a load makes many skeletons of a
// few files, and each would stamp its file on disk again. As for the kinds' waiting layers, a
// file replaced on disk is seen from the next frame on. Where a name leads is the source's to
// say (the default source remembers it within the frame as well).
struct FoundFile {
  std::string path;
  platform::files::FileStamp stamp;
  // The data cache's keys of this file, per scale and image source: spelt once a frame.
  struct Keyed {
    double scale;
    const SkeletonPropSource* source;
    std::string key;
  };
  std::vector<Keyed> keys;
};
struct FoundFilesOfFrame {
  std::uint64_t frame = 0;
  std::vector<FoundFile> entries;
};
constexpr std::size_t kMaxFoundFiles = 16;
FoundFilesOfFrame& foundFiles() {
  static auto* found = new FoundFilesOfFrame();
  return *found;
}
}  // namespace

::spine::SkeletonDataPtr NativeSkeleton::loadData(const std::string& file, const std::string& /*atlas*/, double scale,
                                                  SkeletonPropSourcePtr source) {
  if (!source) source = DeckService::instance().skeletons().source();
  if (!source) source = std::make_shared<SkeletonPropSource>();
  const std::string path = source->pathForBundleFile(file);
  auto& found = foundFiles();
  const std::uint64_t frame = Engine::get().frame();
  if (found.frame != frame) {
    found.entries.clear();
    found.frame = frame;
  }
  for (auto& e : found.entries) {
    if (e.path != path) continue;
    for (const auto& k : e.keys) {
      // The same bits: a key spells the scale exactly.
      if (std::memcmp(&k.scale, &scale, sizeof scale) == 0 && k.source == source.get()) {
        const platform::files::FileStamp stamp = e.stamp;
        return loadKeyed(k.key, path, stamp, scale, source);
      }
    }
    std::string key = dataKey(path, scale, source);
    if (e.keys.size() < kMaxFoundFiles) e.keys.push_back(FoundFile::Keyed{scale, source.get(), key});
    const platform::files::FileStamp stamp = e.stamp;
    return loadKeyed(key, path, stamp, scale, source);
  }
  auto stamp = platform::files::fileStamp(path);
  if (!stamp) {
    nlog->error("Skeleton file not found at " + path);
    return nullptr;
  }
  // Only a file that is there: one that turns up is looked for again.
  if (found.entries.size() >= kMaxFoundFiles) return loadStamped(path, *stamp, scale, source);
  std::string key = dataKey(path, scale, source);
  found.entries.push_back(FoundFile{path, *stamp, {FoundFile::Keyed{scale, source.get(), key}}});
  return loadKeyed(key, path, *stamp, scale, source);
}

::spine::SkeletonDataPtr NativeSkeleton::loadDataAt(const std::string& path, const std::string& /*atlasPath*/,
                                                    double scale, SkeletonPropSourcePtr source) {
  if (!source) source = DeckService::instance().skeletons().source();
  if (!source) source = std::make_shared<SkeletonPropSource>();
  auto stamp = platform::files::fileStamp(path);
  if (!stamp) {
    nlog->error("Skeleton file not found at " + path);
    return nullptr;
  }
  return loadStamped(path, *stamp, scale, source);
}

std::string NativeSkeleton::dataKey(const std::string& path, double scale, const SkeletonPropSourcePtr& source) {
  // The scale in hexadecimal: exact, so two scales never share a key.
  char scaleText[40];
  const auto written = std::to_chars(scaleText, scaleText + sizeof scaleText, scale, std::chars_format::hex);
  std::string key;
  key.reserve(path.size() + 64);
  key.append(path).append(1, '\n').append(scaleText, written.ptr).append(1, '\n');
  key.append(std::to_string(reinterpret_cast<std::uintptr_t>(source.get())));
  return key;
}

::spine::SkeletonDataPtr NativeSkeleton::loadStamped(const std::string& path, const platform::files::FileStamp& stamp,
                                                     double scale, const SkeletonPropSourcePtr& source) {
  return loadKeyed(dataKey(path, scale, source), path, stamp, scale, source);
}

::spine::SkeletonDataPtr NativeSkeleton::loadKeyed(const std::string& key, const std::string& path,
                                                   const platform::files::FileStamp& stamp, double scale,
                                                   const SkeletonPropSourcePtr& source) {
  // The data is the same for every skeleton of the file, scale and image source: each skeleton
  // draws through a factory of its own (init), so one parse serves them all.
  auto& cache = DeckService::instance().skeletonData();
  if (auto data = cache.find(key, stamp)) return data;
  // Held apart: the key may live in the frame's list of found files, which a read may grow.
  const std::string kept = key;
  ::spine::SkeletonJson reader(std::make_shared<Loader>(source));
  reader.scale = scale;
  ::spine::Error err;
  auto data = reader.readSkeletonDataFile(path, "", &err);
  if (!data) {
    nlog->error("Skeleton file could not be read: " + path + ": " + err.message);
    return nullptr;
  }
  cache.put(kept, stamp, data);
  return data;
}

void NativeSkeleton::init(const ::spine::SkeletonDataPtr& data) {
  if (!data) return;
  skeleton_ = ::spine::Skeleton::create(data);
  links_ = Links{};
  // The data may be shared with other skeletons: this one's images come from its own factory.
  if (auto l = std::dynamic_pointer_cast<Loader>(data->attachmentLoader)) {
    auto own = std::make_shared<Loader>(l->source);
    own->owner = std::static_pointer_cast<NativeSkeleton>(shared_from_this());
    skeleton_->loader = std::move(own);
  }
  // Invisible slots serve as touch areas: their attachments keep following their bones.
  skeleton_->placeHiddenSlots = true;
  skeleton_->flipY = true;
  // The slots took their setup colours and attachments when made.
  skeleton_->setBonesToBindPose();
}

void NativeSkeleton::setFlip(bool flipX, bool flipY) {
  if (!skeleton_) return;
  skeleton_->flipX = flipX;
  skeleton_->flipY = !flipY;
}

void NativeSkeleton::setToSetupPose() {
  if (skeleton_) skeleton_->setToBindPose();
}

void NativeSkeleton::initAnimationState() { tracks_.clear(); }

void NativeSkeleton::startAnimation() {
  if (animating_) return;
  animating_ = true;
  std::weak_ptr<NativeSkeleton> weak = std::static_pointer_cast<NativeSkeleton>(shared_from_this());
  task_ = Engine::startTask(
      [weak] {
        while (true) {
          {
            auto self = weak.lock();
            if (!self || !self->animating_) return;
            self->advance(Engine::get().frameDelta());
          }
          Scheduler::yield();
        }
      },
      "NativeSkeleton");
}

void NativeSkeleton::stopAnimation() {
  animating_ = false;
  if (task_) {
    task_->stop();
    task_ = nullptr;
  }
}

void NativeSkeleton::advance(double dt) {
  if (!skeleton_) return;
  std::vector<std::pair<int, int>> done;
  for (auto& [n, t] : tracks_) {
    if (!t.animation) continue;
    t.mixTime += dt;
    if (t.previous) {
      t.previousTime += dt;
      if (t.mixTime >= t.mixDuration) t.previous = nullptr;
    }
    if (t.forcedTime) continue;
    t.time += dt * t.timeScale;
    double end = t.endTime ? *t.endTime : t.animation->duration;
    if (t.loop) {
      while (end > 0 && t.time >= end) {
        t.time -= end;
        ++t.loops;
        done.emplace_back(n, t.loops);
      }
    } else if (!t.completed && t.time >= end) {
      t.completed = true;
      t.time = end;
      done.emplace_back(n, 0);
    }
  }
  skeleton_->update(dt);
  forceUpdate();
  auto self = shared_from_this();
  for (const auto& [n, count] : done) {
    if (listener_) listener_(n - 1, count);
  }
}

void NativeSkeleton::apply() {
  for (auto& [n, t] : tracks_) {
    if (!t.animation) continue;
    double time = t.time;
    if (t.forcedTime) time = t.forcedFraction ? *t.forcedTime * t.animation->duration : *t.forcedTime;
    if (t.previous && t.mixDuration > 0) {
      t.previous->apply(*skeleton_, t.previousTime, t.previousLoop);
      t.animation->mix(*skeleton_, time, t.loop, std::min(1.0, t.mixTime / t.mixDuration));
    } else {
      t.animation->apply(*skeleton_, time, t.loop);
    }
  }
}

void NativeSkeleton::forceUpdate() {
  if (!skeleton_) return;
  apply();
  skeleton_->updateWorldTransform();
  processBuiltSlots();
  decorate();
}

bool NativeSkeleton::processBuiltSlots() {
  if (built_.empty() || !skeleton_) return false;
  std::vector<BuiltSlot> built;
  built.swap(built_);
  // The caller decorates once afterwards; overrides set meanwhile must not decorate again.
  bool outer = building_;
  building_ = true;
  auto keep = shared_from_this();
  for (auto& b : built) {
    if (!processor_) break;
    if (wants_ && !wants_(b.slot)) continue;
    platform::gfx::PropPtr p = processor_(*this, b.slot, slotRecord(*b.attachment));
    if (!p) continue;
    auto att = attachmentFor(b.slot, b.attachment);
    if (att) setSlotOverride(att, p);
  }
  building_ = outer;
  // The list's room serves the next pose, unless a nested pose queued slots meanwhile.
  built.clear();
  if (built_.empty()) built_.swap(built);
  return true;
}

NativeAttachmentPtr NativeSkeleton::attachmentFor(const std::string& slot, const ::spine::AttachmentPtr& data) {
  if (!skeleton_ || !data) return nullptr;
  int index = skeleton_->data->findSlotIndex(slot);
  for (const auto& skin : {skeleton_->skin, skeleton_->data->defaultSkin}) {
    if (!skin) continue;
    for (const auto& e : skin->entries()) {
      if (e.slotIndex == index && e.attachment == data) return getAttachment(slot, e.name);
    }
  }
  return nullptr;
}

void NativeSkeleton::decorate() {
  for (const auto& slot : skeleton_->slots) {
    if (actionTransforms_.empty()) break;
    if (!slot->attachment) continue;
    auto it = skeleton_->images.find(slot->attachment.get());
    if (it == skeleton_->images.end() || !it->second) continue;
    auto at = actionTransforms_.find(slot->name());
    if (at != actionTransforms_.end()) {
      auto c = it->second->getColor();
      const auto& m = at->second;
      it->second->setColor(c.r * m.color.r, c.g * m.color.g, c.b * m.color.b, c.a * m.color.a);
      auto s = it->second->getScl();
      it->second->setScl(s.x * m.scaleX, s.y * m.scaleY);
    }
  }
  // An attachment object hangs from the image of what its key names in the current skin, so after
  // a skin switch it (and whatever overrides it) moves over to the new skin's image. What a key
  // names depends only on the skeleton, its skin and the keys (skins never change once read), so
  // it is looked up again only when one of those changed.
  if (links_.skeleton != skeleton_.get() || links_.skin != skeleton_->skin.get() || links_.count != attachments_.size()) {
    links_ = Links{skeleton_.get(), skeleton_->skin.get(), attachments_.size(), {}};
    for (auto& [key, att] : attachments_) {
      if (auto data = getAttachmentData(key.first, key.second)) links_.named.emplace_back(att.get(), data.get());
    }
  }
  for (const auto& [att, data] : links_.named) {
    auto it = skeleton_->images.find(data);
    if (it != skeleton_->images.end() && it->second && att->getParent() != it->second) att->setParent(it->second);
  }
  placeOverrides();
}

void NativeSkeleton::placeOverrides() {
  for (auto& [raw, prop] : overrides_) {
    auto parent = std::dynamic_pointer_cast<platform::gfx::Prop>(raw->getParent());
    if (!parent) continue;
    if (parent->getDeck()) {
      parent->fields().set("overriddenDeck", Value(std::static_pointer_cast<Object>(parent->getDeck())));
      parent->setDeck(nullptr);
    }
    prop->setPriority(parent->getPriority());
    // A nested skeleton orders its own images from the place of the attachment it stands in.
    // Its positions share the room up to this skeleton's next position.
    auto nested = nested_.find(raw);
    if (nested != nested_.end() && nested->second->skeleton_ && skeleton_->priority) {
      auto& inner = *nested->second->skeleton_;
      double step = skeleton_->priorityStep / double(inner.drawOrder.size() + 1);
      if (inner.priority != parent->getPriority() || inner.priorityStep != step) {
        inner.priorityStep = step;
        nested->second->setPriority(parent->getPriority());
      }
    }
  }
}

bool NativeSkeleton::setAnimation(const std::string& name, int track, bool loop) {
  if (!skeleton_) return false;
  auto anim = skeleton_->data->findAnimation(name);
  if (!anim) {
    nlog->error("Animation not found: " + name);
    return false;
  }
  Track& t = tracks_[track];
  Track next;
  next.animation = anim;
  next.loop = loop;
  if (t.animation) {
    auto mix = mixes_.find(t.animation->name + "|" + name);
    if (mix != mixes_.end() && mix->second > 0) {
      next.previous = t.animation;
      next.previousTime = t.time;
      next.previousLoop = t.loop;
      next.mixDuration = mix->second;
    }
  }
  t = next;
  return true;
}

void NativeSkeleton::setStartTime(int track, double seconds) {
  auto it = tracks_.find(track);
  if (it != tracks_.end()) it->second.time = seconds;
}

void NativeSkeleton::setEndTime(int track, double seconds) {
  auto it = tracks_.find(track);
  if (it != tracks_.end()) it->second.endTime = seconds;
}

void NativeSkeleton::setTimescale(int track, double scale) {
  if (!std::isfinite(scale) || scale < 0) return;
  auto it = tracks_.find(track);
  if (it != tracks_.end()) it->second.timeScale = scale;
}

void NativeSkeleton::setForcedTime(int track, std::optional<double> time, bool fraction) {
  auto it = tracks_.find(track);
  if (it == tracks_.end()) return;
  it->second.forcedTime = time;
  it->second.forcedFraction = fraction;
}

std::string NativeSkeleton::getCurrentAnimation(int track) const {
  auto it = tracks_.find(track);
  return it != tracks_.end() && it->second.animation ? it->second.animation->name : std::string();
}

const NativeSkeleton::Track* NativeSkeleton::track(int n) const {
  auto it = tracks_.find(n);
  return it == tracks_.end() ? nullptr : &it->second;
}

void NativeSkeleton::clearTrack(int n) { tracks_.erase(n); }

bool NativeSkeleton::hasAnimation(const std::string& name) const {
  return skeleton_ && skeleton_->data->findAnimation(name) != nullptr;
}

double NativeSkeleton::animationDuration(const std::string& name) const {
  auto a = skeleton_ ? skeleton_->data->findAnimation(name) : nullptr;
  return a ? a->duration : 0;
}

void NativeSkeleton::setMix(const std::string& from, const std::string& to, double seconds) {
  mixes_[from + "|" + to] = seconds;
}

bool NativeSkeleton::setSkin(const std::string& name) {
  if (!skeleton_) return false;
  ::spine::Error err;
  if (!skeleton_->setSkin(name, false, &err)) {
    nlog->error(err.message);
    return false;
  }
  skeleton_->setSlotsToBindPose();
  return true;
}

std::string NativeSkeleton::getSkin() const {
  return skeleton_ && skeleton_->skin ? skeleton_->skin->name() : std::string();
}

void NativeSkeleton::finishTracks() {
  std::vector<int> ns;
  for (const auto& [n, t] : tracks_) {
    if (t.animation && !t.loop && !t.completed) ns.push_back(n);
  }
  for (int n : ns) finishTrack(n);
}

void NativeSkeleton::finishTrack(int n) {
  auto it = tracks_.find(n);
  if (it == tracks_.end() || !it->second.animation || it->second.completed) return;
  Track& t = it->second;
  t.forcedTime.reset();
  t.time = t.endTime ? *t.endTime : t.animation->duration;
  t.completed = !t.loop;
  int count = t.loop ? ++t.loops : 0;
  if (t.loop) t.time = 0;
  forceUpdate();
  auto self = shared_from_this();
  if (listener_) listener_(n - 1, count);
}

std::string NativeSkeleton::getSlotAttachmentName(const std::string& slot) const {
  if (!skeleton_) return {};
  ::spine::Slot* s = skeleton_->findSlot(slot);
  if (!s || !s->attachment) return {};
  // The skin key the shown attachment is listed under.
  int index = skeleton_->data->findSlotIndex(slot);
  for (const auto& skin : {skeleton_->skin, skeleton_->data->defaultSkin}) {
    if (!skin) continue;
    for (const auto& e : skin->entries()) {
      if (e.slotIndex == index && e.attachment == s->attachment) return e.name;
    }
  }
  return s->attachment->name;
}

::spine::AttachmentPtr NativeSkeleton::getAttachmentData(const std::string& slot, const std::string& attachment) const {
  if (!skeleton_ || !skeleton_->findSlot(slot)) return nullptr;
  int index = skeleton_->data->findSlotIndex(slot);
  ::spine::AttachmentPtr a;
  if (skeleton_->skin) a = skeleton_->skin->getAttachment(index, attachment);
  if (!a && skeleton_->data->defaultSkin) a = skeleton_->data->defaultSkin->getAttachment(index, attachment);
  return a;
}

NativeAttachmentPtr NativeSkeleton::getAttachment(const std::string& slot, const std::string& attachment,
                                                  bool onlyActive) {
  auto data = getAttachmentData(slot, attachment);
  if (!data) return nullptr;
  if (onlyActive) {
    ::spine::Slot* s = skeleton_->findSlot(slot);
    if (!s || s->attachment != data) return nullptr;
  }
  auto key = std::make_pair(slot, attachment);
  auto it = attachments_.find(key);
  if (it != attachments_.end()) return it->second;
  auto a = std::make_shared<NativeAttachment>();
  a->slotName = slot;
  a->attachmentName = attachment;
  a->width = data->width;
  a->height = data->height;
  auto img = skeleton_->images.find(data.get());
  if (img != skeleton_->images.end() && img->second) a->setParent(img->second);
  attachments_[key] = a;
  return a;
}

void NativeSkeleton::setSlotOverride(const NativeAttachmentPtr& att, const platform::gfx::PropPtr& prop,
                                     const std::shared_ptr<NativeSkeleton>& nested) {
  if (!att) return;
  auto old = overrides_.find(att.get());
  if (old != overrides_.end()) {
    if (auto l = layer()) l->removeProp(old->second);
    overrides_.erase(old);
  }
  auto oldNested = nested_.find(att.get());
  if (oldNested != nested_.end()) {
    if (layer()) oldNested->second->removeFromLayer();
    nested_.erase(oldNested);
  }
  auto parent = std::dynamic_pointer_cast<platform::gfx::Prop>(att->getParent());
  if (!prop) {
    if (parent) {
      if (auto deck = parent->fields()["overriddenDeck"].as<platform::gfx::Deck>()) parent->setDeck(deck);
      parent->fields().set("overriddenDeck", Value());
    }
    return;
  }
  prop->setParent(att);
  overrides_[att.get()] = prop;
  if (nested) nested_[att.get()] = nested;
  if (auto l = layer()) {
    l->insertProp(prop);
    if (nested) nested->insertInto(l);
    if (!skeleton_->priority) reinsertAfter(parent.get(), l);
  }
  if (skeleton_ && !building_) decorate();
}

void NativeSkeleton::reinsertAfter(const platform::gfx::Prop* image, const platform::gfx::LayerPtr& l) {
  // Without a base priority the layer draws equal priorities in insertion order: an override
  // added while shown went in last, so the images of the later slots go in again after it.
  auto& props = skeleton_->props;
  auto it = std::find_if(props.begin(), props.end(), [&](const platform::gfx::PropPtr& p) { return p.get() == image; });
  if (!image || it == props.end()) return;
  for (++it; it != props.end(); ++it) {
    const auto& p = *it;
    if (!p || !l->hasProp(p)) continue;
    l->removeProp(p);
    l->insertProp(p);
    if (auto shadow = p->fields()["shadowProp"].as<platform::gfx::Prop>(); shadow && l->hasProp(shadow)) {
      l->removeProp(shadow);
      l->insertProp(shadow);
    }
    for (auto& [raw, over] : overrides_) {
      if (raw->getParent().get() != p.get()) continue;
      l->removeProp(over);
      l->insertProp(over);
      if (auto n = nested_.find(raw); n != nested_.end()) {
        n->second->removeFromLayer();
        n->second->insertInto(l);
      }
    }
  }
}

platform::gfx::PropPtr NativeSkeleton::getSlotOverride(const NativeAttachmentPtr& att) const {
  auto it = overrides_.find(att.get());
  return it == overrides_.end() ? nullptr : it->second;
}

void NativeSkeleton::setSlotActionTransform(const std::string& slot, const ActionTransform& t) {
  actionTransforms_[slot] = t;
}

NativeSkeleton::ActionTransform NativeSkeleton::getSlotActionTransform(const std::string& slot) const {
  auto it = actionTransforms_.find(slot);
  return it == actionTransforms_.end() ? ActionTransform{} : it->second;
}

void NativeSkeleton::clearSlotActionTransform(const std::string& slot) { actionTransforms_.erase(slot); }

const platform::gfx::PropPtr& NativeSkeleton::root() const {
  if (skeleton_) return skeleton_->prop;
  if (!emptyRoot_) emptyRoot_ = std::make_shared<platform::gfx::Prop>();
  return emptyRoot_;
}

void NativeSkeleton::insertInto(const platform::gfx::LayerPtr& l) {
  if (!skeleton_ || !l) return;
  // Each override goes in right after the image it stands for, so that at equal priorities it
  // keeps that slot's place in the draw order.
  std::map<const platform::gfx::Prop*, std::vector<NativeAttachment*>> byImage;
  std::vector<NativeAttachment*> loose;
  for (auto& [raw, prop] : overrides_) {
    if (auto* image = dynamic_cast<const platform::gfx::Prop*>(raw->getParent().get())) byImage[image].push_back(raw);
    else loose.push_back(raw);
  }
  auto insertOverride = [&](NativeAttachment* raw) {
    l->insertProp(overrides_[raw]);
    if (auto n = nested_.find(raw); n != nested_.end()) n->second->insertInto(l);
  };
  skeleton_->layer = l;
  for (const auto& p : skeleton_->props) {
    if (!p) continue;
    l->insertProp(p);
    if (auto shadow = p->fields()["shadowProp"].as<platform::gfx::Prop>()) l->insertProp(shadow);
    if (auto it = byImage.find(p.get()); it != byImage.end()) {
      for (auto* raw : it->second) insertOverride(raw);
      byImage.erase(it);
    }
  }
  l->insertProp(skeleton_->prop);
  for (auto& [image, raws] : byImage) loose.insert(loose.end(), raws.begin(), raws.end());
  for (auto* raw : loose) insertOverride(raw);
}

void NativeSkeleton::removeFromLayer() {
  if (!skeleton_) return;
  if (auto l = skeleton_->layer) {
    for (auto& [raw, prop] : overrides_) l->removeProp(prop);
  }
  for (auto& [raw, n] : nested_) n->removeFromLayer();
  skeleton_->removeFromLayer();
  skeleton_->layer = nullptr;
}

void NativeSkeleton::setPriority(double priority) {
  if (!skeleton_) return;
  // The root carries the skeleton's priority, so that owners reading or setting the main prop's
  // priority meet the skeleton's.
  skeleton_->prop->setPriority(priority);
  skeleton_->setPriority(priority);
  // Overrides take their images' new priorities.
  if (processBuiltSlots()) decorate();
  else placeOverrides();
}

void NativeSkeleton::setShader(const platform::gfx::ShaderPtr& shader) {
  shader_ = shader;
  if (!skeleton_) return;
  skeleton_->prop->setShader(shader);
  for (const auto& p : skeleton_->props) p->setShader(shader);
}

void NativeSkeleton::setScissorRect(const platform::gfx::ScissorRectPtr& rect) {
  scissor_ = rect;
  if (!skeleton_) return;
  skeleton_->prop->setScissorRect(rect);
  for (const auto& p : skeleton_->props) p->setScissorRect(rect);
}

bool NativeSkeleton::containsWorldPoint(double x, double y) const {
  if (!skeleton_) return false;
  for (const auto& p : skeleton_->props) {
    if (p->isVisible() && p->inside(x, y)) return true;
  }
  return false;
}

}  // namespace kelmora::spine
