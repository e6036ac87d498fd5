#pragma once
// The player's settings (sound, music, vibration, stock displays); owned by the player and saved
// with it. Until the settings arrive it keeps its record as loaded and gives it back unchanged.

#include "kelmora/serialization/Serializable.h"
#include "platform/core/Object.h"

namespace korvane {

class Settings : public kelmora::Object, public kelmora::Serializable {
  KEL_CLASS(Settings, "korvane.game.player.Settings", kelmora::Object)
 public:
  kelmora::Value serialize() override { return _record.isTable() ? _record : kelmora::Value::table(); }
  void deserialize(const kelmora::Value& data, const kelmora::Value& /*parent*/) override {
    if (data.isTable()) _record = data;
  }

 private:
  kelmora::Value _record;
};

}  // namespace korvane
