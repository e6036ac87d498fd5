#pragma once
// A drawn world object: one root prop that its owner places, scales, parents and orders, and the
// children built from a layer description (ObjectLayerConfig): images, frame animations,
// skeletons and particle emitters, each hanging from the root prop.
//
// Layer description: { layers = {...}, scale = {sx, sy}, parts_map = {[frame id] = {parts,
// colors, shaders}} }. A layer record with `spine` is a skeleton, else with `frame_animation` a
// frame animation, else with `particle` a particle emitter, else an image (`texture`, `size`,
// `scale`, `uv`, `pivot`, `color`, `blend`, `wrap`). Every kind reads `name`, `priority` (offset
// above the object's priority) and `offset`.
//
// Every child prop is tagged in its fields: "id" (the object's id), "gameObject" (a weak handle,
// see fromProp), "offsetPriority" and, for a named child, "name". The root prop's field
// "_isVisible" holds the latest culling answer. The object does no work by itself: its owner calls
// update, which culls against the camera that was the default when the object was made and
// advances animations only when visible.
//
// Waiting layers: after deferLayers, the next loadConfig makes the root prop only and keeps the
// description, when its layers are images and the engine's own skeletons (whose data tells their
// animations in advance); the layers are built the first time the object is shown, is in view at
// an update, or is asked for its children, named props, touches or skeletons. Priority,
// visibility and stopped animations set meanwhile are caught up then, so the object looks as if
// it had been built at once. A colony load uses this: most of a large colony is off screen.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kelmora/map/GameObjectChild.h"
#include "kelmora/map/camera/CullingCamera.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Prop.h"
#include "platform/core/Engine.h"

namespace kelmora {

// A list that is nothing until made (as an optional vector reads), held in a word: most game
// objects never make the lists of a kind of child, and a colony holds thousands of objects.
template <typename T>
class ListWhenMade {
 public:
  ListWhenMade() = default;
  ListWhenMade(const ListWhenMade& other) : _list(other._list ? std::make_unique<std::vector<T>>(*other._list) : nullptr) {}
  ListWhenMade(ListWhenMade&&) noexcept = default;
  ListWhenMade& operator=(const ListWhenMade& other) {
    if (this != &other) _list = other._list ? std::make_unique<std::vector<T>>(*other._list) : nullptr;
    return *this;
  }
  ListWhenMade& operator=(ListWhenMade&&) noexcept = default;

  explicit operator bool() const { return _list != nullptr; }
  bool has_value() const { return _list != nullptr; }
  std::vector<T>& operator*() { return *_list; }
  const std::vector<T>& operator*() const { return *_list; }
  std::vector<T>* operator->() { return _list.get(); }
  const std::vector<T>* operator->() const { return _list.get(); }
  // An empty list in place of what was there.
  std::vector<T>& emplace() {
    _list = std::make_unique<std::vector<T>>();
    return *_list;
  }
  void reset() { _list.reset(); }

 private:
  std::unique_ptr<std::vector<T>> _list;
};

class GameObject : public Object {
  KEL_CLASS(GameObject, "kelmora.map.GameObject", Object)
 public:
  // One child: its prop, the animated part when it has one, its priority offset.
  struct Child {
    platform::gfx::PropPtr prop;
    GameObjectChildPtr animated;
    double offsetPriority = 0;
    bool isImage() const { return !animated; }
    bool is(GameObjectChild::Kind k) const { return animated && animated->kind() == k; }
  };

  // The camera objects cull against; each object keeps the one of the moment it was made.
  static std::shared_ptr<CullingCamera> DEFAULT_CAMERA();
  static void setDefaultCamera(const std::shared_ptr<CullingCamera>& camera);
  // The object a tagged prop belongs to (none when it is gone or the prop is not tagged).
  static std::shared_ptr<GameObject> fromProp(const platform::gfx::PropPtr& prop);

  explicit GameObject(platform::gfx::LayerPtr layer);
  ~GameObject() override;

  virtual void loadConfig(const Value& id, const Value& cfg);
  // The next loadConfig may leave its layers waiting (see above).
  void deferLayers() { _deferNextLayers = true; }
  bool hasWaitingLayers() const { return _waitingLayers != nullptr; }
  // Builds waiting layers now; nothing when none wait.
  void buildWaitingLayers();
  // Runs `fn` once the layers are built: at once when none wait, else after the build (and the
  // subclass's onWaitingLayersBuilt); never once the object is destroyed. What hangs on the
  // object (badges) is then made with its look, not for every object of a load.
  void whenLayersBuilt(std::function<void()> fn);
  void insertProp(const Value& id, const platform::gfx::PropPtr& prop, double priority, const Value& name,
                  GameObjectChildPtr animated = nullptr);
  platform::gfx::PropPtr getPropByName(const std::string& name) const;
  void removeProp(const platform::gfx::PropPtr& prop);

