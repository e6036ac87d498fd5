/*
 * Shows a stack of status icons on a building. refresh asks the building's status for every kind,
 * compares the answers with those of the last refresh, and only on a change makes or removes
 * icons; then it restacks them, halts their animations when the throttle says so, and hangs a
 * picture of the missing item on the NoInput icon. Kinds count from 1, so entry 0 of the answers
 * stays unused. initialize has to run first, since refresh does nothing without a building and a
 * status.
 */
#include "game/map/buildings/colony/BuildingIndicator.h"

#include "game/GameController.h"
#include "game/map/buildings/Building.h"
#include "game/map/buildings/colony/BuildingStatus.h"
#include "kelmora/config/Config.h"
#include "game/special/BuildingAnimationController.h"
#include "kelmora/log/Logging.h"
#include "kelmora/map/GameObjectChild.h"
#include "kelmora/system/PropFactory.h"
#include "platform/core/Cast.h"

namespace korvane::colony {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.map.buildings.BuildingIndicator");
}

void BuildingIndicator::initialize(kelmora::gfx::LayerPtr layer, const std::shared_ptr<korvane::Building>& building,
                                   BuildingStatus* status) {
  _layer = std::move(layer);
  _building = building;
  _status = status ? status : kelmora::castOnce<BuildingStatus>(building.get());
  // Few kinds run expeditions: a failed cast would walk the whole class tree for every building.
  _expedition = kelmora::castOnce<ExpeditionStatus>(building.get());
  _holds = {};
  _asked = false;
  _states.clear();
  _statesStale = false;
  _indicators.clear();
}

const std::map<int, bool>& BuildingIndicator::getStates() const {
  if (_statesStale) {
    // The map is filled from the answers only when somebody asks for it; until the first refresh
    // it is empty.
    for (int kind = 1; kind <= NUM_TYPES; ++kind) _states[kind] = _holds[kind];
    _statesStale = false;
  }
  return _states;
}

bool BuildingIndicator::holds(int kind) const {
  // False for every kind until a refresh has got answers, and for a kind outside 1 to NUM_TYPES,
  // which must not reach the array.
  return _asked && kind >= 1 && kind <= NUM_TYPES && _holds[kind];
}

void BuildingIndicator::refresh() {
  // Holding the building for the whole call keeps _expedition valid, which is a plain pointer into
  // it.
  auto building = _building.lock();
  if (!building || isDestroyed()) return;
  BuildingStatus* status = _status;
  if (!status) return;
  Answers holds{};
  holds[Unreachable] = status->isIndicatorUnreachable();
  holds[Disabled] = !status->isIndicatorEnabled();
  holds[NoEnergy] = status->isIndicatorNoEnergy();
  holds[NoStaff] = status->isIndicatorNoStaff();
  holds[NoInput] = status->isIndicatorNoInput();
  holds[FullStorage] = status->isIndicatorFullStorage();
  holds[CanUpgrade] = status->canConfirmUpgrade();
  holds[ExpeditionFinished] = _expedition && _expedition->isExpeditionFinished();
  holds[WarehouseFull] = status->isStorageFilled();
  holds[Prioritized] = status->isPrioritized() && status->isIndicatorEnabled();
  // The icons shown are those of the kinds that held at the last refresh.
  const bool changed = !_asked || holds != _holds;
  if (changed) {
    _holds = holds;
    _asked = true;
    _statesStale = true;
  }

  // Icons already shown count too, as they may have to be taken down.
  bool any = !_indicators.empty();
  for (int kind = 1; kind <= NUM_TYPES && !any; ++kind) any = holds[kind];
  // Nothing shown and nothing to show: no icon to make, remove or place.
  if (!any) return;

  if (changed) update(*building, holds);
  const double offset = status->getIndicatorOffset();
  // The offset can move without any kind changing, so it is compared by itself.
  if (changed || !(offset == _stackedAt)) stack(offset);
  const auto& throttle = GameController::instance().getBuildingAnimationController();
  if (throttle && !throttle->canPlayAnimation()) stopAnimations(0);
  // Runs after update, which makes the NoInput icon, and on every refresh while the kind holds,
  // because the missing item can change without the kind changing.
  if (holds[NoInput]) showMissingInput(*building);
}

