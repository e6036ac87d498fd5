#pragma once
// One part mounted in a slot of a ship or station: a drawn world object hung from its ship at the
// slot's place and angle, wearing the skin of its quality, built from its record of the part
// catalogue (`config.space_items`) at its level and quality. Its kind comes from the record's
// `type`: "weapon" is a Turret, "engine" an Engine, "hull" a Hull (hull plates) and "shield" a
// Shield. Each adds its share to the ship's statistics when the ship sums them: every part its
// mass, an engine its thrust and lateral thrust, a hull plate its health, a shield its capacity.
// Every statistic is a level/quality triple or a plain number (ShipInfoHelper::getFinalStat); an
// absent one counts as 0.
//
// Parts are built only by their ship's mounting step and destroyed with it. They act only while
// their ship is alive and enabled and its parts are enabled (the ship calls update then).

#include <memory>
#include <optional>
#include <string>

#include "game/space/Ship.h"
#include "kelmora/map/GameObject.h"
#include "kelmora/render/spine/SpineObject.h"
#include "platform/core/Value.h"

namespace korvane {

class ShipItem : public kelmora::GameObject {
  KEL_CLASS(ShipItem, "korvane.game.space.ShipItem", kelmora::GameObject)
 public:
  // What the parts add to their ship, summed by the ship.
  struct StatSums {
    double mass = 0, thrust = 0, lateralThrust = 0, health = 0, shield = 0;
  };

  // A mounted part of the record's kind on the ship's layer; nothing (logged) for a record of
  // another kind.
  static std::shared_ptr<ShipItem> create(const kelmora::Value& record, Ship& ship, const Ship::Slot& slot,
                                          int slotNumber, double level, const kelmora::Value& quality);

  ShipItem(kelmora::platform::gfx::LayerPtr layer, kelmora::Value record, std::string kind, std::weak_ptr<Ship> ship,
           double level, kelmora::Value quality, int slotNumber);

  const std::string& getKind() const { return _kind; }
  double getLevel() const { return _level; }
  const kelmora::Value& getQuality() const { return _quality; }
  const kelmora::Value& getConfig() const { return _config; }
  int getSlotNumber() const { return _slotNumber; }
  // The owning ship (none once it is gone).
  std::shared_ptr<Ship> getShipConfig() const { return _ship.lock(); }
  // The statistic of the part's record at the level and quality (the part's own by default); 0
  // when absent or not a number.
  double getFinalStat(const char* key, std::optional<double> level = {}, const kelmora::Value& quality = {}) const;
  double getMass() const { return _mass; }
  const std::shared_ptr<kelmora::spine::SpineObject>& getSpine() const { return _spine; }

  // Adds the part's share to the ship's sums.
  virtual void applyStats(const Ship& ship, StatSums& sums) const;
  // The damage that passed the ship's shield, on every hit that is not ignored.
  virtual void onHit(double damage);
  // The rotation relative to the ship at mounting: the slot's angle.
  virtual void applyRotation(double rot);

 protected:
  // The construction's steps, run by create once the part has its own handle.
  virtual void build(const Ship::Slot& slot, std::optional<double> overallScale);

  kelmora::Value _config;
  std::string _kind;
  std::weak_ptr<Ship> _ship;
  double _level = 1;
  kelmora::Value _quality;
  int _slotNumber = 0;
  double _mass = 0;
  std::shared_ptr<kelmora::spine::SpineObject> _spine;
};

using ShipItemPtr = std::shared_ptr<ShipItem>;

}  // namespace korvane
