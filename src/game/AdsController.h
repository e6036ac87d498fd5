#pragma once
// Picks this run's advertising provider; owned by GameController. Until the advertising services
// arrive, setup is only recorded and the offer wall is never the provider.

#include <functional>
#include <memory>

#include "game/CallLog.h"
#include "kelmora/localization/LocalizedString.h"
#include "platform/core/Object.h"

namespace kelmora::nui {
class Panel;
}

namespace korvane {

class AdsController : public kelmora::Object, public CallLog {
  KEL_CLASS(AdsController, "korvane.game.AdsController", kelmora::Object)
 public:
  void setup() { record("setup"); }
  bool isProviderTapjoy() const { return false; }
  // The rewarded-video button: none until the advertising services arrive.
  std::shared_ptr<kelmora::nui::Panel> createButton(const kelmora::LocalizedStringPtr& text, std::function<void()> callback) {
    record("createButton", {kelmora::Value(text), kelmora::Value(bool(callback))});
    return nullptr;
  }
};

}  // namespace korvane
