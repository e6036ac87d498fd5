#include "game/core/dailygoals/GameVersioningWrapper.h"

#include "game/core/config/ConfigFiles.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/tools/FileHandler.h"

namespace korvane {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.ui.hud.GameVersioningWrapper");
}  // namespace

void GameVersioningWrapper::setData(const Value& save) {
  record("setData");
  Value config = kelmora::config();
  if (!_haveStartupSet) {
    _startupSet = config["quests"];
    _haveStartupSet = true;
  }
  const Value colony = save["gameController"];
  const Value versions = colony["gameVersioningWrapper"];
  _questsVersion = versions["questsVersion"];
  _fusionCellVersion = versions["fusionCellVersion"];
  const bool newPlayer = colony["campaign"].isNil();
  if (newPlayer) _questsVersion = CURRENT_QUESTS_VERSION;

  if (_questsVersion == Value(CURRENT_QUESTS_VERSION)) {
    if (!_currentSet.isTable()) {
      Value set = kelmora::FileHandler::instance().readJsonFile(CURRENT_SET_PATH, kelmora::FileHandler::PATH_TYPE::Bundle);
      if (set.isTable()) {
        _currentSet = configfiles::registerTexts(set);
      } else {
        log->error("The current quest set cannot be read:", CURRENT_SET_PATH);
      }
    }
    if (_currentSet.isTable()) {
      config.set("quests", _currentSet);
      return;
    }
  }
  config.set("quests", _startupSet);
}

}  // namespace korvane
