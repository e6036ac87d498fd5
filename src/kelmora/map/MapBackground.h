#pragma once
// What the map asks of the background tile map drawn beneath everything on its layer. The
// background class registers itself as the map's default; a map can also be given another one.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"

namespace kelmora {

class MapBackground {
 public:
  // How the background orders its props: layers whose names pass `layers` take the y-based
  // order; otherwise, when given, every layer is ordered from `customOrder` on.
  struct Order {
    std::function<bool(const std::string& layerName)> layers;
    std::optional<double> customOrder;
  };

  virtual ~MapBackground() = default;
  // A quad tree of background props that the caller keeps.
  virtual void setPropTree(std::shared_ptr<Object> tree) = 0;
  // The priority of a world height, for props ordered by y.
  virtual void setCustomOrderFunc(std::function<double(double y)> order) = 0;
  virtual void load(const platform::gfx::PropPtr& parent, const Value& data, const std::string& folder, const Order& order) = 0;
  // The final order after loading: the priority above which the map draws.
  virtual double getOrder() const = 0;
  virtual void disableRendering() = 0;
  virtual void enableRendering() = 0;
  virtual platform::gfx::PropPtr getMainProp() const = 0;
};

using MapBackgroundPtr = std::shared_ptr<MapBackground>;
// Builds a background on the map's layer.
using MapBackgroundFactory = std::function<MapBackgroundPtr(const platform::gfx::LayerPtr& layer)>;

}  // namespace kelmora
