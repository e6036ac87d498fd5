/*
 * Runs a building site from placement to handover: materials are gathered, staff then build, and
 * the finished building takes over the site's cell. The state goes from NONE to FOUNDATION to
 * CONSTRUCTING, and delivery, staffing and saving branch on it. Items arrive through
 * reserveInputSlot and placeItem, which starts construction once the materials match; update then
 * adds progress until finish creates the real building and destroys the site. Cost and time depend
 * on the construction number, so it has to be set before initializeFoundation. After a load,
 * deserialize restores the data and onDeserialized restarts tasks and displays.
 */
#include "game/colony/buildings/Foundation.h"

#include <algorithm>
#include <cmath>

#include "game/core/GameWorld.h"
#include "game/workers/items/SlotUtil.h"
#include "game/core/WonderBonusHelper.h"
#include "game/core/items/SlotDisplay.h"
#include "game/workers/items/StaffDisplay.h"
#include "game/workers/items/StaffSlots.h"
#include "game/colony/MapController.h"
#include "game/buildings/ExtendableBuilding.h"
#include "game/colony/buildings/BuildingFactory.h"
#include "game/colony/buildings/BuildingIndicator.h"
#include "game/colony/buildings/BuildingUtil.h"
#include "game/colony/manipulators/BuildingBuyer.h"
#include "game/colony/manipulators/BuildingSelector.h"
#include "game/workers/peeps/Peep.h"
#include "game/workers/tasks/Task.h"
#include "game/workers/tasks/TaskQueue.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/events/Events.h"
#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/Map.h"
#include "kelmora/render/particles/Particle.h"
#include "kelmora/render/shaders/BundleShaders.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/foundation/system/Analytics.h"
#include "kelmora/foundation/system/Cache.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/PropFactory.h"
#include "kelmora/foundation/tools/TableHelpers.h"
#include "platform/core/Switches.h"
#include "platform/core/Task.h"

