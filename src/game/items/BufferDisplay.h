#pragma once
// The progress and count badge of one production run over its building. For now it only keeps
// what it was told (count, place, visibility, progress) and draws nothing; the buffer and the
// building drive it through the operations the drawn badge will have.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Object.h"

namespace korvane {

class ProductionBuilding;

class BufferDisplay : public kelmora::Object {
  KEL_CLASS(BufferDisplay, "korvane.game.items.BufferDisplay", kelmora::Object)
 public:
  void initialize(const std::shared_ptr<ProductionBuilding>& owner, const std::string& itemType);
  void setCount(int count) { _count = count; }
  // Without a count, the owner's held output items of the badge's type.
  void updateCount(std::optional<int> count = std::nullopt);
  void setPos(double x, double y) { _x = x, _y = y; }
  void setVisible(bool visible) { _visible = visible; }
  void setProgress(double progress) { _progress = progress; }

  const std::string& getItemType() const { return _itemType; }
  int getCount() const { return _count; }
  bool isVisible() const { return _visible; }
  double getProgress() const { return _progress; }

 private:
  std::weak_ptr<ProductionBuilding> _owner;
  std::string _itemType;
  int _count = 0;
  bool _visible = false;
  double _progress = 0;
  double _x = 0;
  double _y = 0;
};

}  // namespace korvane
