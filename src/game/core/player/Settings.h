#pragma once
// The player's switches for sound, music, vibration and the buildings' stock displays; owned by
// the player and saved with it. Setting a switch takes effect at once in what it governs: the
// audio service for sound and music, the game controller's haptic feedback for vibration, and
// every registered building's stock displays for the stock switch. Displays made later read
// isStockInfoEnabled of the current player's settings themselves.
//
// Loading applies every saved switch through its setter; a missing key loads as off.

#include "kelmora/foundation/serialization/Serializable.h"
#include "platform/core/Object.h"

namespace korvane {

class Settings : public kelmora::Object, public kelmora::Serializable {
  KEL_CLASS(Settings, "korvane.game.player.Settings", kelmora::Object)
 public:
  void enableSound(bool value);
  void enableMusic(bool value);
  void enableVibration(bool value);
  void enableStockInfo(bool value);
  bool isSoundEnabled() const { return _enableSounds; }
  bool isMusicEnabled() const { return _enableMusic; }
  bool isVibrationEnabled() const { return _vibration; }
  bool isStockInfoEnabled() const { return _enableStockInfo; }

  // {sound, music, vibration, stockInfo}, each a boolean.
  kelmora::Value serialize() override;
  void deserialize(const kelmora::Value& data, const kelmora::Value& parent) override;

 private:
  bool _enableSounds = true;
  bool _enableMusic = true;
  bool _vibration = true;
  bool _enableStockInfo = true;
};

}  // namespace korvane
