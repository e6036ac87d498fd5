// The map's draw order: y-based priorities, and the graph passes that sort placed objects (and
// cells) so that whatever stands behind is drawn first.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/CellPrioritySetter.h"
#include "kelmora/map/Map.h"
#include "platform/core/Cast.h"
#include "kelmora/render/system/FontFactory.h"
#include "kelmora/foundation/tools/Graph.h"
#include "kelmora/foundation/tools/YieldHelper.h"
#include "platform/core/Assert.h"
#include "platform/core/Engine.h"
#include "platform/core/Switches.h"

namespace kelmora {

namespace {
// One logger for the map's own messages and one for the cell setters, both defined in this file.
LoggerHandle log("kelmora.map.Map");
LoggerHandle setterLog("kelmora.map.CellPrioritySetter");

// The result shares ownership with the placed object but points at its Object base, so a graph
// node keeps the whole object alive. When the cast finds no Object base the result is null, and
// callers leave such an object out of the graph.
std::shared_ptr<Object> asNode(const Map::ObjectRef& o) {
  Object* node = castOnce<Object>(o.get());
  return node ? std::shared_ptr<Object>(o, node) : nullptr;
}
}  // namespace

// --- CellPrioritySetter ---------------------------------------------------------------------

CellPrioritySetter::CellPrioritySetter(const MapPair& cell, Map* map, platform::gfx::LayerPtr layer)
    : _cell(cell), _map(map), _layer(std::move(layer)) {
  if (DEBUG_MODE) _setupDebugText();
}

// Writes the value back to the map, which is how the sorted order reaches the map's table of cell
// priorities. Without a map it is only stored here.
void CellPrioritySetter::setPriority(double priority) {
  if (_map) _map->setCellPriority(_cell, priority);
  _priority = priority;
  if (DEBUG_MODE) _updateText();
}

// Needs both the map, to find where the cell lies, and a layer to draw on. With no font configured
// it warns and still inserts the label.
void CellPrioritySetter::_setupDebugText() {
  if (!_map || !_layer) return;
  _textBox = std::make_shared<platform::gfx::TextBox>();
  const Value fontFile = config()["fonts"]["kelmora"];
  if (fontFile.isNil()) {
    setterLog->warn("No kelmora font for the cell priority labels");
  } else if (auto font = FontFactory::instance().getFont(fontFile, 20)) {
    _textBox->setFont(font);
  }
  _textBox->setTextSize(20);
  _textBox->setRect(0, 0, 70, 25);
  _textBox->setYFlip(true);
  const MapPair at = _map->getWorldPosFromCell(_cell);
  _textBox->setLoc(at.x - 25, at.y - 10);
  _textBox->setColor(1, 1, 1, 1);
  _textBox->fields().set("untouchable", true);
  _textBox->setPriority(1000000);
  _layer->insertProp(_textBox);
  _updateText();
}

void CellPrioritySetter::_updateText() {
  if (!_textBox) return;
  char text[32];
  // The label drops the fraction: a priority of 12.9 reads "12" in green, while 0.5 reads "0" in
  // red because it is below 1.
  std::snprintf(text, sizeof text, "%d", static_cast<int>(_priority));
  _textBox->setString(std::string(text));
  if (_priority < 1) _textBox->setColor(1, 0, 0, 1);
  else _textBox->setColor(0, 1, 0, 1);
}

// The label is also held by the layer, so it has to be taken out there before the pointer is
// dropped. A second call finds no label and does nothing.
void CellPrioritySetter::destroy() {
  if (_textBox && _layer) _layer->removeProp(_textBox);
  _textBox.reset();
}

// --- Map --------------------------------------------------------------------------------------

Map::~Map() {
  // The queued task captures this map by raw pointer, so it is stopped before anything else is
  // torn down.
  if (_queuedZOrderTask) _queuedZOrderTask->stop();
  for (auto& [index, setter] : _cellPrioritySetters) setter->destroy();
  // Objects still standing on the map outlive it; they must not keep pointing at it.
  for (const ObjectRef& o : _placed) {
    if (o) o->setMap(nullptr);
  }
}

double Map::_getYLocPriorityForObject(const MapPlaceable& object) {
  // Without the shared pairs: asked twice per object in a colony load.
  return getYLocPriorityForWorldPos(worldPosOfCell(object.getCenterCellPos()).y);
}

// The graph is filled only once a caller needs it. The flag is set before the early return, so on
// a map where nothing was placed yet drawOrderOnAdd creates the graph with the first object. From
// then on adding and removing keep it in step, and this call returns at once.
void Map::keepObjectGraph() const {
  if (_objectGraphKept) return;
  _objectGraphKept = true;
  if (!_placedAny) return;
  if (!_objectGraph) _objectGraph = std::make_shared<Graph>();
  for (const ObjectRef& o : _placed) {
    if (auto node = asNode(o)) _objectGraph->addNode(Value(node));
  }
}

// _placedAny is recorded even while no graph is kept, since keepObjectGraph later relies on it to
// decide whether to collect the placed objects. Under YLoc the new object gets its priority here,
// without a pass over the whole map.
void Map::drawOrderOnAdd(const ObjectRef& object) {
  _placedAny = true;
  if (_objectGraphKept) {
    if (!_objectGraph) _objectGraph = std::make_shared<Graph>();
    if (auto node = asNode(object)) _objectGraph->addNode(Value(node));
  }
  if (_zOrderAlgorithm == ZOrderAlgorithm::YLoc) object->setPriority(_getYLocPriorityForObject(*object), false);
}

// Dropping the node is also what tells a running sliced pass that the object is gone: the passes
// look each node up again before they use it.
void Map::drawOrderOnRemove(const ObjectRef& object) {
  if (!_objectGraph || !_objectGraphKept) return;
  if (auto node = asNode(object)) _objectGraph->removeNode(Value(node));
}

std::optional<double> Map::getObjectPriority(const MapPlaceable& object) {
  switch (_zOrderAlgorithm) {
    case ZOrderAlgorithm::YLoc:
      // A lower root stands further in front: with a full height of 1000, a root at y 300 gives
      // 700 and one at y 100 gives 900.
      return _fullSize.y - object.getRootLocation().y;
    case ZOrderAlgorithm::CellPrioritySetters:
    case ZOrderAlgorithm::DynamicCells:
      return getCellPriority(object.getCellPos());
    default:
      return std::nullopt;
  }
}

// Under CellPrioritySetters a cell has a value only after its setter or setCellPriority wrote one.
// Under DynamicCells a missing value is worked out on first request and kept until the next
// recalculation clears the table or setCellPriority overwrites it.
std::optional<double> Map::getCellPriority(const MapPair& cell) {
  const MapIndex index = getObjectMapIndexFromCell(cell);
  auto it = _cellPriorities.find(index);
  if (it != _cellPriorities.end()) return it->second;
  if (_zOrderAlgorithm != ZOrderAlgorithm::DynamicCells) return std::nullopt;
  // With no object found the cell lies two increments below the first value _setPriorities hands
  // out, so it stays under the sorted objects.
  double p = getBackgroundGridFinalPriority() + OBJECT_PRIORITY_EXTRA - OBJECT_PRIORITY_INCREMENT;
  if (ObjectRef above = _getObjectAboveCell(cell)) p = above->getDrawPriority() + OBJECT_PRIORITY_INCREMENT;
  _cellPriorities[index] = p;
  return p;
}

void Map::setCellPriority(const MapPair& cell, double priority) { _cellPriorities[getObjectMapIndexFromCell(cell)] = priority; }

CellPrioritySetter* Map::getCellPrioritySetter(const MapPair& cell) const {
  auto it = _cellPrioritySetters.find(getObjectMapIndexFromCell(cell));
  return it == _cellPrioritySetters.end() ? nullptr : it->second.get();
}

void Map::destroyCellPrioritySetters(bool multiframe) {
  keepObjectGraph();
  auto& slicer = YieldHelper::instance();
  slicer.start(multiframe);
  for (auto& [index, setter] : _cellPrioritySetters) {
    setter->destroy();
    // The node goes while the setter is still at hand as its key; clearing the map first would
    // leave the graph holding setters the map no longer knows.
    if (_objectGraph) _objectGraph->removeNode(Value(setter));
    slicer.yield(multiframe);
  }
  _cellPrioritySetters.clear();
}

void Map::initCellPrioritySetters(bool multiframe) {
  keepObjectGraph();
  if (!_objectGraph) _objectGraph = std::make_shared<Graph>();
  // Old setters leave the layer and the graph first, so a repeated call does not leave two setters
  // for one cell.
  destroyCellPrioritySetters(multiframe);
  _cellPrioritySettersInitialized = false;
  auto& slicer = YieldHelper::instance();
  slicer.start(multiframe);
  for (int gy = 1; gy <= _h; ++gy) {
    for (int gx = 1; gx <= _w; ++gx) {
      slicer.yield(multiframe);
      // The filter is asked with 1-based grid coordinates, not with the cell coordinates that the
      // setter and the index use. A refused tile gets no setter, and the later passes skip it.
      if (_cellPrioritySetterFilter && !_cellPrioritySetterFilter(MapPair{double(gx), double(gy)})) continue;
      const MapPair cell = getGridToCellCoords(gx, gy);
      auto setter = std::make_shared<CellPrioritySetter>(cell, this, _layer);
      _cellPrioritySetters[getObjectMapIndexFromCell(cell)] = setter;
      _objectGraph->addNode(Value(setter));
    }
  }
  _cellPrioritySettersInitialized = true;
}

void Map::recalculateZOrder(bool multiframe) {
  // YLoc needs neither graph nor status: this branch runs to its end in one go, whatever
  // multiframe says.
  if (_zOrderAlgorithm == ZOrderAlgorithm::YLoc) {
    // Once per object, in the order the object map first meets it: an object covers many cells,
    // and its priority depends on the object alone. The objects met are recorded in an
    // open-addressed table of at least twice the placed objects (the map holds no others).
    // Fibonacci hashing: the product's top bits pick the place, as its low bits repeat for
    // objects allocated at a fixed stride.
    int bits = 4;
    while ((std::size_t{1} << bits) < 2 * (_placed.size() + 1)) ++bits;
    // With 20 placed objects the loop above looks for at least 42 places and stops at 6 bits,
    // which gives 64. The table size must stay a power of two, because the probe wraps with a
    // mask.
    _orderedScratch.assign(std::size_t{1} << bits, nullptr);
    std::size_t recorded = 0;
    auto placeOf = [](const MapPlaceable* o, int tableBits) {
      return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(o) * 0x9E3779B97F4A7C15ull) >> (64 - tableBits));
    };
    auto firstMeeting = [&](const MapPlaceable* o) {
      const std::size_t mask = _orderedScratch.size() - 1;
      std::size_t i = placeOf(o, bits);
      for (;; i = (i + 1) & mask) {
        if (_orderedScratch[i] == o) return false;
        if (!_orderedScratch[i]) break;
      }
      _orderedScratch[i] = o;
      // Kept at most half full, should the map hold objects that left the placed list.
      if (++recorded * 2 > _orderedScratch.size()) {
        // After the swap old holds the recorded objects and the scratch table is the empty,
        // doubled one. Each object is placed anew, since one more bit changes its place. In a
        // table of 16 the ninth object triggers this, as 18 exceeds 16.
        std::vector<const MapPlaceable*> old(_orderedScratch.size() * 2, nullptr);
        old.swap(_orderedScratch);
        ++bits;
        const std::size_t wider = _orderedScratch.size() - 1;
        for (const MapPlaceable* p : old) {
          if (!p) continue;
          std::size_t j = placeOf(p, bits);
          while (_orderedScratch[j]) j = (j + 1) & wider;
          _orderedScratch[j] = p;
        }
      }
      return true;
    };
    // The tiles of one footprint row lie side by side: a repeat of the last object is settled
    // without the table.
    const MapPlaceable* last = nullptr;
    auto order = [&](const ObjectRef& o) {
      if (!o || o.get() == last) return;
      last = o.get();
      if (firstMeeting(o.get())) o->setPriority(_getYLocPriorityForObject(*o), false);
    };
    // Most tiles hold nothing: the taken marks are read eight at a time.
    const std::size_t tiles = _tileTaken.size();
    std::size_t s = 0;
    while (s < tiles) {
      // Only whole groups of eight are read as one word, so the copy stays inside the marks. With
      // 20 tiles, two groups go this way and the last four are read singly.
      if (s + 8 <= tiles) {
        std::uint64_t marks = 0;
        std::memcpy(&marks, &_tileTaken[s], sizeof marks);
        if (marks == 0) {
          s += 8;
          continue;
        }
        for (const std::size_t end = s + 8; s < end; ++s) {
          if (_tileTaken[s]) order(_objectMapDense[s]);
        }
        continue;
      }
      if (_tileTaken[s]) order(_objectMapDense[s]);
      ++s;
    }
    for (const auto& [index, o] : _objectMapOutside) order(o);
    return;
  }
  // One pass runs at a time. A request during a pass only marks it Queued, and further ones are
  // ignored, so three requests in the middle of a sliced pass lead to a single rerun.
  if (_zOrderStatus == ZOrderStatus::Idle) {
    log->debug("Map recalculateZOrder status is Idle, Calculating");
    _zOrderStatus = ZOrderStatus::Calculating;
  } else if (_zOrderStatus == ZOrderStatus::Calculating) {
    log->debug("Map recalculateZOrder status is Calculating, Queuing");
    _zOrderStatus = ZOrderStatus::Queued;
    return;
  } else {
    log->debug("Map recalculateZOrder status is None or Queued, ignoring");
    return;
  }
  keepObjectGraph();
  if (!_objectGraph) _objectGraph = std::make_shared<Graph>();
  if (_zOrderAlgorithm == ZOrderAlgorithm::CellPrioritySetters && !_cellPrioritySettersInitialized) {
    initCellPrioritySetters(multiframe);
  }
  // This step removes all edges before adding its own, so the cell edges have to be added after
  // it.
  _recalculateDependencies(multiframe);
  if (_zOrderAlgorithm == ZOrderAlgorithm::CellPrioritySetters) _populateGraphWithCells(multiframe);
  const Value sorted = _objectGraph->topologicalSort(false);
  // Cleared before the new priorities are handed out, because the setters write into this same
  // table. Under DynamicCells it makes cells derive their values again from the new object order.
  _cellPriorities.clear();
  _setPriorities(sorted, multiframe);
  if (_zOrderStatus == ZOrderStatus::Queued) {
    // Back to Idle before the task starts; in the Queued state the rerun would be ignored.
    _zOrderStatus = ZOrderStatus::Idle;
    log->debug("Z-order recalculation was queued, requesting recalculation");
    _queuedZOrderTask = Engine::startTask([this] { recalculateZOrder(true); }, "map z-order");
  } else {
    _zOrderStatus = ZOrderStatus::Idle;
  }
}

