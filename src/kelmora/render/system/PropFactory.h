#pragma once
// Builds the drawable things that descriptions ask for: image props, frame-animation props,
// particle props and skeleton objects. It keeps no state; callers own what it builds and take it
// out of its layer.
//
// Image record (imageObject): `texture` (an image name, a list of names for a multi-texture, or
// else the record's first positional element), `size` {w, h} (required), `scale` (1), `uv`
// {xMin, yMin, xMax, yMax} mapped into the atlas frame, `offset`, `pivot`, `color` {r, g, b, a}
// or hex text, `name` (kept in the prop's fields), `shader` (a deck-adapting shader gets the deck
// after its UV rectangle is set, then `shaderparams`), `blend` ("add", "multiply", "alpha",
// "replace", else normal) and `wrap`.
//
// Frame-animation record (frameAnimation): `id`, `offset`, `extra_offset`, `size`, `play_once`,
// `animation`, plus what the controller reads itself. The result is the controller's transform
// prop, from which the main prop hangs; both carry `animationController` and `frameid`.
//
// Particle record (particleObject): `particle`, a file name or {file, scale (1)}, and `offset`.
// The result is the effect's carrier prop (field "particle": the Particle), not started.
//
// Skeleton settings (skeletonObject): the skeleton object's settings record; `spine.runtime`
// picks the runtime: "c++" the native object, "extended" the extended native object (moved by
// `offset`), anything else, none included, the script runtime.

#include <memory>

#include "kelmora/render/animation/AnimationController.h"
#include "kelmora/render/particles/Particle.h"
#include "kelmora/render/spine/SkeletonObject.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Prop.h"

namespace kelmora {

class Logger;

class PropFactory : public Object, public Singleton<PropFactory> {
  KEL_CLASS(PropFactory, "kelmora.system.PropFactory", Object)
 public:
  PropFactory() = default;

  // The image prop of the record, inserted into `layer` when one is given.
  platform::gfx::PropPtr imageObject(const platform::gfx::LayerPtr& layer, const Value& cfg);
  // The transform prop of a new frame-animation controller; `layer` is required.
  platform::gfx::PropPtr frameAnimation(const platform::gfx::LayerPtr& layer, const Value& cfg, const Value& parts = {},
                              const Value& partColors = {}, const Value& partShaders = {});
  // A particle effect made for `layer`, loaded at the record's scale times `scale`; its prop.
  platform::gfx::PropPtr particleObject(const platform::gfx::LayerPtr& layer, const Value& cfg, double scale = 1);

  // The skeleton object of the settings' runtime: a spine::SkeletonObject (script and native
  // runtimes) or a spine::SpineObject (extended); null when none could be made.
  ObjectPtr skeletonObject(const platform::gfx::LayerPtr& layer, const Value& settings, const Value& actions = {},
                           const Value& animationCallbacks = {});

  // "add", "multiply", "alpha", "replace"; anything else is the normal mode.
  static platform::gfx::BlendMode blendMode(const Value& v);

  static Logger& logger();
};

}  // namespace kelmora
