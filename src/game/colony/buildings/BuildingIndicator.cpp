#include "game/colony/buildings/BuildingIndicator.h"

#include "game/core/GameWorld.h"
#include "game/buildings/Building.h"
#include "game/colony/buildings/BuildingStatus.h"
#include "kelmora/foundation/config/Config.h"
#include "game/core/special/BuildingAnimationController.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/GameObjectChild.h"
#include "kelmora/render/system/PropFactory.h"
#include "platform/core/Cast.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>

namespace korvane::colony {

using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.map.buildings.BuildingIndicator");

// The open batches: how many, the count of icon steps recorded so far (their order) and the
// indicators touched.
struct HeldIcons {
  int depth = 0;
  std::uint64_t sequence = 0;
  std::vector<std::weak_ptr<kelmora::Object>> touched;
};

// Made before anything runs, so that each of the many refreshes of a load finds it without a
// first-use test.
constinit HeldIcons held;

HeldIcons& heldIcons() { return held; }

// Whether any kind holds among answers 1..10, tested at once: every building of a load is asked
// several times and nearly all hold nothing.
template <typename Answers>
bool anyHolds(const Answers& answers) {
  static_assert(sizeof(answers[0]) == 1 && std::tuple_size_v<Answers> == 11);
  std::uint64_t low = 0;
  std::uint16_t high = 0;
  std::memcpy(&low, answers.data() + 1, sizeof low);
  std::memcpy(&high, answers.data() + 9, sizeof high);
  return (low | high) != 0;
}

void stopIfThrottled(BuildingIndicator& indicator) {
  const auto& throttle = GameWorld::instance().getBuildingAnimationController();
  if (throttle && !throttle->canPlayAnimation()) indicator.stopAnimations(0);
}
}  // namespace

BuildingIndicator::Batch::Batch() { ++heldIcons().depth; }

BuildingIndicator::Batch::~Batch() { apply(); }

void BuildingIndicator::Batch::apply() {
  if (!_open) return;
  _open = false;
  if (--heldIcons().depth == 0) applyHeld();
}

void BuildingIndicator::initialize(kelmora::platform::gfx::LayerPtr layer, const std::shared_ptr<korvane::Building>& building,
                                   BuildingStatus* status) {
  _layer = std::move(layer);
  _building = building;
  _buildingAt = building.get();
  _status = status ? status : kelmora::castOnce<BuildingStatus>(building.get());
  // Few kinds run expeditions: a failed cast would walk the whole class tree for every building.
  _expedition = kelmora::castOnce<ExpeditionStatus>(building.get());
  _holds = {};
  _asked = false;
  _states.clear();
  _statesStale = false;
  _indicators.clear();
  _madeAt = {};
  _heldType = Value();
  _hungAt = 0;
}

const std::map<int, bool>& BuildingIndicator::getStates() const {
  if (_statesStale) {
    for (int kind = 1; kind <= NUM_TYPES; ++kind) _states[kind] = _holds[kind];
    _statesStale = false;
  }
  return _states;
}

bool BuildingIndicator::holds(int kind) const {
  return _asked && kind >= 1 && kind <= NUM_TYPES && _holds[kind];
}

BuildingIndicator::Answers BuildingIndicator::ask(BuildingStatus& status, ExpeditionStatus* expedition) {
  return answersOf(status.indicatorAnswers(), expedition);
}

BuildingIndicator::Answers BuildingIndicator::answersOf(const BuildingStatus::IndicatorAnswers& said,
                                                        ExpeditionStatus* expedition) {
  Answers holds{};
  holds[Unreachable] = said.unreachable;
  holds[Disabled] = !said.enabled;
  holds[NoEnergy] = said.noEnergy;
  holds[NoStaff] = said.noStaff;
  holds[NoInput] = said.noInput;
  holds[FullStorage] = said.fullStorage;
  holds[CanUpgrade] = said.canUpgrade;
  holds[ExpeditionFinished] =
      said.expeditionFinished ? *said.expeditionFinished : expedition && expedition->isExpeditionFinished();
  holds[WarehouseFull] = said.storageFilled;
  holds[Prioritized] = said.prioritized && said.enabled;
  return holds;
}