// A footprint runs from its anchor towards lower x and higher y. The test asks whether A's
// footprint meets B's, stretched by B's vertical size in those two directions. With single-cell
// objects, B at (5,5) and vertical size 2 covers x 3 to 5 and y 5 to 7, so A at (4,6) is behind
// it; with the roles swapped, 5 <= 4 fails.
bool Map::_isABehindB(const MapPlaceable& a, const MapPlaceable& b) const {
  const MapPair& ap = a.getCellPos();
  const MapPair& bp = b.getCellPos();
  const MapPair as = a.getCellSize();
  const MapPair bs = b.getCellSize();
  const double v = b.getVerticalSize();
  return ap.x >= bp.x - (bs.x - 1) - v && ap.x - (as.x - 1) <= bp.x && ap.y <= bp.y + (bs.y - 1) + v &&
         ap.y + (as.y - 1) >= bp.y;
}

void Map::_recalculateDependencies(bool multiframe) {
  _objectGraph->removeAllEdges();
  auto& slicer = YieldHelper::instance();
  slicer.start(multiframe);
  const Value nodes = _objectGraph->getNodes();
  for (std::size_t i = 1; i <= nodes.len(); ++i) {
    const Value node = nodes[static_cast<int>(i)];
    if (node.isNumber()) {
      log->warn("THIS OBJECT IS NUMBER, BREAK");
      if (Switches::debug()) KEL_ASSERT(false, "draw-order node is a number");
      break;
    }
    slicer.yield(multiframe);
    if (_objectGraph->getNode(node).isNil() || node.as<CellPrioritySetter>()) continue;  // removed meanwhile, or a cell
    auto a = std::dynamic_pointer_cast<MapPlaceable>(node.asObject());
    if (!a) continue;
    const MapPair& c = a->getCellPos();
    const MapPair s = a->getCellSize();
    _closeScratch.clear();
    // Searches around the middle of the footprint: a 2x2 object anchored at (5,5) looks from
    // (4,6). Objects beyond the range get no direct edge, which keeps the pass from comparing
    // every pair.
    getCloseObjects({c.x - s.x / 2, c.y + s.y / 2}, PROXIMITY_RANGE, _closeScratch);
    for (const ObjectRef& b : _closeScratch) {
      slicer.yield(multiframe);
      // The cheap geometric test first; the edge lookups only for pairs that would get one.
      if (b == a || !_isABehindB(*a, *b)) continue;
      const Value bn(asNode(b));
      // The yield above may have let the game remove either object, so both nodes are looked up
      // again before an edge is added.
      if (bn.isNil() || _objectGraph->getNode(node).isNil() || _objectGraph->getNode(bn).isNil()) continue;
      // A pair gets one edge at most. Should each test as behind the other, the edge found first
      // stands and the two do not form a loop.
      if (_objectGraph->getEdge(node, bn) || _objectGraph->getEdge(bn, node)) continue;
      _objectGraph->addEdge(node, bn);
    }
  }
}

