#include "kelmora/map/GameObject.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/TableReads.h"
#include "kelmora/map/camera/DefaultCamera.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/PropFactory.h"

namespace kelmora {

namespace {
LoggerHandle log("kelmora.map.GameObject");

// The "gameObject" tag: a weak handle, so a prop never keeps its object alive.
class GameObjectHandle : public Object {
  KEL_CLASS(GameObjectHandle, "kelmora.map.GameObject.Handle", Object)
 public:
  explicit GameObjectHandle(std::weak_ptr<GameObject> o) : object(std::move(o)) {}
  std::weak_ptr<GameObject> object;
};

double num(const Value& list, int i, double fallback) { return list[i].isNumber() ? list[i].asNumber() : fallback; }

}  // namespace

GameObjectChildFactory& GameObjectChildFactory::instance() {
  static GameObjectChildFactory factory = defaults();
  return factory;
}

std::shared_ptr<CullingCamera> GameObject::DEFAULT_CAMERA() { return DefaultCamera::get(); }
void GameObject::setDefaultCamera(const std::shared_ptr<CullingCamera>& camera) { DefaultCamera::set(camera); }

std::shared_ptr<GameObject> GameObject::fromProp(const platform::gfx::PropPtr& p) {
  if (!p) return nullptr;
  auto handle = p->fields()["gameObject"].as<GameObjectHandle>();
  return handle ? handle->object.lock() : nullptr;
}

std::weak_ptr<GameObject> GameObject::weakSelf() const {
  // Empty for an object not held by a shared pointer: its tags and timers then lead nowhere.
  return std::static_pointer_cast<GameObject>(std::const_pointer_cast<Object>(weak_from_this().lock()));
}

GameObject::GameObject(platform::gfx::LayerPtr layer) : _layer(std::move(layer)), _camera(DEFAULT_CAMERA()) {}

GameObject::~GameObject() {
  for (auto& t : _timers) t->cancel();
}

void GameObject::tag(const platform::gfx::PropPtr& p, const Value& id) const {
  if (!p) return;
  Value f = p->fields();
  f.set("id", id);
  // A const object may still be tagged: the handle only reads it back weakly. Every prop of the
  // object shares one handle (only a handle is ever kept in _handle); one of an object held by no
  // shared pointer leads nowhere and is made for each prop as before.
  const auto* kept = static_cast<const GameObjectHandle*>(_handle.asObject().get());
  if (kept && !kept->object.expired()) {
    f.set("gameObject", _handle);
    return;
  }
  auto made = std::make_shared<GameObjectHandle>(weakSelf());
  const bool leads = !made->object.expired();
  Value handle(std::move(made));
  if (leads) _handle = handle;
  f.set("gameObject", std::move(handle));
}

void GameObject::loadConfig(const Value& id, const Value& cfg) {
  prop = std::make_shared<platform::gfx::Prop>();
  if (_layer) _layer->insertProp(prop);
  _id = id;
  _waitingLayers.reset();
  if (std::exchange(_deferNextLayers, false)) _waitingLayers = waitingLayersFor(id, cfg);
  if (_waitingLayers) {
    _waitingLayers->offset = _objectOffset;
  } else {
    buildLayers(id, cfg, _objectOffset, nullptr);
  }
  if (_waitingLayers && _waitingLayers->scaleRead) {
    // Read with the plan, and nothing was built since: the tables are as it saw them.
    if (const auto& scale = _waitingLayers->scale) prop->setScl(scale->first, scale->second);
  } else {
    const Value scale = cfg["scale"];
    if (scale.isTable()) prop->setScl(num(scale, 1, 1), num(scale, 2, 1));
  }
  // Waiting on layers that a reload replaced by built ones.
  if (!_waitingLayers && !_whenLayersBuilt.empty()) runWhenLayersBuilt();
}

void GameObject::loadConfigWithLayersWaiting(const Value& id, const Value& cfg) {
  GameObject::loadConfig(id, Value());
  auto waiting = std::make_unique<WaitingLayers>();
  waiting->id = id;
  waiting->cfg = cfg;
  waiting->offset = _objectOffset;
  _waitingLayers = std::move(waiting);
}

void GameObject::buildLayers(const Value& id, const Value& cfg, const std::optional<std::pair<double, double>>& offset,
                             const StartTimes* startTimes) {
  const Value layers = cfg["layers"];
  for (std::size_t i = 1; i <= layers.len(); ++i) {
    const Value layerCfg = layers[static_cast<int>(i)];
    if (!layerCfg.isTable()) continue;
    platform::gfx::PropPtr child;
    if (layerCfg["spine"]) {
      if (auto s = createSkeletonProp(id, layerCfg)) {
        child = s->mainProp();
        if (startTimes && i <= startTimes->size() && (*startTimes)[i - 1]) s->setStartTime(*(*startTimes)[i - 1]);
      }
    } else if (layerCfg["frame_animation"]) {
      child = createAnimationProp(id, layerCfg, cfg["parts_map"]);
    } else if (layerCfg["particle"]) {
      child = createParticleProp(id, layerCfg);
    } else {
      child = createImageProp(id, layerCfg);
    }
    if (child && offset) child->addLoc(offset->first, offset->second);
  }
}

namespace {

// What a description's layers tell in advance (whether they may wait, each skeleton's "idle"
// length), read once per description and frame: a colony load makes hundreds of buildings of one
// kind in one frame, and each would look up and stamp the same skeleton files again. The answer
// holds while every table it read is unchanged (their write counts), the skeleton source is the
// same and the frame has not ended; a file replaced on disk is seen from the next frame on.
struct WaitingPlan {
  TableReads reads;
  std::shared_ptr<const void> source;
  std::uint64_t frame = 0;
  bool waits = false;
  std::shared_ptr<const std::vector<std::optional<double>>> idleLengths;
  std::optional<std::pair<double, double>> scale;