namespace korvane::colony {

using kelmora::MapPair;
using kelmora::Value;

namespace {
kelmora::LoggerHandle log("korvane.game.map.buildings.Foundation");

double priorityOf(const char* key, double fallback) { return kelmora::config()["priorities"][key].asNumber(fallback); }

// Turns a table such as {wood: 4, stone: 2} into the capacity map SlotUtil works with. Keys that
// are not strings are skipped, a count that is not a number becomes 0, and a value that is not a
// table gives an empty map.
SlotUtil::CapacityMap capacities(const Value& table) {
  SlotUtil::CapacityMap out;
  if (const auto* t = table.tablePtr()) {
    t->forEach([&](const Value& type, const Value& count) {
      if (type.isString()) out[type.asString()] = count.asNumber(0);
    });
  }
  return out;
}

// Borrows the factory of the colony's building buyer. It is null when there is no map controller
// or no buyer, and finish has to cope with that.
std::shared_ptr<BuildingFactory> placementFactory() {
  const auto& controller = GameWorld::instance().getMapController();
  if (!controller || !controller->getBuildingBuyer()) return nullptr;
  return controller->getBuildingBuyer()->getBuildingFactory();
}
}  // namespace

// Holds the values a record's "construction_shader" is merged over. There is no "max_height" here,
// which is what makes createShader derive one from the cell size.
Value Foundation::DEFAULT_SHADER_SETTINGS() {
  return Value::record({{"building_layer", 1}, {"building_slot", "building"}, {"offset", Value::list({0.5, 0.2})}});
}

Value Foundation::PLACEMENT_PARTICLE_CONFIG() {
  return Value::record({{"layers", Value::list({Value::record({{"particle", Value::record({{"file", "particles/dust/dust_particle.pex"},
                                                                                            {"scale", 1.5}})}})})}});
}

Foundation::Foundation(kelmora::platform::gfx::LayerPtr layer, std::shared_ptr<TaskQueue> taskQueue)
    : BuildingOf(std::move(layer), std::move(taskQueue)) {
  // Both transforms exist for the whole life of the site, because update, resetShaderTime and
  // createShader use them without a null check, even when no shader could be made.
  _progressTransform = std::make_shared<kelmora::platform::gfx::Transform>();
  _timeTransform = std::make_shared<kelmora::platform::gfx::Transform>();
}

std::shared_ptr<Foundation> Foundation::selfSite() { return std::dynamic_pointer_cast<Foundation>(self()); }

// --- Loading the record.

void Foundation::loadConfig(const Value& id, const Value& record, int variation, int rotation) {
  BuildingOf::loadConfig(id, record, variation, rotation);
  // A site draws no energy whatever the finished building will.
  _energy = 0;
  takeCostAndTime();
  // The staff table is copied so that the site does not share it with the catalogue record. A
  // record without one gets a single worker.
  _constructionStaff = record["construction_staff"].isTable() ? kelmora::_::deepcopy(record["construction_staff"])
                                                              : Value::record({{"worker", 1}});
  // The base load has set the site up as the finished building would be, so efficiency, input and
  // input tasks are reset here. Efficiency stays at 0 until createConstructionPlaces recalculates
  // it.
  _efficiency = 0;
  _input.clear();
  _inputTasks.clear();
  _buildingData = Value();
  createShader(record, rotation);
  if (const auto& particles = getParticles()) {
    for (const auto& particle : *particles) {
      if (particle) particle->stop();
    }
  }
  for (const auto& child : getChildren()) {
    if (child.is(kelmora::GameObjectChild::Kind::Skeleton) && child.animated->getAnimationLength("construction")) {
      child.animated->setAnimation("construction", true);
    }
  }
}

// Looks up materials and build time for the current construction number, or without one if none is
// set. It runs again whenever that number may have changed. A cost that is not a table becomes an
// empty one, which initializeFoundation treats as nothing to deliver.
void Foundation::takeCostAndTime() {
  const std::string id = getId().asString();
  std::optional<double> count;
  if (_constructionNumber) count = *_constructionNumber;
  const Value cost = BuildingUtil::getBuildingCost(id, true, count);
  _materialList = cost.isTable() ? cost : Value::table();
  _constructionDuration = BuildingUtil::getConstructionTime(id, count).asNumber(0);
}

// A missing number is stored as 0, so later lookups pass 0 instead of no number. Slots and tasks
// that already exist are not rebuilt for the new cost.
void Foundation::setConstructionNumber(std::optional<int> number) {
  _constructionNumber = number.value_or(0);
  takeCostAndTime();
}

// --- The construction shader.

Value Foundation::shaderSourceRect(const Value& id, int variation) {
  const Value key(std::string(SHADER_UV_CACHE_KEY) + id.toString() + "_" + std::to_string(variation));
  const Value slotName = kelmora::_::merge(DEFAULT_SHADER_SETTINGS(), _config["rotations"][getRotation()]["construction_shader"])["building_slot"];
  return kelmora::Cache::instance().get(key, [&]() -> Value {
    // The whole texture is the fallback whenever the skeleton, the slot, its attachment or the
    // atlas entry can't be found, so the shader still gets a usable rectangle.
    const Value whole = Value::list({0, 0, 1, 1});
    const auto& skeletons = getSpineSkeletons();
    if (!skeletons || skeletons->empty() || !(*skeletons)[0] || !slotName.isString()) return whole;
    const auto skeleton = (*skeletons)[0]->spineObject();
    const std::string attachment = skeleton ? skeleton->getSlotAttachmentName(slotName.asString()) : std::string();
    if (attachment.empty()) return whole;
    const auto entry = kelmora::DeckService::instance()._getAtlasTextureMetadata(attachment + ".png");
    if (!entry || entry->atlasSize.w <= 0 || entry->atlasSize.h <= 0) return whole;
    // Rebuilds the untrimmed sprite's rectangle in atlas coordinates by moving the origin back by
    // the trimmed margin. With a 1000x500 atlas, uv (0.3, 0.4), offset (10, 5) and source size
    // 200x100, the result is (0.29, 0.39, 0.2, 0.2).
    return Value::list({entry->uv[0] - entry->offset.x / entry->atlasSize.w, entry->uv[1] - entry->offset.y / entry->atlasSize.h,
                        entry->sourceSize.w / entry->atlasSize.w, entry->sourceSize.h / entry->atlasSize.h});
  });
}

void Foundation::createShader(const Value& record, int rotation) {
  const Value settings = kelmora::_::merge(DEFAULT_SHADER_SETTINGS(), record["rotations"][rotation]["construction_shader"]);
  double maxHeight = settings["max_height"].asNumber(-1);
  // Without a configured height the mask grows with the longer side of the site: 3x2 cells give
  // 0.1 * 3 = 0.3.
  if (!settings["max_height"].isNumber()) {
    const MapPair size = getCellSize();
    maxHeight = 0.1 * std::max(size.x, size.y);
  }
  auto program = kelmora::shaders::bundleProgram(VERTEX_SHADER, FRAGMENT_SHADER);
  // The old copying task is stopped before its shader is dropped. If no program is available the
  // site goes on without a shader, which is why other methods test _shader before using it.
  if (_shaderBinding) _shaderBinding->stop();
  _shaderBinding.reset();
  _shader.reset();
  if (!program) return;
  program->declareSampler("sampler", 1);
  _shader = std::make_shared<kelmora::platform::gfx::Shader>(program);
  // Value lists count from 1, so offset[1] is x and offset[2] is y. The y offset is flipped: the
  // default 0.2 reaches the shader as 0.8.
  const Value offset = settings["offset"];
  const Value rect = shaderSourceRect(getId(), getVariation());
  _shader->setUniform("maskStartOffsetX", static_cast<float>(offset[1].asNumber(0.5)));
  _shader->setUniform("maskStartOffsetY", static_cast<float>(1 - offset[2].asNumber(0.2)));
  _shader->setUniform("maskProgressHeight", static_cast<float>(maxHeight));
  _shader->setUniform("uvX", static_cast<float>(rect[1].asNumber(0)));
  _shader->setUniform("uvY", static_cast<float>(rect[2].asNumber(0)));
  _shader->setUniform("uvW", static_cast<float>(rect[3].asNumber(1)));
  _shader->setUniform("uvH", static_cast<float>(rect[4].asNumber(1)));
  _shader->setUniform("progress", 0.f);
  _shader->setUniform("time", 0.f);
  _shader->setUniform("totalAlpha", 1.f);
  _progressTransform->setLoc(0, 0);
  _timeTransform->setLoc(0, 0);
  auto mainProp = getPropByName("main_prop");
  kelmora::GameObjectChildPtr mainSkeleton;
  for (const auto& child : getChildren()) {
    if (child.prop == mainProp && child.is(kelmora::GameObjectChild::Kind::Skeleton)) mainSkeleton = child.animated;
  }
  // The shader belongs on the skeleton drawn by the main prop, so that other children keep their
  // own look. If no skeleton uses that prop, the site itself takes the shader.
  if (mainSkeleton) {
    mainSkeleton->setShader(_shader);
  } else {
    setShader(_shader);
  }
  bindShaderInputs();
}

void Foundation::bindShaderInputs() {
  // The shader's "progress" and "time" follow the x of their transforms, which the tick moves
  // smoothly; the copy is made once per frame, before the frame is drawn.
  std::weak_ptr<kelmora::platform::gfx::Shader> shader = _shader;
  // The task holds weak references only, so it can't keep a discarded shader or a destroyed site's
  // transforms alive.
  std::weak_ptr<kelmora::platform::gfx::Transform> progress = _progressTransform;
  std::weak_ptr<kelmora::platform::gfx::Transform> time = _timeTransform;
  _shaderBinding = kelmora::Engine::startTask(
      [shader, progress, time] {
        while (true) {
          auto s = shader.lock();
          auto p = progress.lock();
          auto t = time.lock();
          if (!s || !p || !t) return;
          s->setUniform("progress", static_cast<float>(p->getLoc().x));
          s->setUniform("time", static_cast<float>(t->getLoc().x));
          // The strong references are released before yielding; otherwise they would be held from
          // one frame to the next and the check above would not see the objects go.
          s.reset();
          p.reset();
          t.reset();
          if (!kelmora::Scheduler::yield()) return;
        }
      },
      "construction shader inputs");
}

void Foundation::setTotalAlpha(double alpha) {
  if (_shader) _shader->setUniform("totalAlpha", static_cast<float>(alpha));
}

void Foundation::resetShaderTime() { _timeTransform->setLoc(0, 0); }

// --- Placement.

void Foundation::initializeFoundation(const Value& buildingData) {
  // Placement happens once: a site that is already gathering, building or loaded from a save
  // ignores a second call.
  if (_state != NONE) return;
  _state = FOUNDATION;
  _working = true;
  _buildingData = buildingData;
  for (const auto& child : getChildren()) {
    if (!child.is(kelmora::GameObjectChild::Kind::Skeleton)) continue;
    if (child.animated->getAnimationLength("construction")) {
      child.animated->setAnimation("construction", true);
    } else if (child.animated->getAnimationLength("idle")) {
      child.animated->setAnimation("idle", true);
    }
  }
  // The surrounding cells have to be known before construction can start, because finish hands
  // them to the new building and the branch below may reach finish within this call.
  _generateSurroundingCells();
  spawnDust();
  const bool insta = kelmora::Switches::isSet("_DEBUG") && kelmora::Switches::isSet("_INSTA_BUILD");
  // A site without materials skips gathering. The debug switches also skip it, and finish the
  // building at once.
  const bool nothingToDeliver = !_materialList.tablePtr() || _materialList.tablePtr()->empty();
  if (nothingToDeliver || insta) {
    startConstruction();
    if (insta) finish(true);
    return;
  }
  // Slots come first, since the displays and the delivery tasks both work on _input. Priority is
  // applied last because it changes tasks that must already exist.
  SlotUtil::confirmInput(_input, capacities(_materialList));
  createInputDisplays();
  fillInputTasks();
  applyPriority();
}

// Puffs dust outwards from the border cells of the footprint. A 3x3 site has 8 border cells: the 4
// corners get two emitters each and the 4 edge cells one, 12 in total, while the middle cell gets
// none.
void Foundation::spawnDust() {
  kelmora::Map* map = colonyMap();
  if (!map || !_layer) return;
  const MapPair size = getCellSize();
  const int w = std::max(0, static_cast<int>(size.x) - 1);
  const int h = std::max(0, static_cast<int>(size.y) - 1);
  const MapPair diagonal = map->getCellDiagonalSize();
  const Value particle = PLACEMENT_PARTICLE_CONFIG()["layers"][1];
  auto emit = [&](int x, int y, double angle) {
    auto carrier = kelmora::PropFactory::instance().particleObject(_layer, particle);
    if (!carrier) return;
    auto effect = carrier->fields()["particle"].as<kelmora::particles::Particle>();
    if (!effect) return;
    if (prop) carrier->setParent(prop);
    // Converts a cell offset into isometric coordinates. For x = -1 and y = 1 the horizontal parts
    // cancel out and the vertical ones add up to 3 * diagonal.y.
    carrier->setLoc(x * diagonal.x + y * diagonal.x, y * diagonal.y - x * diagonal.y + diagonal.y);
    effect->setEmitterAngle(angle, angle);
    effect->setPriority(getPriority() + 1);
    effect->start();
    // The site holds its emitters: a dropped one would leave its particles in the layer.
    _dust.push_back(effect);
    std::weak_ptr<kelmora::particles::Particle> weakEffect = effect;
    // The timer must not keep the site alive. If the site is destroyed first, it has already
    // destroyed and released its emitters, so the callback finds nothing left to do.
    std::weak_ptr<Foundation> weakSite = selfSite();
    kelmora::Engine::get().after(DUST_LIFETIME, [weakEffect, weakSite] {
      auto e = weakEffect.lock();
      if (!e) return;
      e->destroy();
      if (auto site = weakSite.lock()) std::erase(site->_dust, e);
    });
  };
  for (int x = 0; x >= -w; --x) {
    for (int y = 0; y <= h; ++y) {
      const bool border = x == 0 || y == 0 || x == -w || y == h;
      if (!border) continue;
      // Corners are tested before edges, since a corner cell also matches two edge conditions.
      // Each corner sprays 20 degrees to either side of its direction (70 and 110 around 90), and
      // each edge uses the angle midway between its two corners. A 1x1 site matches only this
      // first case.
      if (x == -w && y == h) {
        emit(x, y, 70);
        emit(x, y, 110);
      } else if (x == -w && y == 0) {
        emit(x, y, 160);
        emit(x, y, 200);
      } else if (x == 0 && y == 0) {
        emit(x, y, 250);
        emit(x, y, 290);
      } else if (x == 0 && y == h) {
        emit(x, y, 340);
        emit(x, y, 20);
      } else if (x == 0) {
        emit(x, y, 315);
      } else if (y == 0) {
        emit(x, y, 225);
      } else if (x == -w) {
        emit(x, y, 135);
      } else {
        emit(x, y, 45);
      }
    }
  }
}

std::size_t Foundation::getDustCount() const { return _dust.size(); }

// Earlier displays are destroyed before they are replaced, so calling this again doesn't leave old
// ones in the layer. The slots in _input must have been confirmed beforehand.
void Foundation::createInputDisplays() {
  auto me = std::dynamic_pointer_cast<kelmora::GameObject>(self());
  if (_slotDisplay) _slotDisplay->destroy();
  _slotDisplay = std::make_shared<SlotDisplay>();
  _slotDisplay->initialize(_layer, me, _input, SLOT_DISPLAY_OFFSET);
  if (_mapItemDisplay) _mapItemDisplay->destroy();
  _mapItemDisplay = std::make_shared<MapItemDisplay>();
  _mapItemDisplay->initialize(_layer, std::dynamic_pointer_cast<kelmora::MapObject>(self()), _input);
  _mapItemDisplay->setPriority(getPriority());
}

// --- Delivery.

void Foundation::fillInputTasks() {
  if (!_taskQueue || _state != FOUNDATION) return;
  // Tasks are requested at the normal priority even if the site is prioritized, so callers follow
  // this with applyPriority.
  SlotUtil::fillInputTasks(self(), capacities(_materialList), _input, _inputTasks, *_taskQueue, true,
                           priorityOf("foundation_input_priority", 60));
}

// Moves the existing delivery tasks to the high or the normal priority. Construction tasks are not
// touched, and the refresh happens even without a task queue.
void Foundation::applyPriority() {
  if (_taskQueue) {
    const double priority = _prioritized ? priorityOf("high_foundation_input_priority", 100)
                                         : priorityOf("foundation_input_priority", 60);
    for (const auto& [type, task] : _inputTasks) {
      if (task) task->prioritize(_prioritized, priority);
    }
  }
  refresh();
}

void Foundation::togglePriority() {
  _prioritized = !_prioritized;
  applyPriority();
}

int Foundation::getMaxItemsPerType(const std::string& itemType) const {
  return _materialList[itemType].asInt(0);
}

int Foundation::getNumExistingContent() const { return SlotUtil::getNumExistingContent(_input); }

// Refuses everything outside the gathering state, materials the building doesn't need (required is
// 0), and materials whose occupied slots already reach the required count. With 5 needed and 5
// occupied, a sixth item is turned away.
bool Foundation::acceptsItem(const std::string& itemType) {
  if (_state != FOUNDATION) return false;
  const int required = getMaxItemsPerType(itemType);
  if (required <= 0) return false;
  auto slot = _input.find(itemType);
  const int occupied = slot != _input.end() && slot->second ? slot->second->getNumOccupiedSlots() : 0;
  return occupied < required;
}

SlotPtr Foundation::reserveInputSlot(const std::string& itemType, bool /*ignoreAcceptsCheck*/) {
  // Even a reward's delivery may not overfill a material.
  if (!acceptsItem(itemType)) return nullptr;
  SlotPtr& slot = SlotUtil::slotOf(_input, itemType);
  slot->reservePlacing();
  return slot;
}

// Completes a delivery begun by reserveInputSlot. The check at the end may start construction,
// which destroys the slot display and clears the delivery tasks, so nothing after it should rely
// on them.
void Foundation::placeItem(const SlotPtr& slot, const ItemPtr& item) {
  if (!item || !slot) return;
  slot->placeContent(item);
  if (_mapItemDisplay) _mapItemDisplay->refresh(slot->getType());
  checkMaterialsComplete();
}

std::vector<std::shared_ptr<StockDisplay>> Foundation::getSlotDisplays() {
  if (!_slotDisplay) return {};
  return {_slotDisplay};
}

// Starts construction once each material's existing content equals its required count. With 4 wood
// and 2 stone needed, holding 4 and 1 is not enough. A material without a slot counts as 0, and an
// empty list is complete at once. Since the amounts must be equal, acceptsItem has to keep surplus
// items out.
void Foundation::checkMaterialsComplete() {
  if (_state != FOUNDATION) return;
  if (_slotDisplay) _slotDisplay->refresh();
  bool complete = true;
  if (const auto* materials = _materialList.tablePtr()) {
    materials->forEach([&](const Value& type, const Value& count) {
      auto slot = _input.find(type.asString());
      const int held = slot != _input.end() && slot->second ? slot->second->getNumExistingContent() : 0;
      if (held != count.asInt(0)) complete = false;
    });
  }
  if (complete) startConstruction();
}

// Reports what is still to be delivered, for example 10 - 4 = 6 for a task of 10 with 4 occupied
// slots. The table is empty while the site is switched off or already under construction.
Value Foundation::getTotalConstructionResources() {
  Value out = Value::table();
  if (_state != FOUNDATION || !_working) return out;
  for (const auto& [type, task] : _inputTasks) {
    if (!task) continue;
    auto slot = _input.find(type);
    const int occupied = slot != _input.end() && slot->second ? slot->second->getNumOccupiedSlots() : 0;
    out.set(type, task->getOriginalCount() - occupied);
  }
  return out;
}

// --- Construction.

void Foundation::startConstruction() {
  // The state changes first, so that the steps below and whatever they call already see a site
  // that takes no more deliveries; fillConstructionTasks does nothing in any other state.
  _state = CONSTRUCTING;
  _constructionProgress = 0;
  for (const auto& [type, slot] : _input) {
    if (slot) slot->consumeAllContent();
  }
  if (_mapItemDisplay) _mapItemDisplay->destroyWithAnim();
  if (_slotDisplay) {
    _slotDisplay->destroy();
    _slotDisplay.reset();
  }
  // The queue is cleared before construction tasks are added, because clearing without a task
  // class afterwards would take the new ones too.
  if (_taskQueue) _taskQueue->clearTasksForBuilding(self(), nullptr, false);
  _inputTasks.clear();
  clearWorkTasks();
  createConstructionPlaces();
  // A site that is switched off gets its places but no tasks; switchedOn adds them later.
  if (_working) fillConstructionTasks();
  createProgressBar(0, getDuration());
  refresh();
}

// Builds the staff slots and their display from _constructionStaff, both when construction starts
// and when a half-built site is loaded. The new slots are empty, so the efficiency is recalculated
// straight away.
void Foundation::createConstructionPlaces() {
  _staff = std::make_shared<StaffSlots>();
  _staff->initialize(_constructionStaff);
  if (_staffDisplay) _staffDisplay->destroy();
  _staffDisplay = std::make_shared<StaffDisplay>();
  _staffDisplay->initialize(_layer, std::dynamic_pointer_cast<kelmora::GameObject>(self()), _staff, _constructionStaff,
                            STAFF_DISPLAY_OFFSET, true);
  _staffDisplay->setPriority(getPriority() + STAFF_DISPLAY_PRIORITY);
  _recalculateEfficiency();
}

void Foundation::fillConstructionTasks() {
  if (!_staff || !_taskQueue || _state != CONSTRUCTING) return;
  SlotUtil::fillWorkTasks(self(), capacities(_constructionStaff), *_staff, extras().workTasks, *_taskQueue,
                          priorityOf("construction_priority", 50), true);
}

// A site that needs no staff builds at full speed. Without this case its efficiency would stay at
// the 0 set by loadConfig and it would make no progress.
void Foundation::_recalculateEfficiency() {
  const auto* staff = _constructionStaff.tablePtr();
  if (!staff || staff->empty() || !_staff || _staff->getTotalSlotSize() == 0) {
    _efficiency = 1;
    return;
  }
  _efficiency = _staff->calculateEfficiency();
}

void Foundation::placeStaff(const StaffSlotPtr& slot, const PeepPtr& peep) {
  BuildingOf::placeStaff(slot, peep);
  if (!peep) return;
  auto status = kelmora::_T("PEEP_STATUS_CONSTRUCTING", "Constructing ${buildingName}");
  status->format(Value::record({{"buildingName", getName()}}));
  peep->setStatus(Value(status));
  if (_staffDisplay) _staffDisplay->refresh();
}

// The worker is taken out of the slots first, so that the new efficiency and the replacement task
// both reflect the empty place.
void Foundation::staffLeaves(const PeepPtr& peep) {
  if (_staff) _staff->removeStaff(peep);
  _recalculateEfficiency();
  if (_working) fillConstructionTasks();
  if (_staffDisplay) _staffDisplay->refresh();
  refresh();
}

// The bonus multiplies the build time: 100 with a bonus of 0.8 becomes 80. It is read on every
// call, so a change during construction affects the remaining work immediately.
double Foundation::getDuration() const {
  const auto& helper = GameWorld::instance().getBonusHelper();
  const double bonus = helper ? helper->getBonus("construction_time") : 1;
  return _constructionDuration * bonus;
}

// Progress of 30 out of 120 gives 25. A site with no build time reports 100, which also avoids
// dividing by zero.
double Foundation::getConstructionPercentage() const {
  const double duration = getDuration();
  if (duration <= 0) return 100;
  return _constructionProgress / duration * 100;
}

void Foundation::update(double deltaTime) {
  // Boosts run down in every state, even when the site is waiting for materials or switched off.
  if (auto* list = boosts()) {
    for (auto& boost : *list) boost.first -= deltaTime;
    std::erase_if(*list, [](const auto& boost) { return boost.first <= 0; });
  }
  double time = _timeTransform->getLoc().x;
  // Keeps the shader time from growing without limit. The step back uses setLoc because seekLoc
  // would glide there visibly.
  if (time > SHADER_TIME_WRAP) {
    time -= SHADER_TIME_TURN;
    _timeTransform->setLoc(time, 0);
  }
  _timeTransform->seekLoc(time + deltaTime * SHADER_ANIMATION_SPEED, 0, deltaTime, kelmora::platform::gfx::Ease::Linear);
  if (_state != CONSTRUCTING || !_working) return;
  // Progress counts time at full efficiency: a duration of 60 takes 120 of tick time at efficiency
  // 0.5. Progress does not advance at efficiency 0.
  _constructionProgress += deltaTime * _efficiency;
  if (_staff && _staff->useExoskeletonsPower(deltaTime)) _recalculateEfficiency();
  const double duration = getDuration();
  // The share is capped at 1 so that a last tick that overshoots doesn't push the shader past its
  // end. A zero duration counts as complete.
  const double share = duration > 0 ? std::min(1.0, _constructionProgress / duration) : 1.0;
  _progressTransform->seekLoc(share, 0, deltaTime, kelmora::platform::gfx::Ease::Linear);
  if (_constructionProgress >= duration) {
    finish(true);
    return;
  }
  _updateProgressBar(_constructionProgress, duration);
}

// Replaces the site with the finished building and returns it, or null on failure. If the factory
// is missing or makes nothing, the site stays and update tries again on its next tick; if the map
// refuses the building, the site is already off the map and destroys itself.
std::shared_ptr<korvane::Building> Foundation::finish(bool confirmed) {
  if (_handedOver || isDestroyed()) return nullptr;
  // Holds the site alive until the end, even after the map has let go of it.
  auto site = self();
  if (_taskQueue) _taskQueue->clearTasksForBuilding(site, &ConstructionTask::staticClass(), false);
  clearWorkTasks();
  if (confirmed) {
    _emptyStaff();
    if (_staffDisplay) {
      _staffDisplay->destroy();
      _staffDisplay.reset();
    }
  }
  auto factory = placementFactory();
  if (!factory) {
    log->error("No building factory to finish the construction site of", getId());
    return nullptr;
  }
  auto& game = GameWorld::instance();
  auto building = factory->create(getId().asString(), getVariation(), getRotation(), _objectOffset);
  if (!building) {
    log->error("The factory made no building for the construction site of", getId());
    return nullptr;
  }
  // From here on a repeated call returns at once, so a site can't produce two buildings.
  _handedOver = true;
  // Position, map and priority are read while the site is still on the map, because the new
  // building receives them after the site has left it.
  const MapPair cell = getCellPos();
  kelmora::Map* map = colonyMap();
  const double priority = getPriority();
  game.removeMapObject(site);
  game.addMapObject(building, cell);
  if (building->isDestroyed()) {
    log->error("The map refused the finished building of", getId(), "at its site");
    destroy();
    return nullptr;
  }
  // The map has to be set before the steps below: an extension looks up its owner's cell on it in
  // initializeAfterConstruction.
  if (map && !building->getMap()) building->setMap(map);
  if (auto* steps = dynamic_cast<ConstructionSteps*>(building.get())) {
    steps->setConstructionNumber(_constructionNumber);
  }
  building->setPriority(priority);
  if (auto* steps = dynamic_cast<ConstructionSteps*>(building.get())) {
    steps->initializeAfterConstruction(_buildingData, _surroundingCells);
  }
  if (const auto& controller = game.getMapController()) {
    if (const auto& selector = controller->getBuildingSelector()) {
      // If the player had the site selected, the selection moves to the finished building instead
      // of staying on an object about to be destroyed.
      if (selector->getSelected().get() == site.get()) selector->select(building);
    }
  }
  // Listeners are told only after the building is on the map and initialized.
  kelmora::Events::instance().fire(korvane::Building::EVENT_BUILDING_BUILT, Value(building));
  kelmora::Analytics::instance().sendByConfig(kelmora::config()["misc"]["analytics"]["construct_building"],
                                              Value::record({{"label", getId()}}));
  destroy();
  return building;
}

// --- The switch.

void Foundation::toggleEnable() {
  _enabled = !_enabled;
  if (_enabled) {
    switchedOn();
  } else {
    switchedOff();
  }
}

// Recreates the tasks that switchedOff cleared, according to the state. onDeserialized uses it as
// well to give a loaded site its tasks.
void Foundation::switchedOn() {
  _working = true;
  if (_state == FOUNDATION) {
    fillInputTasks();
    applyPriority();
  } else if (_state == CONSTRUCTING) {
    fillConstructionTasks();
  }
  refresh();
}

// Pauses the site without losing anything: delivered items stay in _input and
// _constructionProgress is kept, while update adds nothing as long as _working is false. Staff are
// sent away only during construction.
void Foundation::switchedOff() {
  _working = false;
  if (_taskQueue) _taskQueue->clearTasksForBuilding(self(), nullptr, false);
  _inputTasks.clear();
  clearWorkTasks();
  if (_state == CONSTRUCTING) {
    _emptyStaff();
    _recalculateEfficiency();
    if (_staffDisplay) _staffDisplay->refresh();
  }
  refresh();
}

// --- Remains, priorities, lifecycle.

SlotMap Foundation::getRemains(std::optional<double> /*multiplier*/) {
  // Once construction has begun the materials are consumed, so the base computes the remains, with
  // a multiplier of 1 whatever the caller passed. Before that, the delivered slots themselves are
  // returned.
  if (_state == CONSTRUCTING) return BuildingOf::getRemains(1);
  return _input;
}

void Foundation::setPriority(double priority, bool force) {
  BuildingOf::setPriority(priority, force);
  if (_mapItemDisplay) _mapItemDisplay->setPriority(priority);
}

void Foundation::destroy() {
  if (isDestroyed()) return;
  // A demolished or aborted extension site leaves its owner free to start another; a finished
  // one has been linked by then and the answer is the same.
  const Value ownerCell = _buildingData["ownerCell"];
  // The owner's cell is a list of x and y counted from 1. A site without construction data has no
  // numbers there and skips the lookup.
  if (isExtension() && ownerCell[1].isNumber() && ownerCell[2].isNumber()) {
    if (kelmora::Map* map = colonyMap()) {
      auto owner = std::dynamic_pointer_cast<korvane::ExtendableBuilding>(
          map->getObjectOnCell(MapPair{ownerCell[1].asNumber(), ownerCell[2].asNumber()}));
      if (owner) owner->setIsConstructingExtension(false);
    }
  }
  if (_mapItemDisplay) {
    _mapItemDisplay->destroy();
    _mapItemDisplay.reset();
  }
  if (_slotDisplay) {
    _slotDisplay->destroy();
    _slotDisplay.reset();
  }
  if (_shaderBinding) _shaderBinding->stop();
  _shaderBinding.reset();
  // Emitters whose timer has not run yet are destroyed here, and clearing the list lets the
  // pending callbacks find them gone.
  for (const auto& effect : _dust) effect->destroy();
  _dust.clear();
  BuildingOf::destroy();
}

// --- Saving and loading.

Value Foundation::serialize() {
  // Only placed sites belong in a save; an unplaced one is written as an empty gathering site so
  // that the document stays readable.
  if (_state == NONE && !isDestroyed() && getId().isString()) {
    log->error("A construction site of", getId(), "is saved before it is placed");
  }
  // The base record is nested under "building", with the site's own fields beside it. "stateData"
  // holds either the progress or the delivered slots, depending on the state, and deserialize
  // reads it the same way.
  Value out = Value::table();
  out.set("building", BuildingOf::serialize());
  out.set("state", static_cast<double>(_state == NONE ? FOUNDATION : _state));
  Value stateData = Value::table();
  if (_state == CONSTRUCTING) {
    stateData.set("progress", _constructionProgress);
  } else {
    Value input = Value::table();
    for (const auto& [type, slot] : _input) {
      if (slot) input.set(type, Value(slot));
    }
    stateData.set("input", input);
  }
  out.set("stateData", stateData);
  if (!_buildingData.isNil()) out.set("buildingData", _buildingData);
  out.set("prioritized", _prioritized);
  return out;
}

void Foundation::deserialize(const Value& data, const Value& parent) {
  _prioritized = data["prioritized"].asBool();
  BuildingOf::deserialize(data["building"], parent);
  if (isDestroyed()) return;
  // The base made the finished building's operation places; a site has construction places only.
  if (_staffDisplay) _staffDisplay->destroy();
  _staffDisplay.reset();
  _staff.reset();
  // The base record's construction number fixes the cost and time.
  takeCostAndTime();
  _buildingData = data["buildingData"];
  const int state = data["state"].asInt(FOUNDATION);
  const Value stateData = data["stateData"];
  _working = _enabled;
  if (state == CONSTRUCTING) {
    _state = CONSTRUCTING;
    createConstructionPlaces();
    // A negative or missing progress loads as 0. For 45 out of 60 the transform jumps to 0.75, and
    // the uniform is set directly so that the shader doesn't have to wait for its copying task.
    _constructionProgress = std::max(0.0, stateData["progress"].asNumber(0));
    const double duration = getDuration();
    _progressTransform->setLoc(duration > 0 ? std::min(1.0, _constructionProgress / duration) : 1.0, 0);
    resetShaderTime();
    if (_shader) _shader->setUniform("progress", static_cast<float>(_progressTransform->getLoc().x));
    createProgressBar(_constructionProgress, duration);
    return;
  }
  _state = FOUNDATION;
  _input.clear();
  if (const auto* input = stateData["input"].tablePtr()) {
    input->forEach([&](const Value& type, const Value& slot) {
      auto s = slot.as<Slot>();
      if (s && type.isString()) _input[type.asString()] = s;
    });
  }
  // Runs after the saved slots are back in place, so that the materials are matched against what
  // was already delivered.
  SlotUtil::confirmInput(_input, capacities(_materialList));
}

// Second half of loading: deserialize creates no tasks, so the on or off path does it here,
// followed by the slots' own step and the displays.
void Foundation::onDeserialized() {
  if (isDestroyed()) return;
  if (_enabled) {
    switchedOn();
  } else {
    switchedOff();
  }
  for (const auto& [type, slot] : _input) {
    if (slot) slot->onDeserialized();
  }
  if (_state == FOUNDATION) {
    createInputDisplays();
    // A site saved with all its materials starts building now, since no further delivery would
    // trigger the check.
    checkMaterialsComplete();
  }
  refresh();
}

}  // namespace korvane::colony