// Ties the cell setters into the order of the objects. An edge leads from what is behind to what
// is in front, where front means higher x or lower y. Occupied cells are tied to their own object,
// empty ones to the objects on the neighbouring cells.
void Map::_populateGraphWithCells(bool multiframe) {
  static const MapPair front[3] = {{0, -1}, {1, -1}, {1, 0}};
  static const MapPair back[3] = {{0, 1}, {-1, 1}, {-1, 0}};
  auto& slicer = YieldHelper::instance();
  slicer.start(multiframe);
  for (int gy = 1; gy <= _h; ++gy) {
    slicer.yield(multiframe);
    for (int gx = 1; gx <= _w; ++gx) {
      const MapPair c = getGridToCellCoords(gx, gy);
      auto sit = _cellPrioritySetters.find(getObjectMapIndexFromCell(c));
      if (sit == _cellPrioritySetters.end()) continue;
      const Value s(sit->second);
      const ObjectRef o = getObjectOnCell(c);
      const Value on = o ? Value(asNode(o)) : Value();
      for (const MapPair& d : front) {
        const MapPair p{c.x + d.x, c.y + d.y};
        if (!isCellInGridBounds(p)) continue;
        auto pit = _cellPrioritySetters.find(getObjectMapIndexFromCell(p));
        if (pit != _cellPrioritySetters.end()) _objectGraph->addEdge(s, Value(pit->second));
        if (!o) {
          if (const ObjectRef po = getObjectOnCell(p)) {
            if (const Value pn(asNode(po)); !pn.isNil()) _objectGraph->addEdge(s, pn);
          }
        } else if (!on.isNil()) {
          const MapPair& anchor = o->getCellPos();
          // The anchor is the front corner, so cells sharing its x or y form the two front sides
          // and come after the object, while the rest come before it. For a 2x2 object at (5,5),
          // cells (5,5), (4,5) and (5,6) follow it and (4,6) precedes it.
          if (c.x == anchor.x || c.y == anchor.y) _objectGraph->addEdge(on, s);
          else _objectGraph->addEdge(s, on);
        }
      }
      // Only an empty cell is ordered directly after the objects behind it.
      if (o) continue;
      for (const MapPair& d : back) {
        const MapPair q{c.x + d.x, c.y + d.y};
        if (!isCellInGridBounds(q)) continue;
        if (const ObjectRef qo = getObjectOnCell(q)) {
          if (const Value qn(asNode(qo)); !qn.isNil()) _objectGraph->addEdge(qn, s);
        }
      }
    }
  }
}