  virtual platform::gfx::PropPtr createImageProp(const Value& id, const Value& layerCfg);
  virtual platform::gfx::PropPtr createAnimationProp(const Value& id, const Value& layerCfg, const Value& partsMap);
  virtual GameObjectChildPtr createSkeletonProp(const Value& id, const Value& layerCfg, const Value& uniqueId = {});
  void removeSkeletonProp(const GameObjectChildPtr& skeleton, bool skipDestruction = false);
  virtual bool updatePlaceholder();
  virtual platform::gfx::PropPtr createParticleProp(const Value& id, const Value& layerCfg, std::optional<double> scale = {});

  void setFlip(bool flipX, bool flipY);
  void setShader(const platform::gfx::ShaderPtr& shader);
  void setPriorityOffset(double offset) { _priorityOffset = offset; }
  double getPriorityOffset() const { return _priorityOffset; }
  void setSkin(const std::string& skin);
  Value getId() const { return _id; }

  virtual void update(double deltaTime);
  // The root prop's "_isVisible" field (false without a root prop): the culling answer of the
  // latest update, unless the field was written since.
  bool isSeenByCamera() const;
  bool intersects(double x, double y, double pad = 0) const;
  bool handleTouch(const Value& touch);
  virtual void setPriority(double priority, bool force = false);
  double getPriority() const;
  // Virtual: a subclass may stop more than its skeletons, or keep animating.
  virtual void stopAnimations(std::optional<double> time = std::nullopt);
  virtual void startAnimations();
  virtual void setVisible(bool value);
  bool isVisible() const { return _visible; }
  void setParent(const platform::gfx::TransformPtr& parent);

  // Nothing until the first child of the kind.
  const ListWhenMade<platform::gfx::PropPtr>& getImages() const {
    built();
    return _cachedImages;
  }
  const ListWhenMade<GameObjectChildPtr>& getSpineSkeletons() const {
    built();
    return _cachedSkeletons;
  }
  const ListWhenMade<GameObjectChildPtr>& getParticles() const {
    built();
    return _cachedParticles;
  }
  GameObjectChildPtr getFrameAnimation(const Value& frameId) const;
  // Forgets the animation controller registered under the frame id and gives it back (a worker
  // letting go of a held item's look); nothing when none is registered.
  GameObjectChildPtr forgetFrameAnimation(const Value& frameId);
  const std::vector<Child>& getChildren() const {
    built();
    return _props;
  }
  const platform::gfx::LayerPtr& getLayer() const { return _layer; }
  const std::shared_ptr<CullingCamera>& getCamera() const { return _camera; }
  // Whether the object was made and not destroyed.
  bool isLoaded() const { return static_cast<bool>(prop); }

  virtual void destroy();

  platform::gfx::PropPtr prop;

 protected:
  // Per layer (from 0): a start time given to its skeleton, if any. A description has a layer or
  // two, kept in place; a longer list goes to a vector.
  class StartTimes {
   public:
    std::size_t size() const { return _size; }
    void resize(std::size_t n) {
      if (n <= kInPlace) {
        if (_size > kInPlace) {
          std::copy_n(_more.begin(), n, _inPlace.begin());
          _more.clear();
        }
        for (std::size_t i = std::min(_size, n); i < n; ++i) _inPlace[i].reset();
      } else {
        if (_size <= kInPlace) _more.assign(_inPlace.begin(), _inPlace.begin() + static_cast<std::ptrdiff_t>(_size));
        _more.resize(n);
      }
      _size = n;
    }
    std::optional<double>& operator[](std::size_t i) { return _size > kInPlace ? _more[i] : _inPlace[i]; }
    const std::optional<double>& operator[](std::size_t i) const { return _size > kInPlace ? _more[i] : _inPlace[i]; }

