#pragma once
// A building that takes extension buildings beside it, each adding its bonus to the owner's
// efficiency (farms, power and oxygen plants). Placement, construction sites and demolition ask
// an owner through this base; the colony's class implements it from above. The defaults describe
// a building that takes no extensions.

#include <memory>
#include <optional>
#include <vector>

#include "game/buildings/Building.h"
#include "platform/core/Value.h"

namespace korvane {

class ExtendableBuilding : public Building {
  KEL_CLASS(ExtendableBuilding, "korvane.game.map.buildings.ExtendableBuilding", Building)
 public:
  using ExtensionList = std::vector<std::shared_ptr<Building>>;

  using Building::Building;

  // The catalogue id of the extension kind this building takes.
  virtual kelmora::Value getExtensionId() const { return {}; }
  // In the order they were added.
  virtual const ExtensionList& getExtensions() const {
    static const ExtensionList none;
    return none;
  }
  // How far from the owner an extension may stand, in cells.
  virtual int getExtensionDistance() const { return 0; }
  // Set while an extension is being placed or built.
  virtual void setIsConstructingExtension(bool /*constructing*/) {}
  virtual bool isConstructingExtension() const { return false; }
  virtual bool hasMaxExtensions() const { return true; }
  virtual bool canExtend() const { return false; }
  // Links a finished extension: it counts for the owner from now on.
  virtual void addExtension(const std::shared_ptr<Building>& /*extension*/) {}
  virtual void removeExtension(const std::shared_ptr<Building>& /*extension*/) {}
  // Demolishes every extension, leaving none.
  virtual void removeExtensions() {}
  // An oxygen plant's own output; nothing for other owners.
  virtual std::optional<double> getOxygen() const { return std::nullopt; }
};

}  // namespace korvane
