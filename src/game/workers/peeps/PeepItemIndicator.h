#pragma once
// The goods a worker carries, drawn as a stack of crates tinted in the item's colour with the
// item's icon on top: one crate for an item carried by hand, one per item of a car's load. The
// crates stand above the worker, turn with its heading between a straight and a diagonal crate
// image, sort in front of or behind the figure by heading, and bob with the 9 frames of the
// "carry" walk, following offsets read once per run from a skeletal-animation export.
//
// Every worker owns one. The worker calls updateBoxes when what it carries changes (and at
// restore), updateDirection when one of its figures picks a direction, setPriority with its own
// draw priority, and updatePosition every frame of the "carry" animation.
//
// Direction rows and their offsets are class-wide and computed once, shared by all workers; the
// per-frame call reads a precomputed offset and moves one prop.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Object.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Math.h"
#include "platform/gfx/Prop.h"

namespace korvane {

class Peep;

class PeepItemIndicator : public kelmora::Object {
  KEL_CLASS(PeepItemIndicator, "korvane.game.map.peeps.PeepItemIndicator", kelmora::Object)
 public:
  static constexpr double BOX_DISTANCE = 0;
  static constexpr double BOX_HEIGHT = 30;
  static constexpr double BOX_SIZE = 25;
  static constexpr std::array<double, 2> ICON_SIZE = {15, 10};
  static constexpr double ICON_HEIGHT = 9;
  static constexpr double BOX_STACKING_HEIGHT = 18;
  static constexpr int CARRY_ANIM_FRAMES = 9;
  static constexpr const char* OFFSETS_FILE = "peeps/carry_box_spine.json";
  static constexpr const char* STRAIGHT_IMAGE = "transports/cargo_box_0.png";
  static constexpr const char* DIAGONAL_IMAGE = "transports/cargo_box_45.png";

  // One frame's crate offset: x, y and an angle in degrees.
  struct BoxOffset {
    double x = 0, y = 0, angle = 0;
  };
  struct DirectionRow {
    double depth = 0;
    bool diagonal = false;
    // The anchor's offset, computed on the first turn to the direction.
    std::optional<kelmora::platform::gfx::Vec2> offset;
    // The 9 frame offsets of the carry walk (walking rows only), once read.
    std::vector<BoxOffset> box;
  };
  using DirectionTable = std::map<int, DirectionRow>;

  // Per direction key in degrees (0 up the screen, 90 left, 180 down, 270 right).
  static DirectionTable& PeepDirectionData();
  static DirectionTable& VehicleDirectionData();
  // Set once the offsets have been read or tried (class-wide; a failure is not retried).
  static bool& BoxOffsetsBaked();
  // The bundle document the offsets are read from (OFFSETS_FILE; tests point it elsewhere).
  static std::string& offsetsDocument();
  // Forgets the computed offsets and the read, and reads OFFSETS_FILE again at the next indicator.
  static void resetForTest();

  // Builds the anchor (hung from the worker's prop, among its props) and the icon, everything
  // hidden but the anchor, and reads the frame offsets once per run.
  void initialize(const std::shared_ptr<Peep>& peep);
  void updateBoxes();
  void updateDirection(double direction);
  void setPriority(double priority);
  void updatePosition();
  // destroy() (idempotent) takes the anchor, the icon and every crate off the worker's layer.

  const kelmora::platform::gfx::PropPtr& getAnchor() const { return prop; }
  const kelmora::platform::gfx::PropPtr& getIcon() const { return _itemProp; }
  const std::vector<kelmora::platform::gfx::PropPtr>& getBoxes() const { return _boxProps; }
  int getNumBoxes() const { return _numBoxes; }
  bool isDiagonal() const { return _diagonal; }
  double getDepth() const { return _depth; }
  std::optional<int> getDirection() const { return _direction; }

  // The anchor.
  kelmora::platform::gfx::PropPtr prop;

 protected:
  void onDestroy() override;

 private:
  void _bakeBoxOffsets();
  std::shared_ptr<kelmora::platform::gfx::Deck> crateDeck() const;
  kelmora::platform::gfx::LayerPtr layer() const;

  std::vector<kelmora::platform::gfx::PropPtr> _boxProps;
  kelmora::platform::gfx::PropPtr _itemProp;
  std::weak_ptr<Peep> _peep;
  double _depth = 0;
  bool _diagonal = false;
  std::optional<int> _direction;
  kelmora::platform::gfx::Vec2 _directionOffset{0, 0};
  int _numBoxes = 0;
  std::string _itemType;
  double _priority = 0;
  static inline kelmora::LoggerHandle log_{"korvane.game.map.peeps.PeepItemIndicator"};
};

}  // namespace korvane
