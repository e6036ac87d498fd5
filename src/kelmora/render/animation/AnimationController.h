#pragma once
// Plays the frame animations of one file on one prop.
//
//   transform prop            (positioned and parented by the owner)
//     └─ main prop            (carries the fields `size` {w, h}, `offset` {x, y} and optionally
//          │                   `extra_offset` {x, y}; it is in a layer and draws nothing itself;
//          │                   the controller moves it to the frame's offset)
//          ├─ part prop "body"     priority = main + 1
//          └─ part prop "look"     priority = main + 2 ...
//
// Each part (a body, a look, a layer of colour) shows the frame of its own name; part props are
// in the main prop's layer, follow its location, visibility and colour, and may carry their own
// colour and shader ("hsv", "lightness", "saturation"). Frames show at the main prop's size.
//
// Use:
//   auto c = AnimationController::create(Value::record({{"frame_animation", "peeps/peep.json"}}),
//                                        mainProp, Value::list({"worker_male"}));
//   c->setToClosestDirection("walk", angle);   // or c->set("idle", 90)
//   c->update(dt);                              // from the owner's update
//   c->destroy();
//
// Each part draws through a deck of its own that takes over the placement of the frame it shows;
// the frame decks themselves are shared by every controller of the file and never change, so
// controllers of different sizes can play the same file. Part shaders with a colour map draw
// with a two-texture deck: the frame's texture in slot 1, the colour map in slot 2.
//
// Colour maps of the "lightness" and "saturation" part shaders come from
// config.misc.customizations.types[<shader>] = {path = "peeps/colors/", filename = "map_${value}.png"}:
// `${value}` is filled with the fifth component of the part's colour.
//
// The owner may be told of every direction pick (AnimationOwner) and of every completed run
// (setOnFinishCallback). Everything happens on the game thread.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelmora/render/animation/AnimationService.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Prop.h"

namespace kelmora {

// An owner that wants to know which animation and direction a direction pick chose.
class AnimationOwner {
 public:
  virtual ~AnimationOwner() = default;
  virtual void _onSetAnimation(const std::string& animation, double direction) = 0;
};

class AnimationController;
using AnimationControllerPtr = std::shared_ptr<AnimationController>;

class AnimationController : public Object {
  KEL_CLASS(AnimationController, "kelmora.animation.AnimationController", Object)
 public:
  using FinishCallback = std::function<void(AnimationController& controller)>;

  // The colour of a part without its own.
  static constexpr platform::gfx::Color FALLBACK_COLORS{1, 1, 1, 1};

  AnimationController() = default;
  ~AnimationController() override;

  // A controller built by initialize.
  static AnimationControllerPtr create(const Value& cfg, const platform::gfx::PropPtr& prop, const Value& parts = {},
                                       const Value& partColors = {}, const Value& partShader = {});

  // Builds the transform and part props and loads cfg.frame_animation. `parts`: list of part
  // names ({"1"} when none); `partColors[k]`: {r, g, b, a[, map]} or hex text for the k-th part;
  // `partShader[k]`: "hsv", "lightness", "saturation" (any case) or nothing. cfg may also set
  // `strong_shader_cache` (colour maps in the strong texture cache).
  void initialize(const Value& cfg, const platform::gfx::PropPtr& prop, const Value& parts = {}, const Value& partColors = {},
                  const Value& partShader = {});
  // Loads the file through the service, takes its named animations and prepares every part on
  // every one of them.
  void load(const std::string& file);

  // Plays the named animation in the direction; nothing changes when it is already playing.
  // An unknown name or direction leaves no animation current (the parts keep their frames).
  void set(const std::string& animation, double direction = 0);
  // Plays the direction of the named animation nearest to `angle` degrees (the shorter way
  // round; on a tie the smaller direction), then tells the owner. The same angle and name as
  // the previous pick cost nothing.
  void setToClosestDirection(const std::string& animation, double angle);
  // Advances by `delta` seconds.
  void update(double delta);
  // Back to the first frame of the current animation.
  void reset();
  // Jumps to the start of a random frame of the current animation.
  void randomize();
  // Resets, empties every part prop and forgets the current animation and the last name.
  void stop();

  // When true, reaching the end of an animation stops the controller (unless a finish callback
  // is set: it winds the time back first).
  void setPlayOnce(bool playOnce) { _playOnce = playOnce; }
  // `func(controller)` each time the elapsed time reaches the animation's length; with
  // `clearOnCallback` only the next time. An empty function removes it.
  void setOnFinishCallback(FinishCallback func, bool clearOnCallback = false);
  // The owner, held weakly; told of every direction pick when it is an AnimationOwner.
  void setObject(const ObjectPtr& owner) { _object = owner; }
  ObjectPtr getObject() const { return _object.lock(); }

  // Every part prop's priority becomes p plus its 1-based position; the main prop keeps its own.
  void setPriority(double p);
  // The main prop's colour; the part props follow through their colour link.
  void setColor(const platform::gfx::Color& color);
  void setColor(const Value& color);
  void setVisible(bool visible);
  // Takes the main and part props out of their layer and drops the transform prop. The
  // controller plays nothing afterwards; calling it again does nothing.
  void destroy();

  const platform::gfx::PropPtr& getTransformProp() const { return _transformProp; }
  const platform::gfx::PropPtr& getMainProp() const { return _prop; }
  double getTime() const { return _elapsedTime; }
  const AnimationDataPtr& getCurrentAnimation() const { return _current; }
  const std::string& getLastAnimation() const { return _lastAnimation; }
  const std::vector<std::string>& getParts() const { return _parts; }
  platform::gfx::PropPtr getPartProp(const std::string& part) const;
  // The frame deck last shown on the part, or none.
  ImageDeckPtr getShownFrame(const std::string& part) const;
  // The deck the part draws through (it takes over the shown frame's placement).
  ImageDeckPtr getPartDeck(const std::string& part) const;
  bool isDestroyed() const { return _destroyed; }

 private:
  struct Part {
    std::string name;
    int depth = 0;
    platform::gfx::PropPtr prop;
    ImageDeckPtr drawDeck;         // what the part prop shows
    platform::gfx::TexturePtr colorMap;      // slot 2 of a two-texture part, else none
    ImageDeckPtr shown;            // the frame deck last shown
  };

  void applyShader(Part& part, const Value& colorValue, const Value& shaderValue, const Value& cfg);
  // Step 5 of an update: shows every part's frame at the elapsed time where it changed.
  void showFrames();
  void showFrame(Part& part, const ImageDeckPtr& frame);
  void forgetShown();
  Part* findPart(const std::string& name);
  const Part* findPart(const std::string& name) const;

  platform::gfx::PropPtr _prop;
  platform::gfx::PropPtr _transformProp;
  platform::gfx::LayerPtr _layer;
  std::vector<std::string> _parts;
  std::vector<Part> _partProps;
  NamedAnimationsPtr _animations;
  AnimationDataPtr _current;
  std::string _lastAnimation;
  std::optional<double> _lastAngle;
  double _elapsedTime = 0;
  bool _playOnce = false;
  FinishCallback _onFinishCallback;
  bool _clearOnCallback = false;
  std::weak_ptr<Object> _object;
  bool _destroyed = false;
};

}  // namespace kelmora