// Hands out rising priorities in list order, one increment apart; a node that was removed uses up
// no step. An empty list leaves _highestPriority as it was.
void Map::_setPriorities(const Value& list, bool multiframe) {
  if (!list.isTable() || list.len() == 0) return;
  double p = getBackgroundGridFinalPriority() + OBJECT_PRIORITY_INCREMENT + OBJECT_PRIORITY_EXTRA;
  auto& slicer = YieldHelper::instance();
  slicer.start(multiframe);
  for (std::size_t i = 1; i <= list.len(); ++i) {
    slicer.yield(multiframe);
    const Value node = list[static_cast<int>(i)];
    // Removed from the map since the sort (a sliced pass lets the game go on between slices):
    // no longer ours to order, and likely destroyed already.
    if (_objectGraph->getNode(node).isNil()) continue;
    if (auto setter = node.as<CellPrioritySetter>()) {
      setter->setPriority(p);
    } else if (auto o = node.isObject() ? std::dynamic_pointer_cast<MapPlaceable>(node.asObject()) : nullptr;
               o && o->hasRoot()) {
      o->setPriority(p, false);
    } else {
      log->warn("CANT REORDER, BREAK!");
      if (Switches::debug()) KEL_ASSERT(false, "draw-order node cannot take a priority");
      // The nodes after this one keep the priorities they had before.
      break;
    }
    p += OBJECT_PRIORITY_INCREMENT;
  }
  // One increment above the last priority handed out.
  _highestPriority = p;
}

