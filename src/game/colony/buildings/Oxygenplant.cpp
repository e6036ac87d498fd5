#include "game/colony/buildings/Oxygenplant.h"

#include <algorithm>
#include <typeinfo>
#include <cstdint>

#include "game/core/EconomyData.h"
#include "kelmora/foundation/serialization/Serializer.h"

namespace korvane::colony {

using kelmora::Value;

namespace {
void addOxygen(double amount) {
  if (amount == 0) return;
  if (EconomyData* ledger = EconomyData::current()) ledger->setOxygenDelta(amount);
}
}  // namespace

void Oxygenplant::loadConfig(const Value& id, const Value& record, int variation, int rotation) {
  ExtendableBuilding::loadConfig(id, record, variation, rotation);
  _oxygen = record["oxygen"].asNumber(0);
  _residenceDistance = record["residence_distance_limit"].asNumber(0);
}

void Oxygenplant::initializeAfterConstruction(const Value& constructionData, const Value& accessCells) {
  _working = true;
  ExtendableBuilding::initializeAfterConstruction(constructionData, accessCells);
  addOxygen(_oxygen);
  _updateAnimation();
  _forceSkeletonUpdate();
}

void Oxygenplant::onDeserialized() {
  ExtendableBuilding::onDeserialized();
  if (isDestroyed()) return;
  _working = true;
  addOxygen(getTotalOxygen());
  refresh();
  _updateAnimation();
  _forceSkeletonUpdate();
}

void Oxygenplant::destroy() {
  if (isDestroyed()) return;
  addOxygen(-_oxygen);
  ExtendableBuilding::destroy();
}

double Oxygenplant::getBonusOxygen() const {
  double total = 0;
  for (const auto& extension : _extensions) total += extension->getBonus();
  return total;
}

void Oxygenplant::addExtension(const std::shared_ptr<korvane::Building>& extension) {
  if (!extension) return;
  ExtendableBuilding::addExtension(extension);
  addOxygen(extension->getBonus());
}

void Oxygenplant::removeExtension(const std::shared_ptr<korvane::Building>& extension) {
  // Only a linked extension's bonus is in the colony's oxygen.
  if (!extension || std::find(_extensions.begin(), _extensions.end(), extension) == _extensions.end()) return;
  addOxygen(-extension->getBonus());
  ExtendableBuilding::removeExtension(extension);
}

void Oxygenplant::_forceSkeletonUpdate() {
  auto pose = [this] {
    for (const auto& child : getChildren()) {
      if (child.is(kelmora::GameObjectChild::Kind::Skeleton)) child.animated->forceUpdate();
    }
  };
  if (!hasWaitingLayers()) {
    pose();
    return;
  }
  // Waiting layers are posed once built, as they would have been now. Their build gives them the
  // latest priority before this pose; a priority set after now would have ordered (and eased)
  // the images from the pose, so it is given again after it.
  const std::uint64_t asked = waitingPriorityWrites();
  whenLayersBuilt([this, asked, pose] {
    pose();
    if (waitingPriorityWrites() != asked) kelmora::GameObject::setPriority(_pastPriority);
  });
}

bool Oxygenplant::writeSaveRecord(kelmora::SaveRecordWriter& out) {
  if (typeid(*this) != typeid(Oxygenplant)) return false;
  writeExtendableRecord(out);
  return true;
}

}  // namespace korvane::colony
