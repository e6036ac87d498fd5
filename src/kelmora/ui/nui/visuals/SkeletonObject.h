#pragma once
// What a panel's skeleton visual needs of a skeleton object. The rendering services' skeleton
// objects implement it; the kit builds them through the factory installed with
// setSkeletonObjectFactory (tests install fakes). Without one the kit builds them through the prop
// factory and adapts them (visuals/SkeletonAdapter.h).

#include <functional>
#include <memory>
#include <string>

#include "kelmora/foundation/touches/Touch.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Prop.h"

namespace kelmora::nui {

class SkeletonObject {
 public:
  using SlotCallback = std::function<Value(const TouchPtr& touch)>;
  virtual ~SkeletonObject() = default;

  virtual void start() = 0;
  virtual void stop() = 0;
  virtual void update(double deltaTime) = 0;
  // Into the layer (the remembered one when null), with its show animation when it has one.
  virtual void show(const platform::gfx::LayerPtr& layer) = 0;
  virtual void hide() = 0;
  // True while a hide animation plays (the skeleton leaves the layer at its end).
  virtual bool isHiding() const = 0;
  virtual void destroy() = 0;
  // The root prop: the kit places, parents and orders the skeleton through it.
  virtual platform::gfx::PropPtr getMainProp() const = 0;
  virtual void setPriority(double priority) = 0;
  virtual void setScissorRect(const platform::gfx::ScissorRectPtr& rect) = 0;

  // Slot callbacks and press actions. `touchType` nil with a callback: the short form (released
  // over the slot's attachment).
  virtual void onTouch(const std::string& slot, const Value& attachment, const Value& touchType,
                       SlotCallback callback) = 0;
  virtual void clearTouch(const std::string& slot, const Value& attachment, const Value& touchType) = 0;
  virtual void lock(bool locked) = 0;
  // A slot with a touch-down callback under the point (layer frame), whose name is touchable.
  virtual bool hasTouchableOnPoint(double x, double y) = 0;
  virtual bool onTouchEnter(const TouchPtr& touch) = 0;
  virtual bool onTouchMove(const TouchPtr& touch) = 0;
  virtual bool onTouchCancel(const TouchPtr& touch) = 0;
  virtual bool onTouchRelease(const TouchPtr& touch) = 0;
  virtual bool onMouseMove(const TouchPtr& touch) = 0;
};
using SkeletonObjectPtr = std::shared_ptr<SkeletonObject>;

// Builds the skeleton object of a description's `spine` table (the whole description is passed,
// its `spine` already carrying `runtime` and the construction scale).
using SkeletonObjectFactory = std::function<SkeletonObjectPtr(const Value& description)>;
void setSkeletonObjectFactory(SkeletonObjectFactory factory);
const SkeletonObjectFactory& skeletonObjectFactory();

// The runtime key the kit writes into a spine table that has none.
inline constexpr const char* kDefaultSkeletonRuntime = "extended";

}  // namespace kelmora::nui
