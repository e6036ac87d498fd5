#include "game/space/ShipItem.h"

#include <cmath>

#include "game/core/space/ShipInfoHelper.h"
#include "kelmora/foundation/log/Logging.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.space.ShipItem");
}

std::shared_ptr<ShipItem> ShipItem::create(const Value& record, Ship&, const Value&, double level, const Value& quality,
                                           int slotNumber) {
  const std::string kind = record["type"].asString("");
  using Types = ShipInfoHelper::ItemTypes;
  if (kind != Types::Weapon && kind != Types::Shield && kind != Types::Engine && kind != Types::Hull) {
    log->error("No item class found for item type:", record["type"]);
    return nullptr;
  }
  return std::make_shared<ShipItem>(record, kind, level, quality, slotNumber);
}

ShipItem::ShipItem(Value record, std::string kind, double level, Value quality, int slotNumber)
    : _config(std::move(record)), _kind(std::move(kind)), _level(level), _quality(quality.isNil() ? Value("common") : quality),
      _slotNumber(slotNumber) {
  using Types = ShipInfoHelper::ItemTypes;
  _mass = getFinalStat("mass");
  if (_kind == Types::Engine) {
    _thrust = getFinalStat("thrust");
    _lateralThrust = getFinalStat("lateral_thrust");
  } else if (_kind == Types::Hull) {
    _health = getFinalStat("health");
  } else if (_kind == Types::Shield) {
    _shield = getFinalStat("shield");
  }
}

double ShipItem::getFinalStat(const char* key) const {
  const Value v = ShipInfoHelper::getFinalStat(_config[key], _level, _quality);
  if (!v.isNumber() || !std::isfinite(v.asNumber())) return 0;
  return v.asNumber();
}

}  // namespace korvane