void BuildingIndicator::update(korvane::Building& building, const Answers& holds) {
  Value entries;
  for (int kind = 1; kind <= NUM_TYPES; ++kind) {
    auto shown = _indicators.find(kind);
    if (holds[kind] && shown == _indicators.end()) {
      auto icon = std::make_shared<kelmora::GameObject>(_layer);
      // The configuration is read at most once per call, and only when an icon has to be made.
      if (entries.isNil()) entries = kelmora::config()["building_indicators"];
      // Kind 1 takes entry 0 of CONFIG_ENTRIES.
      const Value entry = entries[CONFIG_ENTRIES[kind - 1]];
      if (entry.isTable()) icon->loadConfig(Value(kind), entry);
      // stack moves the prop without testing it, so an icon that got none from its configuration
      // is given a bare one.
      if (!icon->prop) icon->prop = std::make_shared<kelmora::gfx::Prop>();
      if (building.prop) icon->setParent(building.prop);
      icon->setVisible(_visible);
      _indicators[kind] = icon;
    } else if (!holds[kind] && shown != _indicators.end()) {
      shown->second->destroy();
      _indicators.erase(shown);
      if (kind == NoInput) {
        for (const auto& image : _inputImages) {
          if (_layer) _layer->removeProp(image);
        }
        _inputImages.clear();
        // Forgetting the type makes showMissingInput hang the picture again when the icon comes
        // back for the same item.
        _missingType = Value();
      }
    }
  }
}

void BuildingIndicator::stack(double indicatorOffset) {
  _stackedAt = indicatorOffset;
  // Positions count the icons shown, not the kinds, so no gap is left: the third one sits at
  // BASE_HEIGHT plus the offset plus 2 * STEP_HEIGHT.
  int position = 0;
  for (const auto& [kind, icon] : _indicators) {
    icon->prop->setLoc(0, BASE_HEIGHT + indicatorOffset + STEP_HEIGHT * position);
    icon->setPriority(PRIORITY + STEP_PRIORITY * position);
    ++position;
  }
}

void BuildingIndicator::showMissingInput(korvane::Building& building) {
  auto* source = kelmora::castOnce<MissingInputSource>(&building);
  auto shown = _indicators.find(NoInput);
  if (!source || shown == _indicators.end()) return;
  Value type = source->getMissingInputType();
  if (type == _missingType) return;
  _missingType = type;
  for (const auto& image : _inputImages) {
    if (_layer) _layer->removeProp(image);
  }
  _inputImages.clear();
  if (type.isNil()) {
    log->error("Indicator NoInput didn't find the missing item type");
    return;
  }
  hangInputImages(*shown->second);
}

void BuildingIndicator::hangInputImages(kelmora::GameObject& icon) {
  const Value texture = kelmora::config()["items"][_missingType]["texture"];
  for (const auto& child : icon.getChildren()) {
    if (!child.is(kelmora::GameObjectChild::Kind::Skeleton)) continue;
    auto attachment = child.animated->getInternalAttachment(INPUT_ATTACHMENT, INPUT_ATTACHMENT);
    if (!attachment || !texture.isString() || !_layer) continue;
    auto image = kelmora::PropFactory::instance().imageObject(
        _layer, Value::record({{"texture", texture}, {"size", Value::list({INPUT_ICON_SIZE, INPUT_ICON_SIZE})}}));
    if (!image) continue;
    image->setParent(attachment);
    image->setPriority(icon.getPriority() + 1);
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
  // Kept for icons made later, which take it over in update.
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
