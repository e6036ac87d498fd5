#include "game/map/buildings/colony/BuildingIndicator.h"

#include "game/GameController.h"
#include "game/map/buildings/Building.h"
#include "game/map/buildings/colony/BuildingStatus.h"
#include "kelmora/config/Config.h"
#include "game/special/BuildingAnimationController.h"
#include "kelmora/log/Logging.h"
#include "kelmora/map/GameObjectChild.h"
#include "kelmora/system/PropFactory.h"

namespace korvane::colony {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.map.buildings.BuildingIndicator");
}

void BuildingIndicator::initialize(kelmora::gfx::LayerPtr layer, const std::shared_ptr<korvane::Building>& building) {
  _layer = std::move(layer);
  _building = building;
  _states.clear();
  _indicators.clear();
}

bool BuildingIndicator::holds(int kind) const {
  auto found = _states.find(kind);
  return found != _states.end() && found->second;
}

void BuildingIndicator::refresh() {
  auto building = _building.lock();
  if (!building || isDestroyed()) return;
  auto* status = dynamic_cast<BuildingStatus*>(building.get());
  if (!status) return;
  auto* expedition = dynamic_cast<ExpeditionStatus*>(building.get());
  _states[Unreachable] = status->isIndicatorUnreachable();
  _states[Disabled] = !status->isIndicatorEnabled();
  _states[NoEnergy] = status->isIndicatorNoEnergy();
  _states[NoStaff] = status->isIndicatorNoStaff();
  _states[NoInput] = status->isIndicatorNoInput();
  _states[FullStorage] = status->isIndicatorFullStorage();
  _states[CanUpgrade] = status->canConfirmUpgrade();
  _states[ExpeditionFinished] = expedition && expedition->isExpeditionFinished();
  _states[WarehouseFull] = status->isStorageFilled();
  _states[Prioritized] = status->isPrioritized() && status->isIndicatorEnabled();

  const Value entries = kelmora::config()["building_indicators"];
  for (int kind = 1; kind <= NUM_TYPES; ++kind) {
    auto shown = _indicators.find(kind);
    if (_states[kind] && shown == _indicators.end()) {
      auto icon = std::make_shared<kelmora::GameObject>(_layer);
      const Value entry = entries[CONFIG_ENTRIES[kind - 1]];
      if (entry.isTable()) icon->loadConfig(Value(kind), entry);
      if (!icon->prop) icon->prop = std::make_shared<kelmora::gfx::Prop>();
      if (building->prop) icon->setParent(building->prop);
      icon->setVisible(_visible);
      _indicators[kind] = icon;
    } else if (!_states[kind] && shown != _indicators.end()) {
      shown->second->destroy();
      _indicators.erase(shown);
      if (kind == NoInput) {
        for (const auto& image : _inputImages) {
          if (_layer) _layer->removeProp(image);
        }
        _inputImages.clear();
        _missingType = Value();
      }
    }
  }
  stack(*building, status->getIndicatorOffset());
  if (_states[NoInput]) showMissingInput(*building);
}

void BuildingIndicator::stack(korvane::Building&, double indicatorOffset) {
  int position = 0;
  for (const auto& [kind, icon] : _indicators) {
    icon->prop->setLoc(0, BASE_HEIGHT + indicatorOffset + STEP_HEIGHT * position);
    icon->setPriority(PRIORITY + STEP_PRIORITY * position);
    ++position;
  }
  const auto& throttle = GameController::instance().getBuildingAnimationController();
  if (throttle && !throttle->canPlayAnimation()) stopAnimations(0);
}

void BuildingIndicator::showMissingInput(korvane::Building& building) {
  auto* source = dynamic_cast<MissingInputSource*>(&building);
  if (!source || !_indicators.count(NoInput)) return;
  Value type = source->getMissingInputType();
  if (type == _missingType) return;
  _missingType = type;
  for (const auto& shown : _inputImages) {
    if (_layer) _layer->removeProp(shown);
  }
  _inputImages.clear();
  if (type.isNil()) {
    log->error("Indicator NoInput didn't find the missing item type");
    return;
  }
  const auto& icon = _indicators.at(NoInput);
  const Value texture = kelmora::config()["items"][type]["texture"];
  for (const auto& child : icon->getChildren()) {
    if (!child.is(kelmora::GameObjectChild::Kind::Skeleton)) continue;
    auto attachment = child.animated->getInternalAttachment(INPUT_ATTACHMENT, INPUT_ATTACHMENT);
    if (!attachment || !texture.isString() || !_layer) continue;
    auto image = kelmora::PropFactory::instance().imageObject(
        _layer, Value::record({{"texture", texture}, {"size", Value::list({INPUT_ICON_SIZE, INPUT_ICON_SIZE})}}));
    if (!image) continue;
    image->setParent(attachment);
    image->setPriority(icon->getPriority() + 1);
    _inputImages.push_back(image);
    child.animated->forceUpdate();
  }
}

void BuildingIndicator::stopAnimations(std::optional<double> time) {
  for (const auto& [kind, icon] : _indicators) icon->stopAnimations(time);
}

void BuildingIndicator::startAnimations() {
  for (const auto& [kind, icon] : _indicators) {
    if (icon->isVisible()) icon->startAnimations();
  }
}

void BuildingIndicator::setVisible(bool visible) {
  _visible = visible;
  for (const auto& [kind, icon] : _indicators) icon->setVisible(visible);
}

void BuildingIndicator::onDestroy() {
  for (const auto& shown : _inputImages) {
    if (_layer) _layer->removeProp(shown);
  }
  _inputImages.clear();
  for (const auto& [kind, icon] : _indicators) icon->destroy();
  _indicators.clear();
}

}  // namespace korvane::colony