bool BuildingIndicator::showsNothing(korvane::Building& building, BuildingStatus& status) {
  const BuildingStatus::IndicatorAnswers said = status.indicatorAnswers();
  // The kinds of answersOf, tested straight from the answers.
  if (said.unreachable || !said.enabled || said.noEnergy || said.noStaff || said.noInput || said.fullStorage ||
      said.canUpgrade || said.storageFilled || said.prioritized) {
    return false;
  }
  // A kind that answered for its expedition needs no look for the interface.
  if (said.expeditionFinished) return !*said.expeditionFinished;
  const ExpeditionStatus* expedition = kelmora::castOnce<ExpeditionStatus>(&building);
  return !(expedition && expedition->isExpeditionFinished());
}

void BuildingIndicator::settleNothingHeld() {
  _holds = {};
  _asked = true;
  _statesStale = true;
}

void BuildingIndicator::refresh() {
  // The building refreshing it is alive while this runs: a test of the handle serves.
  if (_building.expired() || isDestroyed()) return;
  korvane::Building* const building = _buildingAt;
  BuildingStatus* status = _status;
  if (!status) return;
  const Answers holds = ask(*status, _expedition);
  // The icons shown are those of the kinds that held at the last refresh.
  const Answers before = _holds;
  const bool changed = !_asked || holds != _holds;
  if (changed) {
    _holds = holds;
    _asked = true;
    _statesStale = true;
  }
  if (heldIcons().depth > 0 && hold(*building, before, holds, changed)) return;

  const bool any = !_indicators.empty() || anyHolds(holds);
  // Nothing shown and nothing to show: no icon to make, remove or place.
  if (!any) return;

  if (changed) update(*building, holds);
  const double offset = status->getIndicatorOffset();
  if (changed || !(offset == _stackedAt)) stack(offset);
  stopIfThrottled(*this);
  if (holds[NoInput]) showMissingInput(*building);
}

bool BuildingIndicator::hold(korvane::Building& building, const Answers& before, const Answers& holds,
                             bool changed) {
  // The icons as they would stand are those of the answers before this refresh.
  if (!anyHolds(before) && !anyHolds(holds)) return true;
  HeldIcons& held = heldIcons();
  if (!_held) {
    std::weak_ptr<kelmora::Object> self = weak_from_this();
    if (self.expired()) return false;
    held.touched.push_back(std::move(self));
    _held = true;
    _madeAt = {};
    _heldType = _missingType;
    _hungAt = 0;
  }
  if (changed) {
    for (int kind = 1; kind <= NUM_TYPES; ++kind) {
      if (holds[kind] && !before[kind]) {
        _madeAt[kind] = ++held.sequence;
      } else if (!holds[kind] && before[kind]) {
        _madeAt[kind] = 0;
        if (kind == NoInput) {
          _heldType = Value();
          _hungAt = 0;
        }
      }
    }
  }
  if (!holds[NoInput]) return true;
  auto* source = kelmora::castOnce<MissingInputSource>(&building);
  if (!source) return true;
  Value type = source->getMissingInputType();
  if (type == _heldType) return true;
  _heldType = std::move(type);
  if (_heldType.isNil()) {
    log->error("Indicator NoInput didn't find the missing item type");
    _hungAt = 0;
    return true;
  }
  _hungAt = ++held.sequence;
  // The no-input icon's place in the stack at that refresh gives the images their priority.
  _hungPosition = 0;
  for (int kind = 1; kind < NoInput; ++kind) _hungPosition += holds[kind] ? 1 : 0;
  return true;
}

void BuildingIndicator::applyHeld() {
  HeldIcons& held = heldIcons();
  std::vector<std::weak_ptr<kelmora::Object>> touched;
  touched.swap(held.touched);
  held.sequence = 0;
  // Kept alive until every step ran.
  std::vector<std::pair<std::shared_ptr<BuildingIndicator>, std::shared_ptr<korvane::Building>>> live;
  live.reserve(touched.size());
  std::vector<HeldStep> steps;
  for (const auto& weak : touched) {
    auto object = weak.lock();
    if (!object) continue;
    auto indicator = std::static_pointer_cast<BuildingIndicator>(std::move(object));
    indicator->_held = false;
    auto building = indicator->_building.lock();
    if (!building || indicator->isDestroyed() || !indicator->_status) continue;
    indicator->releaseHeld(*building, steps);
    live.emplace_back(std::move(indicator), std::move(building));
  }
  std::sort(steps.begin(), steps.end(), [](const HeldStep& a, const HeldStep& b) { return a.at < b.at; });
  for (const HeldStep& step : steps) {
    BuildingIndicator& indicator = *step.indicator;
    if (step.kind > 0) {
      indicator.makeIcon(*step.building, step.kind);
      continue;
    }
    auto shown = indicator._indicators.find(NoInput);
    if (shown == indicator._indicators.end()) continue;
    // The icon stood where the refresh that hung the images had stacked it.
    shown->second->setPriority(PRIORITY + STEP_PRIORITY * indicator._hungPosition);
    stopIfThrottled(indicator);
    indicator._missingType = indicator._heldType;
    indicator.hangInputImages(*shown->second);
  }
  for (const auto& [indicator, building] : live) {
    // The catalogue's offset does not change within a load: asked once, here.
    indicator->stack(indicator->_status->getIndicatorOffset());
    stopIfThrottled(*indicator);
  }
}