// Probes three neighbours towards the front, then steps diagonally back and repeats, up to the
// height limit; the first object met wins. From (5,5) it tries (6,4), (6,5), (5,4), then (5,5),
// (5,6), (4,5). Probes outside the grid are skipped without ending the walk.
Map::ObjectRef Map::_getObjectAboveCell(const MapPair& cell) {
  static const MapPair probes[3] = {{1, -1}, {1, 0}, {0, -1}};
  MapPair t = cell;
  for (int k = 0; k < _cellPriorityHeightLimit; ++k) {
    for (const MapPair& d : probes) {
      const MapPair p{t.x + d.x, t.y + d.y};
      if (!isCellInGridBounds(p)) continue;
      if (ObjectRef o = getObjectOnCell(p)) return o;
    }
    t = {t.x - 1, t.y + 1};
  }
  return nullptr;
}

// Sets one cell without a sort: just above the object found, or 30 when there is none. A cell
// without a setter is left alone.
void Map::_generateCellPriority(const MapPair& cell) {
  CellPrioritySetter* setter = getCellPrioritySetter(cell);
  if (!setter) return;
  double p = 30;
  if (ObjectRef o = _getObjectAboveCell(cell)) p = o->getDrawPriority() + 1;
  setter->setPriority(p);
}

}  // namespace kelmora
