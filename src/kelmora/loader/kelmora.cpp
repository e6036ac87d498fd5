#include "kelmora/loader/kelmora.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>

#include "kelmora/achievements/AchievementService.h"
#include "kelmora/render/animation/AnimationService.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/network/BackgroundDownloader.h"
#include "kelmora/nui_demo/Test.h"
#include "kelmora/render/shaders/Shaders.h"
#include "kelmora/foundation/startup/CrashHook.h"
#include "kelmora/foundation/startup/Globals.h"
#include "kelmora/foundation/startup/LocalConfig.h"
#include "kelmora/foundation/startup/PlatformBridges.h"
#include "kelmora/foundation/system/Analytics.h"
#include "kelmora/foundation/system/AudioService.h"
#include "kelmora/foundation/system/BundleFiles.h"
#include "kelmora/foundation/system/Cache.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/ui/SkeletonElements.h"
#include "kelmora/foundation/system/Firebase.h"
#include "kelmora/render/system/FontFactory.h"
#include "kelmora/foundation/system/Keyboard.h"
#include "kelmora/foundation/system/DesktopFacebookBridge.h"
#include "kelmora/foundation/system/KeyboardTextInput.h"
#include "kelmora/render/system/PropFactory.h"
#include "kelmora/foundation/system/ProTimer.h"
#include "kelmora/render/system/RenderService.h"
#include "kelmora/render/system/SpineParser.h"
#include "kelmora/foundation/system/Steps.h"
#include "kelmora/foundation/system/System.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/foundation/touches/TouchInputService.h"
#include "kelmora/foundation/tools/DynamicGCStep.h"
#include "kelmora/foundation/tools/FileHandler.h"
#include "kelmora/foundation/tools/YieldHelper.h"
#include "platform/core/Assert.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"

namespace kelmora {

namespace {

template <typename T>
std::pair<std::string, std::function<void()>> service() {
  return {T::staticClass().name, [] { T::instance(); }};
}

// The services of the loader's eighth step, in order.
const std::vector<std::pair<std::string, std::function<void()>>>& orderedServices() {
  static const std::vector<std::pair<std::string, std::function<void()>>> list = {
      service<Localization>(),
      service<AchievementService>(),
      service<Events>(),
      service<AnimationService>(),
      service<Analytics>(),
      service<AudioService>(),
      service<BundleFiles>(),  // the bundle-file lookup of the texture service
      service<DeckService>(),
      service<Firebase>(),
      service<FontFactory>(),
      service<Keyboard>(),
      service<PropFactory>(),
      service<RenderService>(),
      service<Steps>(),
      service<System>(),
      service<Unpacker>(),
      service<ProTimer>(),
      service<SpineParser>(),
      service<FileHandler>(),
      service<LocalConfig>(),
      service<TouchInputService>(),
      service<Cache>(),
      service<GrayscaleShader>(),
      service<HSVShader>(),
      service<LightnessShader>(),
      service<SaturationShader>(),
      service<MaskShader>(),
      service<WrapShader>(),
      service<YieldHelper>(),
      service<BackgroundDownloader>(),
      service<DynamicGCStep>(),
  };
  return list;
}

}  // namespace

const std::vector<std::string>& frameworkServiceOrder() {
  static const std::vector<std::string> order = [] {
    std::vector<std::string> o{Logging::staticClass().name};
    for (const auto& [name, build] : orderedServices()) o.push_back(name);
    return o;
  }();
  return order;
}

void loadFramework() {
  // The helper namespaces and class extensions are compiled in; nothing to load for them.
  Random::seed(static_cast<std::uint64_t>(std::floor(Clocks::wall().now())));
  config();               // the framework configuration with its defaults
  Logging::instance();    // the first service
  // The text fields type through the platform's text input: the screen keyboard where there is
  // one, the hardware keyboard on the desktop. Offered before the bridges' aliases go in place.
  KeyboardTextInput::offerWhereAvailable(true);
  // A development social account from the settings signs in to Facebook on the desktop.
  DesktopFacebookBridge::offerWhereConfigured();
  installGlobalGuard();   // its logger request applies the default logging configuration
  for (const auto& [name, build] : orderedServices()) build();
  registerFrameworkClasses(ClassRegistry::global());
  ui::installSkeletonElements();  // skeleton attachment overrides may name UI elements
  nui::demo::install();           // NUI::test() opens the panel kit's demonstration gallery
  // The skeleton query service is also published under its class's name.
  Globals::set("SpineParser", Value(Services::get().instance<SpineParser>()));
  Assertions::installSwitch();
  installCrashHook();     // errors escaping a task from here on reach the crash hook
  // Before anything asks for the screen size, so the development "devices" globals decide it.
  Config::setupLocalConfiguration();
  std::setvbuf(stdout, nullptr, _IONBF, 0);
}

void registerFrameworkClasses(ClassRegistry&) {}

void init() { loadFramework(); }

}  // namespace kelmora