   private:
    static constexpr std::size_t kInPlace = 4;
    std::array<std::optional<double>, kInPlace> _inPlace{};
    std::vector<std::optional<double>> _more;
    std::size_t _size = 0;
  };
  // A layer description kept for later, with what was set meanwhile that the layers take.
  struct WaitingLayers {
    WaitingLayers() = default;
    WaitingLayers(const Value& id_, const Value& cfg_, std::shared_ptr<const std::vector<std::optional<double>>> lengths)
        : id(id_), cfg(cfg_), idleLengths(std::move(lengths)) {}
    Value id;
    Value cfg;
    std::optional<std::pair<double, double>> offset;
    // Per layer: its skeleton's "idle" length (none for an image), shared by every object of the
    // description (none at all: no layer has one), and a start time given to it (as far as one is).
    std::shared_ptr<const std::vector<std::optional<double>>> idleLengths;
    StartTimes startTimes;
    // The description's "scale" as the kept plan read it (none: no scale table), when it did.
    bool scaleRead = false;
    std::optional<std::pair<double, double>> scale;
  };
  // Builds the layers of a description (what loadConfig does after the root prop).
  void buildLayers(const Value& id, const Value& cfg, const std::optional<std::pair<double, double>>& offset,
                   const StartTimes* startTimes);
  // The kept description when the object's layers may wait: only images and skeletons of the
  // engine's own runtime whose data reads; none otherwise.
  static std::unique_ptr<WaitingLayers> waitingLayersFor(const Value& id, const Value& cfg);
  // loadConfig for a subclass that knows its description may wait (its layers are built alike
  // now or later): the root prop now, as loadConfig makes it for no description, and `cfg` kept
  // waiting as it is, built when first asked for or shown.
  void loadConfigWithLayersWaiting(const Value& id, const Value& cfg);
  // Waiting layers built in place; a const accessor builds them too.
  void built() const {
    if (_waitingLayers) const_cast<GameObject*>(this)->buildWaitingLayers();
  }
  // After waiting layers are built and caught up: what a subclass set meanwhile that reaches its
  // layers (its skeletons' start times, its own priorities and animations).
  virtual void onWaitingLayersBuilt() {}
  void runWhenLayersBuilt();
  // How many times a priority was set while layers waited (the build's catch-up not counted).
  std::uint64_t waitingPriorityWrites() const { return _waitingPriorityWrites; }
  void _setupSkeletonProp(const GameObjectChildPtr& skeleton, const Value& id, const Value& uniqueId);
  // Starts, angles and schedules the stop and destruction of a new particle child.
  void _setupParticleTimers(const GameObjectChildPtr& particle, const Value& record);
  void tag(const platform::gfx::PropPtr& p, const Value& id) const;
  std::weak_ptr<GameObject> weakSelf() const;
  // Whether a frame-animation child is the one its frame id indexes.
  bool isIndexedAnimation(const GameObjectChildPtr& animation) const;

  // The id and the offset lead the members: a save reads them of every object of a colony, and
  // next to the object's first bytes they come in with the line it reads anyway.
  Value _id;
  // Set by subclasses before loadConfig.
  std::optional<std::pair<double, double>> _objectOffset;
  platform::gfx::LayerPtr _layer;
  std::vector<Child> _props;
  std::shared_ptr<CullingCamera> _camera;
  bool _visible = true;
  double _pastPriority = -1;
  double _priorityOffset = 0;
  bool _stoppedAnimations = false;
  bool _prioritySet = false;
  std::uint64_t _waitingPriorityWrites = 0;
  bool _deferNextLayers = false;
  std::unique_ptr<WaitingLayers> _waitingLayers;
  std::vector<std::function<void()>> _whenLayersBuilt;
  ListWhenMade<platform::gfx::PropPtr> _cachedImages;
  ListWhenMade<GameObjectChildPtr> _cachedSkeletons;
  ListWhenMade<GameObjectChildPtr> _cachedParticles;
  ListWhenMade<std::pair<Value, GameObjectChildPtr>> _cachedAnimControllers;
  ListWhenMade<std::pair<std::string, platform::gfx::PropPtr>> _namedProps;
  std::vector<TimerPtr> _timers;
  // The culling answer last written into the root prop's fields, with those fields (held) and
  // their write count just after: an unchanged answer is not written again every frame.
  std::optional<bool> _seenAnswer;
  Value _seenFields;
  std::uint64_t _seenVersion = 0;
  // The handle every tagged prop of the object holds (see tag); nil until the first tag.
  mutable Value _handle;
};

using GameObjectPtr = std::shared_ptr<GameObject>;

}  // namespace kelmora
