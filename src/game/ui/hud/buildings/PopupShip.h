#pragma once
// The information popup of the main warehouse, drawn as the landed main ship: three tabs, the
// stocks with their fill against the per-type limit, the collectables the player owns, and the
// colony's statistics. Every showing starts on the stocks.

#include <string>
#include <vector>

#include "game/ui/hud/buildings/InfoPopup.h"

namespace korvane {

class PopupShip : public InfoPopup {
  KEL_CLASS(PopupShip, "korvane.ui.hud.buildings.PopupShip", InfoPopup)
 public:
  static constexpr const char* SKELETON = "ui/popups/popup_ship.json";
  static constexpr double ITEM_SCALE = 1.05;
  static constexpr double ICON_DEPTH = 3000;
  static constexpr int COLUMNS = 8;
  enum class TABS { None = 0, Stocks = 1, Items = 2, Stats = 3 };
  static const char* TAB_SKIN(TABS tab);
  static std::vector<std::string> TAB_ELEMENT_IDS(TABS tab);
  // The statistic ids in the order the rows are added; 1 to 8 go left, the rest right.
  struct STATS {
    static constexpr int Population = 1;
    static constexpr int Happiness = 2;
    static constexpr int Age = 3;
    static constexpr int ResidenceBuildings = 4;
    static constexpr int EnergyProduction = 5;
    static constexpr int EnergyConsumption = 6;
    static constexpr int OxygenProduction = 7;
    static constexpr int ItemsProduced = 8;
    static constexpr int DeadCitizens = 9;
    static constexpr int AliensKilled = 10;
    static constexpr int HivesDestroyed = 11;
    static constexpr int ShotsFired = 12;
    static constexpr int GameBy = 13;
    static constexpr int DevelopedBy = 14;
    static constexpr int Count = 14;
  };
  static const char* STAT_NAME(int stat);

  explicit PopupShip(const kelmora::ObjectPtr& building) : InfoPopup(building) {}

  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  void hide() override;
  void _setTab(TABS tab);
  TABS getTab() const { return _tab; }

  const std::vector<ItemEntry>& getItems() const { return _items; }
  const std::vector<ItemEntry>& getCollectables() const { return _collectables; }
  const std::string& getStorageCapacity() const { return _storageCapacity; }
  // The text a statistic row shows now, and its row.
  std::string getStat(int stat) const;
  kelmora::nui::PanelPtr getStatRow(int stat) const;
  // The value text of a statistic, as the row shows it.
  std::string statValue(int stat) const;

  static std::string _getAverageHappiness();
  static int _getResidenceBuildings();
  static double _getOxygenProduction();

 protected:
  void _setupData() override;
  void _updateData() override;
  void _recalculateData() override;
  kelmora::nui::PanelPtr _createProgressResourceItem(const std::string& itemType, std::optional<double> amount = {},
                                                     double scale = 1, std::optional<double> max = {},
                                                     const std::string& skin = IconUtil::STANDARD_SKIN,
                                                     double width = IconUtil::ITEM_SIZE,
                                                     double height = IconUtil::ITEM_SIZE) override;
  kelmora::nui::PanelPtr _createLayout() override;

 private:
  void _setPanelsShown(TABS tab, bool shown);
  void _mapWidgetAnimations(const kelmora::nui::PanelPtr& panel, bool warehouse);
  std::vector<kelmora::nui::PanelPtr> _statRows() const;

  std::string _storageCapacity;
  std::vector<ItemEntry> _items;
  std::vector<ItemEntry> _collectables;
  kelmora::Value _stats;
  TABS _tab = TABS::None;
};

}  // namespace korvane
