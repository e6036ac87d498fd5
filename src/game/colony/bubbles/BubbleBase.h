#pragma once
// A map bubble: a skeleton-animated marker drawn over something on a map that keeps a steady size
// on screen, growing and lifting as the camera zooms out. While registered with the game
// controller's bubble loop (addMapBubble) its update runs every frame; destroy takes it out.
//
// Zoom scaling: z = (the camera's true zoom - soft minimum) / (soft maximum - soft minimum) + 1,
// so 1 at the soft minimum and 2 at the soft maximum (beyond either while the camera overshoots);
// the limits are read on first use and kept. The scale is z times the zoom coefficient, the lift z
// times the move coefficient; the location is the offset, lifted by it (and moved sideways by the
// horizontal move coefficient's share of it), plus the extra offset. In the special case the
// height follows the zoom from a fixed 250 instead. The location is relative to the parent when
// the bubble hangs from its structure's prop, a world position otherwise.

#include <functional>
#include <utility>
#include <memory>
#include <optional>
#include <string>

#include "kelmora/map/GameObject.h"
#include "kelmora/map/Map.h"
#include "kelmora/map/MapTypes.h"
#include "platform/core/Engine.h"
#include "platform/core/Value.h"

namespace korvane {

class BubbleBase : public kelmora::GameObject {
  KEL_CLASS(BubbleBase, "korvane.game.map.bubbles.BubbleBase", kelmora::GameObject)
 public:
  // Defaults of the scaling.
  static constexpr double ZOOM_COEFFICIENT = 1.1;
  static constexpr double MOVE_COEFFICIENT = 500;
  // World units of lift per unit of the structure's vertical size.
  static constexpr double OFFSET_BY_VERTICAL_SIZE = 90;
  // The vertical size of a structure that reports none.
  static constexpr double DEFAULT_VERTICAL_SIZE = 3;
  // Added to every draw priority the bubble is given, so it draws above what it marks.
  static constexpr double PRIORITY_OFFSET = 100000;

  explicit BubbleBase(kelmora::platform::gfx::LayerPtr layer);

  // Builds the bubble from a deep copy of the layer description: its first layer is raised by
  // 90 times (the structure's vertical size + 1) over its own offset, or put at 0 without a
  // structure.
  void initialize(const std::shared_ptr<kelmora::GameObject>& structure, const kelmora::Value& configID,
                  const kelmora::Value& layerConfig, const kelmora::Value& specialCase = {});
  // The extra displacement added to every location.
  void setOffset(const kelmora::MapPair& offset) { _offset = offset; }
  const kelmora::MapPair& getOffset() const { return _offset; }
  // The share of the lift applied sideways (the space map's buttons move aside as they lift).
  void setHorizontalMoveCoefficient(double coefficient) { _horizontalMoveCoefficient = coefficient; }
  // Plays the animation on every skeleton; a one-off one calls back when it ends and then loops
  // the idle animation when one is named.
  void switchAnimation(const std::string& anim, bool loop = false, std::function<void()> callback = {},
                       const std::string& idleAnim = {});
  // Takes the bubble out of the bubble loop, then destroys it.
  void destroy() override;

  // The zoom scaling; absent arguments take the defaults (and an offset of {0, 0}).
  void _scaleBubbleSize(std::optional<double> zoomCoefficient = {}, std::optional<double> moveCoefficient = {},
                        std::optional<kelmora::MapPair> offset = {});

 protected:
  // A bubble of the class made on the layer and initialized with the rest.
  template <typename T, typename... Args>
  static std::shared_ptr<T> make(kelmora::platform::gfx::LayerPtr layer, Args&&... args) {
    auto bubble = std::make_shared<T>(std::move(layer));
    bubble->initialize(std::forward<Args>(args)...);
    return bubble;
  }
  // A pointer over a cell remembers it with the colony map of the moment.
  void rememberCell(std::optional<kelmora::MapPair> cell);
  // The world position of the remembered cell when there is no structure, else the zero offset.
  kelmora::MapPair cellOffset(const kelmora::MapPair& zero) const;
  std::shared_ptr<BubbleBase> self() { return std::static_pointer_cast<BubbleBase>(weakSelf().lock()); }
  void addToBubbleLoop();
  void removeFromBubbleLoop();

  std::weak_ptr<kelmora::GameObject> _structure;
  bool _hasStructure = false;
  kelmora::Value _specialCase;
  kelmora::MapPair _offset;
  double _horizontalMoveCoefficient = 0;
  std::optional<double> _zoomMin, _zoomMax;
  std::optional<kelmora::MapPair> _cell;
  std::weak_ptr<kelmora::Map> _map;
  kelmora::TimerPtr _animationTimer;
};

}  // namespace korvane
