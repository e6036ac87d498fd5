/*
 * Shows a worker's load as a stack of crates with the item's icon above it. Crates and icon are
 * children of one anchor prop, which is itself a child of the worker's prop, so moving or turning
 * the anchor carries the whole stack along. updateDirection sets the anchor's base offset and
 * depth, updatePosition adds the sway of the current animation frame, and setPriority applies the
 * depth. The direction tables are shared by all indicators and filled in as they are needed.
 */
#include "game/workers/peeps/PeepItemIndicator.h"

#include <cmath>

#include "game/core/items/Item.h"
#include "game/core/items/Vehicle.h"
#include "game/workers/peeps/Peep.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/foundation/tools/FileHandler.h"

namespace korvane {

using kelmora::Value;
using kelmora::platform::gfx::PropPtr;

namespace {

// The offset and the frame list stay empty here; updateDirection and _bakeBoxOffsets fill them
// later.
PeepItemIndicator::DirectionRow row(double depth, bool diagonal) {
  PeepItemIndicator::DirectionRow r;
  r.depth = depth;
  r.diagonal = diagonal;
  return r;
}

// Both 0 and 360 have a row, so either form of the same heading is found. A negative depth sorts
// the crates below the worker: at priority 10, a depth of -2 gives 8.
PeepItemIndicator::DirectionTable walkingRows() {
  return {{0, row(-2, false)}, {45, row(-2, true)},  {90, row(1, false)},   {135, row(1, true)},  {180, row(1, false)},
          {225, row(1, true)}, {270, row(1, false)}, {315, row(-2, true)}, {360, row(-2, false)}};
}

// Compared with walking, the sign is reversed for 0, its two neighbours and 180: a vehicle's load
// sorts above the worker at 0 and below it at 180.
PeepItemIndicator::DirectionTable drivingRows() {
  return {{0, row(2, false)},  {45, row(2, true)},   {90, row(1, false)}, {135, row(1, true)}, {180, row(-1, false)},
          {225, row(1, true)}, {270, row(1, false)}, {315, row(2, true)}, {360, row(2, false)}};
}

// The row of a direction key, or none.
PeepItemIndicator::DirectionRow* rowOf(PeepItemIndicator::DirectionTable& table, int direction) {
  // Looks up with find because operator[] would add an empty row for an unknown direction.
  auto it = table.find(direction);
  return it == table.end() ? nullptr : &it->second;
}

// The sizes are half extents around the centre, so a halfW of 10 gives a width of 20. A null deck
// is passed on to the caller.
std::shared_ptr<kelmora::platform::gfx::Deck> imageDeck(const std::string& image, double halfW, double halfH) {
  auto deck = kelmora::DeckService::instance().deckForImage(image).first;
  if (deck) deck->setRect(-halfW, -halfH, halfW, halfH);
  return deck;
}

}  // namespace

// Returned by reference so that an offset worked out for one worker is reused for the others.
PeepItemIndicator::DirectionTable& PeepItemIndicator::PeepDirectionData() {
  static DirectionTable rows = walkingRows();
  return rows;
}

PeepItemIndicator::DirectionTable& PeepItemIndicator::VehicleDirectionData() {
  static DirectionTable rows = drivingRows();
  return rows;
}

bool& PeepItemIndicator::BoxOffsetsBaked() {
  static bool baked = false;
  return baked;
}

std::string& PeepItemIndicator::offsetsDocument() {
  static std::string file = OFFSETS_FILE;
  return file;
}

// Fresh rows drop the cached offsets and frames, and clearing the flag makes the next initialize
// bake them again.
void PeepItemIndicator::resetForTest() {
  offsetsDocument() = OFFSETS_FILE;
  PeepDirectionData() = walkingRows();
  VehicleDirectionData() = drivingRows();
  BoxOffsetsBaked() = false;
}

kelmora::platform::gfx::LayerPtr PeepItemIndicator::layer() const {
  auto peep = _peep.lock();
  return peep ? peep->getLayer() : nullptr;
}

void PeepItemIndicator::initialize(const std::shared_ptr<Peep>& peep) {
  // Held weakly: the indicator does not keep its worker alive, so each use has to lock it first.
  _peep = peep;
  // Without a worker prop there is nothing to hang from. The anchor then stays null, which the
  // other methods test before they touch it.
  if (!peep || !peep->prop) return;
  const auto& l = peep->getLayer();
  prop = std::make_shared<kelmora::platform::gfx::Prop>();
  prop->setParent(peep->prop);
  _itemProp = std::make_shared<kelmora::platform::gfx::Prop>();
  _itemProp->setParent(prop);
  _itemProp->setLoc(0, ICON_HEIGHT);
  if (l) {
    l->insertProp(prop);
    l->insertProp(_itemProp);
  }
  peep->insertProp(peep->getId(), prop, 0, Value());
  // The anchor keeps the worker's visibility: here the crates and the icon hang from it and
  // would stay hidden with it. Nothing of the anchor itself is drawn.
  prop->setVisible(peep->isVisible());
  _itemProp->setVisible(false);
  for (const auto& box : _boxProps) box->setVisible(false);
  if (!BoxOffsetsBaked()) _bakeBoxOffsets();
}

std::shared_ptr<kelmora::platform::gfx::Deck> PeepItemIndicator::crateDeck() const {
  return imageDeck(_diagonal ? DIAGONAL_IMAGE : STRAIGHT_IMAGE, BOX_SIZE, BOX_SIZE);
}

// Brings the stack in line with the worker's item count by removing or adding crates at the top
// only. _numBoxes must equal the size of _boxProps, since the loops use the one to index and trim
// the other.
void PeepItemIndicator::updateBoxes() {
  auto peep = _peep.lock();
  if (!peep || !prop || isDestroyed()) return;
  const auto l = layer();
  const int n = peep->getItemCount();
  if (n > 0) {
    if (const auto& item = peep->getItem()) _itemType = item->getType();
  }
  while (_numBoxes > n) {
    if (l) l->removeProp(_boxProps.back());
    _boxProps.pop_back();
    --_numBoxes;
  }
  if (n > _numBoxes) {
    const auto rgb = Item::getFloatColor(_itemType);
    for (int i = _numBoxes + 1; i <= n; ++i) {
      auto box = std::make_shared<kelmora::platform::gfx::Prop>();
      box->setDeck(crateDeck());
      box->setParent(prop);
      // Heights count from the anchor: the first crate sits at 0 and the third at twice the
      // stacking height.
      box->setLoc(0, BOX_STACKING_HEIGHT * (i - 1));
      box->setColor(rgb[0], rgb[1], rgb[2], 1);
      // The order the next priority change gives: the worker's priority plus the direction's depth.
      box->setPriority(_priority + _depth);
      if (l) l->insertProp(box);
      _boxProps.push_back(box);
    }
    _numBoxes = n;
  }
  if (n > 0) {
    _itemProp->setDeck(imageDeck(Item::record(_itemType)["texture"].asString(""), ICON_SIZE[0], ICON_SIZE[1]));
    _itemProp->setVisible(true);
    // The list cannot be empty here, because the loops above have left exactly n crates. The icon
    // is placed from the top crate and so rises and sinks with the stack.
    _itemProp->setLoc(0, _boxProps.back()->getLoc().y + ICON_HEIGHT);
    _itemProp->setPriority(_boxProps.back()->getPriority() + 1);
  } else {
    _itemProp->setVisible(false);
  }
}

void PeepItemIndicator::updateDirection(double direction) {
  auto peep = _peep.lock();
  if (!peep || !prop || isDestroyed()) return;
  const bool driving = peep->isDriving();
  // Rounding lets 44.6 find the row for 45. A direction such as 50 has no row; it is logged and
  // the previous direction stays in force.
  const int key = static_cast<int>(std::lround(direction));
  DirectionRow* row = rowOf(driving ? VehicleDirectionData() : PeepDirectionData(), key);
  if (!row) {
    log_->warn("no crate row for direction", direction);
    return;
  }
  _direction = key;
  // Computed once per row and then kept. The quarter turn puts direction 0 at (0, distance +
  // height) and direction 90 at (-distance, height). Walking and driving have separate tables, so
  // their differing distances never mix.
  if (!row->offset) {
    const double a = (direction + 90) * M_PI / 180;
    const double distance = driving ? Vehicle::BOX_DISTANCE : BOX_DISTANCE;
    const double height = driving ? Vehicle::BOX_HEIGHT : BOX_HEIGHT;
    row->offset = kelmora::platform::gfx::Vec2{std::cos(a) * distance, std::sin(a) * distance + height};
  }
  _directionOffset = *row->offset;
  prop->setLoc(_directionOffset.x, _directionOffset.y);
  // Only stored here: props already on show take the new depth at the next setPriority.
  _depth = row->depth;
  // The image changes only between straight and diagonal, so turning from 0 to 90 leaves the decks
  // alone.
  if (row->diagonal != _diagonal) {
    _diagonal = row->diagonal;
    for (const auto& box : _boxProps) box->setDeck(crateDeck());
  }
}

void PeepItemIndicator::setPriority(double priority) {
  // Stored even before there is an anchor, because updateBoxes gives it to crates added later.
  _priority = priority;
  if (!prop) return;
  prop->setPriority(priority + _depth);
  for (const auto& box : _boxProps) box->setPriority(priority + _depth);
  // One above the crates: priority 10 with depth -2 puts the crates at 8 and the icon at 9.
  if (_itemProp) _itemProp->setPriority(priority + _depth + 1);
}

// Does nothing until updateDirection has succeeded once, as the sway is added to the offset stored
// there.
void PeepItemIndicator::updatePosition() {
  if (!_direction || !prop) return;
  auto peep = _peep.lock();
  if (!peep) return;
  auto body = peep->getAnimationController(Peep::ANIM_CONTROLLER);
  if (!body || !body->getCurrentAnimation()) return;
  const int frame = body->getCurrentAnimation()->getFrameIndex(body->getTime());
  DirectionRow* row = rowOf(PeepDirectionData(), *_direction);
  // Frames count from 1. One without baked data leaves the anchor where it was.
  if (!row || frame < 1 || frame > static_cast<int>(row->box.size())) return;
  const BoxOffset& offset = row->box[static_cast<std::size_t>(frame - 1)];
  // Starts from the stored base offset, not the current location, so the sway does not add up from
  // frame to frame.
  prop->setLoc(_directionOffset.x + offset.x, _directionOffset.y + offset.y);
  prop->setRot(offset.angle);
}

void PeepItemIndicator::_bakeBoxOffsets() {
  // Set first: a document that cannot be read is logged once, not at every worker.
  BoxOffsetsBaked() = true;
  const std::string& file = offsetsDocument();
  Value doc = kelmora::FileHandler::instance().readJsonFile(file);
  if (!doc.isTable()) {
    log_->error("Couldn't parse json file:", file);
    // The rows keep their empty frame lists, so updatePosition leaves the anchor at its base
    // offset.
    return;
  }
  Value animations = doc["animations"];
  for (auto& [direction, row] : PeepDirectionData()) {
    Value animation = animations[std::to_string(direction)];
    double flip = 1;
    // A direction missing from the document borrows its mirror image: 315 uses the data of 45 with
    // x and angle negated and y unchanged.
    if (!animation.isTable()) {
      animation = animations[std::to_string(360 - direction)];
      flip = -1;
    }
    const double extra = direction == 90 ? 2 : 0;
    Value bone = animation["bones"]["cargo_box"];
    Value translate = bone["translate"], rotate = bone["rotate"];
    row.box.clear();
    for (int i = 1; i <= CARRY_ANIM_FRAMES; ++i) {
      // Entries by position; their times are not read.
      Value t = translate[i], r = rotate[i];
      // Stopping at the first gap keeps list positions equal to frame numbers. If entry 4 is
      // missing, frames 1 to 3 are kept and later ones are ignored.
      if (!t.isTable() || !r.isTable()) break;
      row.box.push_back({(t["x"].asNumber(0) + extra) * flip, t["y"].asNumber(0), r["angle"].asNumber(0) * flip});
    }
  }
}

void PeepItemIndicator::onDestroy() {
  // The layer is reached through the worker, so it is null once the worker is gone and the
  // removals are skipped.
  const auto l = layer();
  if (auto peep = _peep.lock()) {
    if (prop) peep->removeProp(prop);
  }
  if (l) {
    if (prop) l->removeProp(prop);
    if (_itemProp) l->removeProp(_itemProp);
    for (const auto& box : _boxProps) l->removeProp(box);
  }
  // The list and its count are reset together to keep them equal.
  _boxProps.clear();
  _numBoxes = 0;
}

}  // namespace korvane
