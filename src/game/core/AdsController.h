#pragma once
// The game's one entry point for ads that reward the player; owned by the game root and
// registered for every event. The first load of a run picks the provider with the game's seeded
// random draw (config.supersonic_probability for the rewarded-video service, the offer wall
// otherwise); ads stay locked until the quest config.tapjoy.start_after_quest is done. Screens
// name placements by their offer-wall names (config.tapjoy.placements); the rewarded-video
// service has names of its own, found through the placement's key.

#include <functional>
#include <memory>
#include <string>

#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/LocalizedString.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {
class SupersonicHandler;
namespace nui {
class Panel;
}
}  // namespace kelmora

namespace korvane {

class Tapjoy;

class AdsController : public kelmora::Object, public kelmora::EventHandler {
  KEL_CLASS(AdsController, "korvane.game.AdsController", kelmora::Object)
 public:
  struct PROVIDERS {
    static constexpr int None = 0;
    static constexpr int Tapjoy = 1;
    static constexpr int Supersonic = 2;
  };
  // Builds the watch-ad button (the UI shell installs it; without one there is no button).
  using ButtonMaker = std::function<std::shared_ptr<kelmora::nui::Panel>(
      const kelmora::LocalizedStringPtr& text, std::function<void()> callback, const std::string& animation)>;
  static void setButtonMaker(ButtonMaker maker);

  // After every load, with the loaded save document: refreshes whether the unlocking quest is
  // done; the first call of the run also picks and starts the provider.
  void setup(const kelmora::Value& data = {});
  int getProvider() const { return _provider; }
  bool isProviderTapjoy() const { return _provider == PROVIDERS::Tapjoy; }
  bool isProviderSupersonic() const { return _provider == PROVIDERS::Supersonic; }
  // The unlocking quest is done (also tells the offer wall, when it is the provider).
  void unlock();
  // Whether ads may be shown at all now.
  bool isAvailable() const;
  bool isAdAvailable(const kelmora::Value& placement) const;
  // Shows an ad for the placement when ads are available; nothing (and no callback) otherwise.
  // With the rewarded-video provider the request callback is not used.
  void requestAd(const kelmora::Value& placement, std::function<void()> callback,
                 std::function<void(bool)> requestCallback = {});
  // The rewarded-video name of an offer-wall placement name; nil when it has none.
  static kelmora::Value supersonicPlacement(const kelmora::Value& placement);
  std::shared_ptr<kelmora::nui::Panel> createButton(const kelmora::LocalizedStringPtr& text, std::function<void()> callback,
                                                    const std::string& animation = "");
  void handleEvent(const std::string& event, const kelmora::Args& args) override;

  const std::shared_ptr<kelmora::SupersonicHandler>& getSupersonicHandler() const { return _supersonic; }
  bool isQuestCompleted() const { return _questCompleted; }

 private:
  bool _initialised = false;
  int _provider = PROVIDERS::None;
  std::shared_ptr<Tapjoy> _tapjoy;
  std::shared_ptr<kelmora::SupersonicHandler> _supersonic;
  bool _questCompleted = false;
};

}  // namespace korvane