  // The plan holds its source: no other source can take that address meanwhile.
  bool current(std::uint64_t now, const void* src) const {
    return frame == now && source.get() == src && reads.unchanged();
  }
};

// Descriptions by table; a handful of kinds per colony.
constexpr std::size_t kMaxWaitingPlans = 256;
std::unordered_map<const Table*, WaitingPlan>& waitingPlans() {
  static auto* plans = new std::unordered_map<const Table*, WaitingPlan>();
  return *plans;
}

// The plan of a description, made from its tables as they are.
WaitingPlan makeWaitingPlan(const Value& cfg) {
  WaitingPlan plan;
  auto watch = [&](const Value& table) { plan.reads.watch(table); };
  watch(cfg);
  // A description answering through a fallback is not kept, and its owner reads the scale itself.
  if (plan.reads.keepable()) {
    if (const Value scale = cfg["scale"]; scale.isTable()) {
      watch(scale);
      if (plan.reads.keepable()) plan.scale = std::pair{num(scale, 1, 1), num(scale, 2, 1)};
    }
  }
  const Value layers = cfg["layers"];
  watch(layers);
  const Value engineRuntime(spine::SpineObject::RUNTIME);
  auto idleLengths = std::make_shared<std::vector<std::optional<double>>>();
  for (std::size_t i = 1; i <= layers.len(); ++i) {
    const Value layerCfg = layers[static_cast<int>(i)];
    std::optional<double> idle;
    if (layerCfg.isTable()) {
      watch(layerCfg);
      if (const Value spine = layerCfg["spine"]) {
        watch(spine);
        if (!(spine["runtime"] == engineRuntime)) return plan;
        // With its data the skeleton is made for sure, and its "idle" length is the data's.
        const auto data = spine::SpineObject::loadDataFor(layerCfg);
        if (!data) return plan;
        if (const auto animation = data->findAnimation("idle")) {
          const double length = animation->duration;
          if (std::isfinite(length) && length > 0) idle = length;
        }
      } else if (layerCfg["frame_animation"] || layerCfg["particle"]) {
        // Frame animations read their owner's parts, particles start timers: both at once.
        return plan;
      }
    }
    idleLengths->push_back(idle);
  }
  plan.idleLengths = std::move(idleLengths);
  plan.waits = true;
  return plan;
}

}  // namespace

std::unique_ptr<GameObject::WaitingLayers> GameObject::waitingLayersFor(const Value& /*id*/, const Value& cfg) {
  // What a skeleton child would answer is known only of the default builder's skeletons.
  if (!GameObjectChildFactory::instance().makesDefaultSkeletons()) return nullptr;
  const std::uint64_t frame = Engine::get().frame();
  const auto& source = DeckService::instance().skeletons().source();
  const WaitingPlan* plan = nullptr;
  // Made only when no kept plan answers: most objects of a load meet their kind's plan.
  std::optional<WaitingPlan> made;
  auto& plans = waitingPlans();
  const Table* key = cfg.tablePtr();
  if (auto found = key ? plans.find(key) : plans.end(); found != plans.end() && found->second.current(frame, source.get())) {
    plan = &found->second;
  } else {
    made.emplace(makeWaitingPlan(cfg));
    made->frame = frame;
    made->source = source;
    if (key && made->reads.keepable()) {
      if (plans.size() >= kMaxWaitingPlans) plans.clear();
      plan = &(plans[key] = std::move(*made));
    } else {
      plan = &*made;
    }
  }
  if (!plan->waits) return nullptr;
  // The object's id is read at the build (it is the one loadConfig kept): a text id is not
  // copied for every object that waits.
  auto waiting = std::make_unique<WaitingLayers>(Value(), cfg, plan->idleLengths);
  if (plan->reads.keepable()) {
    waiting->scaleRead = true;
    waiting->scale = plan->scale;
  }
  return waiting;
}

void GameObject::buildWaitingLayers() {
  if (!_waitingLayers) return;
  // Taken out first: what the build calls finds nothing waiting.
  std::unique_ptr<WaitingLayers> waiting = std::move(_waitingLayers);
  if (!prop) return;
  buildLayers(waiting->id.isNil() ? _id : waiting->id, waiting->cfg, waiting->offset, &waiting->startTimes);
  // In the order a load sets them: the priority on the map, then the culling's hiding.
  if (_prioritySet) GameObject::setPriority(_pastPriority);
  if (!_visible) {
    for (const auto& c : _props) {
      if (c.is(GameObjectChild::Kind::Particle)) {
        c.animated->setVisible(false);
      } else if (c.is(GameObjectChild::Kind::Skeleton)) {
        c.animated->stop();
        c.animated->setVisible(false);
      } else if (c.prop) {
        c.prop->setVisible(false);
      }
    }
    if (_cachedAnimControllers) for (auto& [k, a] : *_cachedAnimControllers) a->setVisible(false);
  }
  if (_stoppedAnimations && _cachedSkeletons) {
    for (auto& s : *_cachedSkeletons) s->stop();
  }
  onWaitingLayersBuilt();
  runWhenLayersBuilt();
}

void GameObject::runWhenLayersBuilt() {
  // Taken out first: a callback may ask for another one.
  auto pending = std::move(_whenLayersBuilt);
  _whenLayersBuilt.clear();
  for (auto& fn : pending) {
    if (!prop) break;
    fn();
  }
}

void GameObject::whenLayersBuilt(std::function<void()> fn) {
  if (!fn || !prop) return;
  if (_waitingLayers) {
    _whenLayersBuilt.push_back(std::move(fn));
  } else {
    fn();
  }
}

void GameObject::insertProp(const Value& id, const platform::gfx::PropPtr& p, double priority, const Value& name,
                            GameObjectChildPtr animated) {
  if (!p) return;
  built();
  tag(p, id);
  Value f = p->fields();
  f.set("offsetPriority", priority);
  if (name.isString()) {
    f.set("name", name);
    if (!_namedProps) _namedProps.emplace();
    auto it = std::find_if(_namedProps->begin(), _namedProps->end(), [&](auto& e) { return e.first == name.asString(); });
    if (it != _namedProps->end()) it->second = p;
    else _namedProps->emplace_back(name.asString(), p);
  }
  _props.push_back({p, std::move(animated), priority});
}

platform::gfx::PropPtr GameObject::getPropByName(const std::string& name) const {
  built();
  if (!_namedProps) return nullptr;
  for (const auto& [n, p] : *_namedProps) {
    if (n == name) return p;
  }
  return nullptr;
}

void GameObject::removeProp(const platform::gfx::PropPtr& p) {
  built();
  _props.erase(std::remove_if(_props.begin(), _props.end(), [&](const Child& c) { return c.prop == p; }), _props.end());
  if (_namedProps) {
    _namedProps->erase(std::remove_if(_namedProps->begin(), _namedProps->end(), [&](auto& e) { return e.second == p; }),
                       _namedProps->end());
  }
  if (_cachedImages) _cachedImages->erase(std::remove(_cachedImages->begin(), _cachedImages->end(), p), _cachedImages->end());
  // A particle taken off the object is no longer advanced with it.
  if (_cachedParticles) {
    _cachedParticles->erase(std::remove_if(_cachedParticles->begin(), _cachedParticles->end(),
                                           [&](const GameObjectChildPtr& c) { return c && c->mainProp() == p; }),
                            _cachedParticles->end());
  }
}

platform::gfx::PropPtr GameObject::createImageProp(const Value& id, const Value& layerCfg) {
  built();
  if (!layerCfg["size"].isTable()) {
    log->error("Image layer without a size:", id);
    return nullptr;
  }
  platform::gfx::PropPtr image = PropFactory::instance().imageObject(_layer, layerCfg);
  if (!image) return nullptr;
  image->setParent(prop);
  if (!_cachedImages) _cachedImages.emplace();
  _cachedImages->push_back(image);
  insertProp(_id, image, layerCfg["priority"].asNumber(0), layerCfg["name"]);
  return image;
}

platform::gfx::PropPtr GameObject::createAnimationProp(const Value& id, const Value& layerCfg, const Value& partsMap) {
  built();
  auto& make = GameObjectChildFactory::instance().frameAnimation;
  if (!make) {
    log->warn("No frame-animation builder; layer skipped:", id, layerCfg["frame_animation"]);
    return nullptr;
  }
  // The parts, colours and shaders come from the description's parts map alone.
  GameObjectChildFactory::FrameAnimationArgs args{Value(), Value(), Value(), this};
  const Value frameId = layerCfg["id"];
  const Value entry = partsMap[frameId];
  if (entry.isTable()) {
    if (entry["parts"]) args.parts = entry["parts"];
    if (entry["colors"]) args.colors = entry["colors"];
    if (entry["shaders"]) args.shaders = entry["shaders"];
  }
  GameObjectChildPtr anim = make(_layer, layerCfg, args);
  if (!anim || !anim->mainProp()) return nullptr;
  platform::gfx::PropPtr p = anim->mainProp();
  p->setParent(prop);
  insertProp(id, p, layerCfg["priority"].asNumber(0), layerCfg["name"], anim);
  if (!frameId.isNil()) {
    if (!_cachedAnimControllers) _cachedAnimControllers.emplace();
    auto it = std::find_if(_cachedAnimControllers->begin(), _cachedAnimControllers->end(),
                           [&](auto& e) { return e.first == frameId; });
    if (it != _cachedAnimControllers->end()) it->second = anim;
    else _cachedAnimControllers->emplace_back(frameId, anim);
  }
  return p;
}

GameObjectChildPtr GameObject::forgetFrameAnimation(const Value& frameId) {
  built();
  if (!_cachedAnimControllers) return nullptr;
  auto it = std::find_if(_cachedAnimControllers->begin(), _cachedAnimControllers->end(),
                         [&](const auto& e) { return e.first == frameId; });
  if (it == _cachedAnimControllers->end()) return nullptr;
  GameObjectChildPtr controller = it->second;
  _cachedAnimControllers->erase(it);
  return controller;
}

GameObjectChildPtr GameObject::getFrameAnimation(const Value& frameId) const {
  built();
  if (!_cachedAnimControllers) return nullptr;
  for (const auto& [k, a] : *_cachedAnimControllers) {
    if (k == frameId) return a;
  }
  return nullptr;
}

GameObjectChildPtr GameObject::createSkeletonProp(const Value& id, const Value& layerCfg, const Value& uniqueId) {
  built();
  auto& make = GameObjectChildFactory::instance().skeleton;
  if (!make) {
    log->warn("No skeleton builder; layer skipped:", id);
    return nullptr;
  }
  GameObjectChildPtr skeleton = make(_layer, layerCfg);
  if (!skeleton || !skeleton->mainProp()) return nullptr;
  _setupSkeletonProp(skeleton, id, uniqueId.isNil() ? layerCfg["spine"]["id"] : uniqueId);
  insertProp(id, skeleton->mainProp(), layerCfg["priority"].asNumber(0), layerCfg["name"], skeleton);
  if (!_cachedSkeletons) _cachedSkeletons.emplace();
  _cachedSkeletons->push_back(skeleton);
  return skeleton;
}

void GameObject::_setupSkeletonProp(const GameObjectChildPtr& skeleton, const Value& id, const Value& uniqueId) {
  skeleton->start();
  skeleton->mainProp()->setParent(prop);
  tag(skeleton->mainProp(), id);
  skeleton->uniqueId = uniqueId;
  skeleton->mainProp()->fields().set("uniqueId", uniqueId);
  for (const auto& extra : skeleton->extraProps()) {
    tag(extra, id);
    extra->fields().set("uniqueId", uniqueId);
  }
}

void GameObject::removeSkeletonProp(const GameObjectChildPtr& skeleton, bool skipDestruction) {
  built();
  if (!_cachedSkeletons) return;
  auto it = std::find(_cachedSkeletons->begin(), _cachedSkeletons->end(), skeleton);
  if (it == _cachedSkeletons->end()) return;
  _cachedSkeletons->erase(it);
  if (!skipDestruction) skeleton->destroy();
}

bool GameObject::updatePlaceholder() {
  if (!_cachedSkeletons) return false;
  bool any = false;
  for (const auto& s : *_cachedSkeletons) {
    if (!s->isPlaceholder()) continue;
    any = true;
    const Value id = s->mainProp() ? s->mainProp()->fields()["id"] : _id;
    const double priority = s->mainProp() ? s->mainProp()->getPriority() : 0;
    const Value uniqueId = s->uniqueId;
    if (s->rebuild() && s->mainProp()) {
      _setupSkeletonProp(s, id, uniqueId);
      s->setPriority(priority);
    }
  }
  return any;
}

platform::gfx::PropPtr GameObject::createParticleProp(const Value& id, const Value& layerCfg, std::optional<double> scale) {
  built();
  auto& make = GameObjectChildFactory::instance().particle;
  if (!make) {
    log->warn("No particle builder; layer skipped:", id);
    return nullptr;
  }
  const Value record = layerCfg["particle"];
  const double layerScale = record.isTable() ? record["scale"].asNumber(1) : 1;
  GameObjectChildPtr particle = make(_layer, record, scale.value_or(1) * layerScale);
  if (!particle || !particle->mainProp()) return nullptr;
  const Value offset = layerCfg["offset"];
  particle->mainProp()->setLoc(num(offset, 1, 0), num(offset, 2, 0));
  particle->start();
  particle->mainProp()->setParent(prop);
  _setupParticleTimers(particle, record);
  insertProp(id, particle->mainProp(), layerCfg["priority"].asNumber(0), layerCfg["name"], particle);
  if (!_cachedParticles) _cachedParticles.emplace();
  _cachedParticles->push_back(particle);
  return particle->mainProp();
}

void GameObject::_setupParticleTimers(const GameObjectChildPtr& particle, const Value& record) {
  if (!record.isTable()) return;
  const Value angle = record["emitterAngle"];
  if (angle.isTable()) particle->setEmitterAngle(num(angle, 1, 0), num(angle, 2, 0));
  // The delayed actions hold the object weakly and check that it is still loaded: one that
  // fires after a destruction does nothing.
  std::weak_ptr<GameObject> self = weakSelf();
  std::weak_ptr<GameObjectChild> weakParticle = particle;
  if (record["stopEmitTime"].isNumber()) {
    _timers.push_back(Engine::get().after(record["stopEmitTime"].asNumber(), [self, weakParticle] {
      auto o = self.lock();
      auto p = weakParticle.lock();
      if (o && o->isLoaded() && p) p->stopEmission();
    }));
  }
  if (record["destroyTime"].isNumber()) {
    _timers.push_back(Engine::get().after(record["destroyTime"].asNumber(), [self] {
      if (auto o = self.lock(); o && o->isLoaded()) o->destroy();
    }));
  }
}

void GameObject::setFlip(bool flipX, bool flipY) {
  built();
  if (_cachedSkeletons) for (auto& s : *_cachedSkeletons) s->setFlip(flipX, flipY);
}

void GameObject::setShader(const platform::gfx::ShaderPtr& shader) {
  built();
  if (_cachedSkeletons) for (auto& s : *_cachedSkeletons) s->setShader(shader);
}

void GameObject::setSkin(const std::string& skin) {
  built();
  if (_cachedSkeletons) for (auto& s : *_cachedSkeletons) s->setSkin(skin);
}

namespace {
const Value kIsVisible("_isVisible");
}  // namespace

void GameObject::update(double deltaTime) {
  if (!prop) return;
  const bool visible = _camera ? _camera->isVisible(prop) : true;
  const Value& fields = prop->fields();
  const Table* table = fields.tablePtr();
  if (_seenAnswer != visible || _seenFields.tablePtr() != table || table->version() != _seenVersion) {
    fields.set(kIsVisible, visible);
    _seenAnswer = visible;
    _seenFields = fields;
    _seenVersion = table->version();
  }
  if (!visible) return;
  // Waiting layers have nothing to advance; they are built once the object shows in view.
  if (_waitingLayers) {
    if (!_visible) return;
    buildWaitingLayers();
  }
  for (const auto& c : _props) {
    if (c.is(GameObjectChild::Kind::FrameAnimation) || c.is(GameObjectChild::Kind::Skeleton)) c.animated->update(deltaTime);
  }
}

bool GameObject::isSeenByCamera() const {
  if (!prop) return false;
  const Value& fields = prop->fields();
  const Table* table = fields.tablePtr();
  if (_seenAnswer && _seenFields.tablePtr() == table && table->version() == _seenVersion) return *_seenAnswer;
  return fields[kIsVisible].truthy();
}

bool GameObject::intersects(double x, double y, double pad) const {
  if (!prop) return false;
  built();
  if (prop->inside(x, y, pad)) return true;
  for (const auto& c : _props) {
    if (c.prop && c.prop->inside(x, y, pad)) return true;
    if (c.is(GameObjectChild::Kind::Skeleton)) {
      for (const auto& extra : c.animated->extraProps()) {
        if (extra && extra->inside(x, y, pad)) return true;
      }
    }
  }
  return false;
}

bool GameObject::handleTouch(const Value& touch) {
  built();
  for (const auto& c : _props) {
    if (c.animated && c.animated->handleTouch(touch)) return true;
  }
  return false;
}

void GameObject::setPriority(double priority, bool) {
  _pastPriority = priority;
  _prioritySet = true;
  if (_waitingLayers) ++_waitingPriorityWrites;
  if (!prop) return;
  const double p = priority + _priorityOffset;
  prop->setPriority(p);
  if (_cachedAnimControllers) for (auto& [k, a] : *_cachedAnimControllers) a->setPriority(p);
  for (const auto& c : _props) {
    const double own = p + c.offsetPriority;
    if (c.is(GameObjectChild::Kind::FrameAnimation)) {
      if (c.prop) c.prop->setPriority(own);
      // The index's controllers ordered their parts above; one outside the index (no frame id,
      // or displaced by a later layer of its id) would leave its parts at a stale priority.
      if (!isIndexedAnimation(c.animated)) c.animated->setPriority(own);
      continue;
    }
    if (c.animated) {
      c.animated->setPriority(own);
      if (c.prop) c.prop->setPriority(own);
    } else if (c.prop) {
      c.prop->setPriority(own);
    }
  }
}

bool GameObject::isIndexedAnimation(const GameObjectChildPtr& animation) const {
  if (!_cachedAnimControllers) return false;
  return std::any_of(_cachedAnimControllers->begin(), _cachedAnimControllers->end(),
                     [&](const auto& e) { return e.second == animation; });
}

double GameObject::getPriority() const { return prop ? prop->getPriority() : 0; }

void GameObject::stopAnimations(std::optional<double> time) {
  // A time is a pose to show: the skeletons take it now.
  if (time) built();
  _stoppedAnimations = true;
  if (!_cachedSkeletons) return;
  for (auto& s : *_cachedSkeletons) {
    if (time) s->setAnimationTime(*time);
    s->stop();
  }
}

void GameObject::startAnimations() {
  _stoppedAnimations = false;
  if (!_visible || !_cachedSkeletons) return;
  for (auto& s : *_cachedSkeletons) s->start();
}

void GameObject::setVisible(bool value) {
  if (value == _visible || !prop) return;
  // Built hidden, as they would stand now, then shown as any object is.
  if (value) built();
  _visible = value;
  prop->setVisible(value);
  for (const auto& c : _props) {
    if (c.is(GameObjectChild::Kind::Particle)) {
      c.animated->setVisible(value);
    } else if (c.is(GameObjectChild::Kind::Skeleton)) {
      if (value && !_stoppedAnimations) c.animated->start();
      else c.animated->stop();
      c.animated->setVisible(value);
    } else if (c.prop) {
      // A frame animation's transform too: one without a frame id, or displaced in the frame
      // index by a later layer of the same id, is reached through nothing else.
      c.prop->setVisible(value);
    }
  }
  if (_cachedAnimControllers) for (auto& [k, a] : *_cachedAnimControllers) a->setVisible(value);
  if (value) setPriority(_pastPriority);
}

void GameObject::setParent(const platform::gfx::TransformPtr& parent) {
  if (prop) prop->setParent(parent);
}

void GameObject::destroy() {
  _waitingLayers.reset();
  _whenLayersBuilt.clear();
  if (!_layer) return;
  for (auto& t : _timers) t->cancel();
  _timers.clear();
  if (prop) _layer->removeProp(prop);
  for (const auto& c : _props) {
    if (c.animated) c.animated->destroy();
    else if (c.prop) _layer->removeProp(c.prop);
  }
  _layer.reset();
  _props.clear();
  _namedProps.reset();
  prop.reset();
  _seenAnswer.reset();
  _seenFields = Value();
}

}  // namespace kelmora
