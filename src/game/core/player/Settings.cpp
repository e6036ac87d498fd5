#include "game/core/player/Settings.h"

#include <memory>

#include "game/core/GameWorld.h"
#include "game/buildings/Building.h"
#include "kelmora/foundation/system/AudioService.h"

namespace korvane {

using kelmora::Value;

void Settings::enableSound(bool value) {
  _enableSounds = value;
  kelmora::AudioService::instance().enableSounds(value);
}

void Settings::enableMusic(bool value) {
  _enableMusic = value;
  // The audio service ignores an unchanged value, so music that plays is not restarted.
  kelmora::AudioService::instance().enableMusic(value);
}

void Settings::enableVibration(bool value) {
  _vibration = value;
  GameWorld::instance().enableVibration(value);
}

void Settings::enableStockInfo(bool value) {
  _enableStockInfo = value;
  // A display may rebuild badges, never the registry; walk a copy all the same.
  const auto objects = GameWorld::instance().getMapObjects();
  for (const auto& object : objects) {
    auto building = std::dynamic_pointer_cast<Building>(object);
    if (!building) continue;
    for (const auto& display : building->getSlotDisplays()) {
      if (!display) continue;
      if (value) display->enable();
      else display->disable();
    }
  }
}

Value Settings::serialize() {
  return Value::record({{"sound", _enableSounds},
                        {"music", _enableMusic},
                        {"vibration", _vibration},
                        {"stockInfo", _enableStockInfo}});
}

void Settings::deserialize(const Value& data, const Value& /*parent*/) {
  // A missing key loads as off.
  auto on = [&](const char* key) { return data.isTable() && data[key].truthy(); };
  enableSound(on("sound"));
  enableMusic(on("music"));
  enableVibration(on("vibration"));
  enableStockInfo(on("stockInfo"));
}

}  // namespace korvane