void BuildingIndicator::releaseHeld(korvane::Building& building, std::vector<HeldStep>& steps) {
  for (auto shown = _indicators.begin(); shown != _indicators.end();) {
    const int kind = shown->first;
    // An icon made again during the batch is a new one.
    if (_holds[kind] && _madeAt[kind] == 0) {
      ++shown;
      continue;
    }
    auto next = std::next(shown);
    dropIcon(shown);
    shown = next;
  }
  if (_indicators.count(NoInput) && (_hungAt != 0 || !(_heldType == _missingType))) {
    removeInputImages();
    _missingType = _heldType;
  }
  for (int kind = 1; kind <= NUM_TYPES; ++kind) {
    if (_holds[kind] && _madeAt[kind] != 0) steps.push_back({_madeAt[kind], this, &building, kind});
  }
  if (_holds[NoInput] && _hungAt != 0 && !_heldType.isNil()) steps.push_back({_hungAt, this, &building, 0});
  _madeAt = {};
  _hungAt = 0;
}

void BuildingIndicator::makeIcon(korvane::Building& building, int kind) {
  auto icon = std::make_shared<kelmora::GameObject>(_layer);
  const Value entry = kelmora::config()["building_indicators"][CONFIG_ENTRIES[kind - 1]];
  // Over a building whose look still waits (off screen at a load) the icon's look waits too:
  // both are built when the building's are.
  std::weak_ptr<kelmora::Object> self = weak_from_this();
  const bool waits = building.hasWaitingLayers() && !self.expired();
  if (entry.isTable()) {
    if (waits) icon->deferLayers();
    icon->loadConfig(Value(kind), entry);
  }
  if (!icon->prop) icon->prop = std::make_shared<kelmora::platform::gfx::Prop>();
  if (building.prop) icon->setParent(building.prop);
  icon->setVisible(_visible);
  _indicators[kind] = icon;
  if (icon->hasWaitingLayers() && !std::exchange(_iconsWaitForBuilding, true)) {
    // One call for every icon made while the building waits: icons come and go meanwhile.
    building.whenLayersBuilt([self] {
      if (auto indicator = std::static_pointer_cast<BuildingIndicator>(self.lock())) indicator->buildWaitingIcons();
    });
  }
}

void BuildingIndicator::buildWaitingIcons() {
  _iconsWaitForBuilding = false;
  if (isDestroyed()) return;
  for (const auto& [kind, icon] : _indicators) icon->buildWaitingLayers();
}

void BuildingIndicator::dropIcon(std::map<int, kelmora::GameObjectPtr>::iterator shown) {
  const int kind = shown->first;
  shown->second->destroy();
  _indicators.erase(shown);
  if (kind == NoInput) {
    removeInputImages();
    _missingType = Value();
  }
}

void BuildingIndicator::removeInputImages() {
  for (const auto& image : _inputImages) {
    if (_layer) _layer->removeProp(image);
  }
  _inputImages.clear();
}

void BuildingIndicator::update(korvane::Building& building, const Answers& holds) {
  for (int kind = 1; kind <= NUM_TYPES; ++kind) {
    auto shown = _indicators.find(kind);
    if (holds[kind] && shown == _indicators.end()) {
      makeIcon(building, kind);
    } else if (!holds[kind] && shown != _indicators.end()) {
      dropIcon(shown);
    }
  }
}

void BuildingIndicator::stack(double indicatorOffset) {
  _stackedAt = indicatorOffset;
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
  removeInputImages();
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
  _visible = visible;
  for (const auto& [kind, icon] : _indicators) icon->setVisible(visible);
}

void BuildingIndicator::onDestroy() {
  removeInputImages();
  for (const auto& [kind, icon] : _indicators) icon->destroy();
  _indicators.clear();
}

}  // namespace korvane::colony
