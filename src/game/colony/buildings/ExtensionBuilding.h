#pragma once
// A building that extends another one beside it (a farm bed, a solar panel): it adds its bonus to
// its owner's efficiency for as long as it stands, working from the moment it is finished whatever
// the colony's energy, its switch or its reach. Its owner is not saved: the owner relinks it by
// its cell after a load.

#include <memory>
#include <type_traits>

#include "game/buildings/ExtendableBuilding.h"
#include "game/colony/buildings/Building.h"

namespace korvane::colony {

class ExtensionBuilding final : public BuildingOf<korvane::Building> {
  KEL_CLASS(ExtensionBuilding, "game.map.buildings.ExtensionBuilding", korvane::Building)
 public:
  // The task queue is accepted and ignored: an extension has no work.
  explicit ExtensionBuilding(kelmora::platform::gfx::LayerPtr layer, std::shared_ptr<TaskQueue> taskQueue = nullptr);

  // The building's load, then the catalogue bonus.
  void loadConfig(const kelmora::Value& id, const kelmora::Value& record, int variation, int rotation) override;
  using BuildingOf::loadConfig;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  // A colony holds extensions by the thousand: their record, the building's, is written straight
  // into the save. Should this kind ever save a record of its own, this goes with it.
  bool writeSaveRecord(kelmora::SaveRecordWriter& out) override {
    writeBuildingRecord(out);
    return true;
  }
  // The building's steps, working at once, then the owner on the construction data's "ownerCell"
  // links it and has no extension under way any more. Without "ownerCell" it stays unowned.
  void initializeAfterConstruction(const kelmora::Value& constructionData, const kelmora::Value& accessCells) override;

  // An oxygen plant's bonus is a share of its own output, in whole percent; any other owner's is
  // the bonus itself in percent.
  double getBonusPercentage() const;
  std::shared_ptr<korvane::ExtendableBuilding> getOwner() const { return _owner.lock(); }
  void setOwner(const std::shared_ptr<korvane::ExtendableBuilding>& owner) { _owner = owner; }
  // Detaches from the owner, then has the colony's demolition take it down.
  void remove();

  // A colony holds extensions by the thousand, and a load asks each of them every status question
  // several times: the class is final, so the answers are read without a call per question.
  IndicatorAnswers indicatorAnswers() const override {
    static_assert(!std::is_base_of_v<ExpeditionStatus, ExtensionBuilding>, "an extension runs no expedition");
    return {isIndicatorEnabled(), isIndicatorNoEnergy(), isIndicatorUnreachable(), isIndicatorNoStaff(), isIndicatorNoInput(),
            isIndicatorFullStorage(), canConfirmUpgrade(), isStorageFilled(), isPrioritized(), false};
  }

  // Starting and stopping do nothing: an extension works while it stands.
  bool _startWorking() override { return false; }
  bool _stopWorking() override { return false; }

 private:
  std::weak_ptr<korvane::ExtendableBuilding> _owner;
};

}  // namespace korvane::colony
