#pragma once
// One pile of cargo crates on a building's ground, standing for the items of one type that the
// building holds: the crates are tinted with the item's colour, stacked bottom first, one more
// crate for each further item than the last crate needed (1, 2, 4, 7, 11, ... items), and the
// item's icon floats over the top crate.
//
// The pile's root prop hangs from the building's root prop and is one of the building's props,
// so it moves, reorders and leaves with the building's own drawing; the crates and the icon are
// props of their own in the layer, ordered by setPriority just behind (or, above the hologram,
// just in front of) the building's picture.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Prop.h"

namespace kelmora {
class GameObject;
}

namespace korvane {

class MapItemIndicator : public kelmora::Object {
  KEL_CLASS(MapItemIndicator, "korvane.game.map.objects.MapItemIndicator", kelmora::Object)
 public:
  // A crate is drawn on -BOX_SIZE..BOX_SIZE each way around its location.
  static constexpr double BOX_SIZE = 40;
  static constexpr double BOX_STACKING_HEIGHT = 35;
  // Half width and half height of the icon.
  static constexpr double ICON_WIDTH = 30;
  static constexpr double ICON_HEIGHT_HALF = 20;
  // The icon's height above the top crate.
  static constexpr double ICON_HEIGHT = 18;
  static constexpr const char* BOX_DIAGONAL = "transports/cargo_box_45.png";
  static constexpr const char* BOX_STRAIGHT = "transports/cargo_box_0.png";

  // The number of crates a pile of `items` shows: the largest b with 1 + b(b - 1)/2 <= items.
  static int boxesFor(int items);

  // Picks the diagonal look (one draw of the shared random source) and takes the building's
  // current priority.
  void initialize(const kelmora::platform::gfx::LayerPtr& layer, const std::shared_ptr<kelmora::GameObject>& building,
                  const std::string& itemType);
  // The root's place relative to the building's root prop.
  void setPos(double x, double y);
  // Takes effect at the next setPriority.
  void setAboveHologram(bool above) { _aboveHologram = above; }
  bool isAboveHologram() const { return _aboveHologram; }
  void setNumItems(int items);
  void removeTopBox();
  int getNumBoxes() const { return _numBoxes; }
  // `priority`: the building's draw priority.
  void setPriority(double priority);
  // destroy() (idempotent) takes the root, the icon and every crate out of the layer.

  const kelmora::platform::gfx::PropPtr& getRoot() const { return prop; }
  const std::vector<kelmora::platform::gfx::PropPtr>& getBoxProps() const { return _boxProps; }
  const kelmora::platform::gfx::PropPtr& getItemProp() const { return _itemProp; }
  bool isDiagonal() const { return _diagonal; }
  const std::string& getItemType() const { return _itemType; }

 protected:
  void onDestroy() override;

 private:
  double buildingPriority() const;
  void placeIcon();

  kelmora::platform::gfx::PropPtr prop;
  std::vector<kelmora::platform::gfx::PropPtr> _boxProps;
  kelmora::platform::gfx::PropPtr _itemProp;
  int _numBoxes = 0;
  std::weak_ptr<kelmora::GameObject> _building;
  std::string _itemType;
  kelmora::platform::gfx::LayerPtr _layer;
  bool _diagonal = false;
  bool _aboveHologram = false;
};
using MapItemIndicatorPtr = std::shared_ptr<MapItemIndicator>;

}  // namespace korvane
