#pragma once
// The yes/no questions a colony building answers about its state, which its status icons and the
// HUD's building panel show. Every colony building answers them (BuildingOf), the kinds the icons
// concern override their answers.

#include <memory>
#include <optional>
#include <utility>

#include "platform/core/Value.h"

namespace korvane {
class StaffSlots;
}

namespace korvane::colony {

class BuildingIndicator;

class BuildingStatus {
 public:
  virtual ~BuildingStatus() = default;
  // The player's switch is on.
  virtual bool isIndicatorEnabled() const = 0;
  virtual bool isIndicatorNoEnergy() const = 0;
  virtual bool isIndicatorUnreachable() const = 0;
  virtual bool isIndicatorNoStaff() const = 0;
  virtual bool isIndicatorNoInput() const = 0;
  virtual bool isIndicatorFullStorage() const = 0;
  virtual bool canConfirmUpgrade() const = 0;
  virtual bool isStorageFilled() const = 0;
  virtual bool isPrioritized() const = 0;
  // Every answer above at once, for the status icons, which ask all of them of every building
  // several times per load. The default asks them one by one; a final kind may answer them
  // without a call per question. All of them are plain reads of the building's state.
  struct IndicatorAnswers {
    bool enabled, noEnergy, unreachable, noStaff, noInput, fullStorage, canUpgrade, storageFilled, prioritized;
    // Given by a kind that knows it runs no expedition; else the building's expedition is asked.
    std::optional<bool> expeditionFinished;
  };
  virtual IndicatorAnswers indicatorAnswers() const {
    return {isIndicatorEnabled(), isIndicatorNoEnergy(), isIndicatorUnreachable(), isIndicatorNoStaff(), isIndicatorNoInput(),
            isIndicatorFullStorage(), canConfirmUpgrade(), isStorageFilled(), isPrioritized(), std::nullopt};
  }
  // The catalogue's `indicator_offset` of the building's id, 0 when absent.
  virtual double getIndicatorOffset() const = 0;
};

// What the selection row and its panel do to and read of a colony building of any class.
class PlayerControls {
 public:
  virtual ~PlayerControls() = default;
  virtual void toggleEnable() = 0;
  virtual bool canUpgrade() const = 0;
  virtual bool canExtend() const = 0;
  // The catalogue id of its extension building, nil when it has none.
  virtual kelmora::Value getExtensionId() const = 0;
  virtual const std::shared_ptr<BuildingIndicator>& getIndicator() const = 0;
  // Its staff places, none for kinds without staff.
  virtual const std::shared_ptr<StaffSlots>& getStaff() const = 0;
};

// How the factory loads a colony building of any class: the object offset first (every layer is
// drawn shifted by it), then the catalogue record with its 1-based variation and rotation.
class CatalogueLoad {
 public:
  virtual ~CatalogueLoad() = default;
  virtual void setObjectOffset(std::optional<std::pair<double, double>> offset) = 0;
  virtual void loadConfig(const kelmora::Value& id, const kelmora::Value& record, int variation, int rotation) = 0;
};

// What a construction site and the placement do to a colony building of any class: the number
// that fixes its cost, time and remains, and the set-up once it stands finished (the site's data
// for it and the site's access cells with their reach flags).
class ConstructionSteps {
 public:
  virtual ~ConstructionSteps() = default;
  virtual void setConstructionNumber(std::optional<int> number) = 0;
  virtual std::optional<int> getConstructionNumber() const = 0;
  virtual void initializeAfterConstruction(const kelmora::Value& constructionData, const kelmora::Value& accessCells) = 0;
};

// A building that can say which input it waits for (item type id, nothing when none).
class MissingInputSource {
 public:
  virtual ~MissingInputSource() = default;
  virtual kelmora::Value getMissingInputType() = 0;
};

// A building whose expedition can be finished (the expedition centre).
class ExpeditionStatus {
 public:
  virtual ~ExpeditionStatus() = default;
  virtual bool isExpeditionFinished() const = 0;
};

}  // namespace korvane::colony
