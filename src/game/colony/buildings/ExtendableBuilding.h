#pragma once
// The owner side of extensions: the extensions it has, in the order they were added, with their
// anchor cells (which its save record keeps), the mark of one under way, and its efficiency
// raised by the sum of their bonuses. Never made by itself: production buildings and the power
// and oxygen plants are extendable.
//
//   class Powerplant : public ExtendableBuilding { ... };                                    // plain owners
//   class ProductionBuilding : public ExtendableBuildingOf<korvane::ProductionBuilding> { ... };
//
// After a load the owner finds its extensions again by their saved cells (every object is on the
// map before any is told it was loaded); that relink is not an addExtension, so an owner whose
// link changes the colony (an oxygen plant) does not count a relinked extension twice.

#include <memory>
#include <vector>

#include "game/buildings/ExtendableBuilding.h"
#include "game/buildings/ProductionBuilding.h"
#include "game/colony/buildings/Building.h"

namespace korvane::colony {

template <typename Base>
class ExtendableBuildingOf : public BuildingOf<Base> {
 public:
  using ExtensionList = korvane::ExtendableBuilding::ExtensionList;

  using BuildingOf<Base>::BuildingOf;

  void loadConfig(const kelmora::Value& id, const kelmora::Value& record, int variation, int rotation) override;
  using BuildingOf<Base>::loadConfig;
  // {"building": the building record, "extensions": their anchor cells (absent when none),
  // "constructing": the under-way mark}.
  kelmora::Value serialize() override;
  // What serialize() gives, written straight into the save document (see writeBuildingRecord).
  void writeExtendableRecord(kelmora::SaveRecordWriter& out);
  // A record without "building" is the older flat form: the building keys at its top.
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;
  // The building's steps, then the relink by the saved cells; a cell without an extension is
  // left out.
  void onDeserialized() override;

  kelmora::Value getExtensionId() const override { return _extension; }
  const ExtensionList& getExtensions() const override { return _extensions; }
  const std::vector<kelmora::MapPair>& getExtensionPositions() const { return _extensionPositions; }
  int getExtensionDistance() const override { return _extensionDistance; }
  int getMaxExtensions() const { return _maxExtensions; }
  void setIsConstructingExtension(bool constructing) override { _isConstructingExtension = constructing; }
  bool isConstructingExtension() const override { return _isConstructingExtension; }
  bool hasMaxExtensions() const override { return static_cast<int>(_extensions.size()) >= _maxExtensions; }
  bool canExtend() const override { return !hasMaxExtensions(); }
  void addExtension(const std::shared_ptr<korvane::Building>& extension) override;
  void removeExtension(const std::shared_ptr<korvane::Building>& extension) override;
  void removeExtensions() override;

  // The building's efficiency times (1 + the extensions' bonuses).
  void _recalculateEfficiency() override;

 protected:
  // The body of serialize() and writeExtendableRecord, for a table or the save's writer.
  template <typename Record>
  void setExtendableRecord(Record& out);
  // Tells the extension this building owns it.
  void link(const std::shared_ptr<korvane::Building>& extension);

  ExtensionList _extensions;
  kelmora::Value _extension;
  int _maxExtensions = 0;
  int _extensionDistance = 0;
  bool _isConstructingExtension = false;
  std::vector<kelmora::MapPair> _extensionPositions;
};

// The anchor cells of linked extensions as a save record keeps them: a list of [x, y].
kelmora::Value extensionCellsRecord(const std::vector<kelmora::MapPair>& cells);
// The cells of such a list; an entry that is no cell is logged and left out.
std::vector<kelmora::MapPair> readExtensionCells(const kelmora::Value& saved, const kelmora::Value& ownerId);
// A finished extension whose construction data name an "ownerCell": the extendable building on
// that cell adds it and its under-way mark is cleared (logged when none stands there).
void linkToOwnerCell(const std::shared_ptr<korvane::Building>& extension, const kelmora::Value& constructionData,
                     kelmora::Map* map);

class ExtendableBuilding : public ExtendableBuildingOf<korvane::ExtendableBuilding> {
 public:
  using ExtendableBuildingOf::ExtendableBuildingOf;
};

}  // namespace korvane::colony
