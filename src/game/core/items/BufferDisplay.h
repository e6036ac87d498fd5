#pragma once
// The progress badge of one production recipe over its building: a ring that fills while a run
// goes and the count of the building's finished items of the recipe's first output. It only shows
// state; the production buffer and the building drive it. Hidden, it keeps its place and count
// and draws nothing. Over an owner whose look waits to be built, the badge's skeleton is made with
// that look, carrying what was set meanwhile.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/render/spine/SpineObject.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"

namespace korvane {

class ProductionBuilding;

class BufferDisplay : public kelmora::Object {
  KEL_CLASS(BufferDisplay, "korvane.game.items.BufferDisplay", kelmora::Object)
 public:
  static constexpr const char* FILE = "ui/popups/resource_item_progress.json";
  static constexpr const char* COUNT_TAG = "RESOURCE_BOX_COUNT";

  // Builds the badge on the owner's layer, above the owner, hidden, with count and progress 0
  // (the skeleton waits for the owner's layers when they wait).
  void initialize(const std::shared_ptr<ProductionBuilding>& owner, const std::string& itemType);
  void setCount(int count);
  // Without a count, the owner's held output items of the badge's type (0 without such a slot).
  void updateCount(std::optional<int> count = std::nullopt);
  // In the owner's coordinates.
  void setPos(double x, double y);
  // Acts only on a change.
  void setVisible(bool visible);
  // 0 to 1: the ring is held at that fraction of its animation.
  void setProgress(double progress);

  const std::string& getItemType() const { return _type; }
  int getCount() const { return _count; }
  bool isVisible() const { return _visible; }
  double getProgress() const { return _progress; }
  // The badge's skeleton (the owner's waiting layers are built first, as the owner's own
  // accessors do); null before initialize or when its file could not be read.
  const kelmora::spine::SpineObjectPtr& getSkeleton() const;

 private:
  void makeBadge();
  void writeCount(const kelmora::Value& text);
  void poseProgress();

  std::string _type;
  int _count = 0;
  // The count text last written (blank while hidden), and the place last set.
  kelmora::Value _text;
  std::optional<std::pair<double, double>> _pos;
  // Whether initialize finished: a skeleton made later takes the state set since.
  bool _initialized = false;
  // The skeleton waits for the owner's layers.
  bool _waitingForOwner = false;
  std::weak_ptr<ProductionBuilding> _owner;
  bool _visible = true;
  double _progress = 0;
  kelmora::spine::SpineObjectPtr prop;
  kelmora::platform::gfx::LayerPtr _layer;
  static inline kelmora::LoggerHandle log_{"korvane.game.items.BufferDisplay"};
};

}  // namespace korvane
