#pragma once
// What the player earns and spends while the space map shows, as signed changes: the colony is
// not loaded then, so the changes wait here (and in the save's "temporaryInventory" record) and
// are handed to the player when the colony is loaded again. The space map owns the one
// instance. The count-changed events it fires carry the player's count including the change.

#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class TemporaryInventory : public kelmora::Object {
  KEL_CLASS(TemporaryInventory, "korvane.game.spacemap.TemporaryInventory", kelmora::Object)
 public:
  void addCredits(double amount);
  double getCreditChange() const { return _credits; }
  void addScraps(double amount);
  double getScrapChange() const { return _scraps; }
  void changeFusionCells(double amount);
  double getFusionCellChange() const { return _fusionCellChange; }
  void changeSpaceFood(double amount);
  double getSpaceFoodChange() const { return _spaceFoodChange; }
  // Adds to the pending change of an item type; fires nothing.
  void addItemType(const std::string& itemType, double amount);
  // The pending change of the type, 0 when none; may be negative.
  double getItemCount(const std::string& itemType) const;
  const kelmora::Value& getResources() const { return _resources; }
  void addTech(const std::string& tech) { _tech.push_back(tech); }
  const std::vector<std::string>& getTechs() const { return _tech; }

  // Applies every pending change to the current player and zeroes it. Runs while the space map
  // does not show, so the player's own balances change.
  void transferToPlayer();

  // The plain "temporaryInventory" record of the save document.
  kelmora::Value serialize() const;
  // Takes the record's changes (a missing number counts as 0; the tech list only when present),
  // then hands them to the player at once.
  void deserialize(const kelmora::Value& record);

 private:
  double _credits = 0;
  double _scraps = 0;
  double _fusionCellChange = 0;
  double _spaceFoodChange = 0;
  kelmora::Value _resources = kelmora::Value::table();
  std::vector<std::string> _tech;
};

}  // namespace korvane
