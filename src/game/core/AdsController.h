#pragma once
// Picks this run's advertising provider; owned by the game root. Until the advertising services
// arrive, setup is only recorded and no provider serves the run: no placement has an ad, a
// request shows nothing and never calls back, and there is no rewarded-video button.

#include <functional>
#include <memory>

#include "game/core/CallLog.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora::nui {
class Panel;
}

namespace korvane {

class AdsController : public kelmora::Object, public CallLog {
  KEL_CLASS(AdsController, "korvane.game.AdsController", kelmora::Object)
 public:
  struct PROVIDERS {
    static constexpr int None = 0;
    static constexpr int Tapjoy = 1;
    static constexpr int Supersonic = 2;
  };
  // With the loaded save record, whose player state decides the provider once the advertising
  // services arrive.
  void setup(const kelmora::Value& data = {}) { record("setup", {data}); }
  int getProvider() const { return _provider; }
  bool isProviderTapjoy() const { return _provider == PROVIDERS::Tapjoy; }
  bool isProviderSupersonic() const { return _provider == PROVIDERS::Supersonic; }
  // False while ads are not allowed, which without a provider is always.
  bool isAdAvailable(const kelmora::Value& /*placement*/) const { return false; }
  void requestAd(const kelmora::Value& placement, std::function<void()> /*callback*/) { record("requestAd", {placement}); }
  // The rewarded-video button: none until the advertising services arrive.
  std::shared_ptr<kelmora::nui::Panel> createButton(const kelmora::LocalizedStringPtr& text, std::function<void()> callback) {
    record("createButton", {kelmora::Value(text), kelmora::Value(bool(callback))});
    return nullptr;
  }

 private:
  int _provider = PROVIDERS::None;
};

}  // namespace korvane
