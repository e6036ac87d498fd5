/*
 * Builds the fog over the map and keeps two records of explored ground in step: an off-screen mask
 * that the fog shader multiplies in, and a table of explored cells that answers queries. Each cut
 * paints the cutter into the mask, marks cells in the table and may widen the camera's bounds.
 * Initialization has to come before any cut, since the map pointer, mask and cutter come from it.
 * A timed loop swaps only the fog frame on the quad, leaving the mask bound beside it.
 */
#include "game/colony/view/ExplorationFog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kelmora/map/CellsInRadius.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/Map.h"
#include "kelmora/map/camera/Nikon.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/foundation/tools/GameLoop.h"
#include "platform/core/Switches.h"

namespace korvane {

namespace {

kelmora::LoggerHandle log("korvane.game.map.view.ExplorationFog");

// The fog frame repeats over the quad; the mask is stretched once over it, so its coordinate is
// the frame's divided by the number of repeats.
constexpr const char* kFogFragment = R"(precision mediump float;
varying mediump vec2 uvVarying;
varying lowp vec4 colorVarying;
uniform sampler2D fogTexture;
uniform sampler2D maskTexture;
uniform vec2 repeats;
void main() {
  gl_FragColor = texture2D(fogTexture, uvVarying) * texture2D(maskTexture, uvVarying / repeats).r;
}
)";

// A value of the wrong type yields the fallback just as a missing one does.
double number(const kelmora::Value& v, double fallback) { return v.isNumber() ? v.asNumber() : fallback; }

}  // namespace

ExplorationFog::ExplorationFog() = default;

ExplorationFog::~ExplorationFog() {
  if (_loop) _loop->stop();
}

void ExplorationFog::initialize(const kelmora::platform::gfx::LayerPtr& layer, kelmora::Map& map) {
  using namespace kelmora::platform::gfx;
  // Runs before _layer is replaced, so that the old quad leaves the layer it was put into and the
  // old loop stops.
  teardown();
  _map = &map;
  _layer = layer;
  kelmora::Value cfg = kelmora::config()["exploration_fog"];
  const int resolution = std::clamp(static_cast<int>(number(cfg["resolution"], 1024)), 16, 4096);
  const double tileWidth = std::max(1.0, number(cfg["tileSize"][1], 96));
  const double tileHeight = std::max(1.0, number(cfg["tileSize"][2], 96));
  _extraRadius = number(cfg["extra_radius"], 3);
  _cutterScale = number(cfg["cutter_scale"], 1);
  _frameNames.clear();
  for (std::size_t i = 1; i <= cfg["tiles"].len(); ++i) {
    kelmora::Value name = cfg["tiles"][static_cast<int>(i)];
    // Entries that aren't strings are dropped, so frame numbers count the names kept, not the
    // config positions.
    if (name.isString()) _frameNames.push_back(name.asString());
  }
  const auto& grid = map.getObjectGridSize();
  const auto& cell = map.getCellSize();

  // The mask: one unit per grid cell, centred on the grid's centre.
  _mask = std::make_shared<FrameBufferTexture>(resolution, resolution);
  _maskLayer = std::make_shared<Layer>(
      Viewport{0, 0, double(resolution), double(resolution), std::max(1.0, grid.x - 1), std::max(1.0, grid.y - 1)});
  _mask->setRenderTable({_maskLayer});
  _mask->setClearColor({1, 1, 1, 1});
  fillMask();

  // The fog quad over the whole map.
  const double repeatU = resolution * 4 / tileWidth, repeatV = resolution * 3 / tileHeight;
  auto program = std::make_shared<ShaderProgram>(ShaderProgram::standardVertexSource(), kFogFragment, "exploration fog");
  program->declareSampler("fogTexture", 1);
  program->declareSampler("maskTexture", 2);
  _shader = std::make_shared<Shader>(program);
  // With the defaults of 1024 and 96, u runs to 42.67 and v to 32 across the quad; dividing by the
  // same repeats brings the mask's coordinate back to 0..1.
  _shader->setUniform("repeats", float(repeatU), float(repeatV));
  _fogDeck = std::make_shared<QuadDeck>();
  // A grid row is half a cell high, hence the halved height.
  _fogDeck->setRect(0, 0, grid.x * cell.x, grid.y * cell.y / 2);
  // The mask is stored bottom row first, so v grows upwards with the world.
  _fogDeck->setUVRect(0, 0, repeatU, repeatV);
  // The order matches the sampler units declared above, fog frame on 1 and mask on 2; update() has
  // to keep it.
  _fogDeck->setTextures({texture(cfg["tile"].asString("")), _mask});
  _fogProp = std::make_shared<Prop>();
  _fogProp->setDeck(_fogDeck);
  _fogProp->setShader(_shader);
  _fogProp->setPriority(PRIORITY);
  _enabled = true;
  // The debug switch only keeps the quad out of the layer; cuts and explored cells work as usual.
  if (!(kelmora::Switches::debug() && kelmora::Switches::isSet("_NO_FOG")) && _layer) _layer->insertProp(_fogProp);

  // The cutter, put into the mask's layer by the first cut.
  _cutter = cutterTexture(cfg["cutter"].asString(""));
  _cutterDeck = std::make_shared<QuadDeck>();
  _cutterDeck->setRect(-_cutterScale, -_cutterScale, _cutterScale, _cutterScale);
  _cutterDeck->setUVRect(0, 1, 1, 0);
  _cutterDeck->setTexture(_cutter);
  _cutterProp = std::make_shared<Prop>();
  _cutterProp->setDeck(_cutterDeck);

  _frame = 1;
  _frames.clear();
  _cutters.clear();
  clearExplored();
  _bounds.reset();
  if (USE_ANIMATION) {
    // The loop's callback holds a weak pointer, so the loop doesn't keep the fog alive.
    // shared_from_this requires that a shared_ptr already owns the fog here.
    std::weak_ptr<ExplorationFog> self = std::static_pointer_cast<ExplorationFog>(shared_from_this());
    _loop = kelmora::GameLoop::create(
        number(cfg["frame_length"], 0.08),
        [self](double delta) {
          if (auto fog = self.lock()) fog->update(delta);
        },
        false, "korvane.game.map.view.ExplorationFog");
  }
}

kelmora::platform::gfx::TexturePtr ExplorationFog::texture(const std::string& name) {
  auto texture = name.empty() ? nullptr : kelmora::DeckService::instance().getTextureData(name).texture;
  // The shared default texture keeps its own modes.
  if (!texture || texture == kelmora::platform::gfx::Texture::defaultTexture()) return kelmora::platform::gfx::Texture::defaultTexture();
  // The fog quad's coordinates run far past 1, so its frames must repeat.
  texture->setWrap(true);
  return texture;
}

kelmora::platform::gfx::TexturePtr ExplorationFog::cutterTexture(const std::string& name) {
  auto cutter = texture(name);
  // Unblended edges: painting the same cut twice leaves the mask as it was.
  if (cutter != kelmora::platform::gfx::Texture::defaultTexture()) cutter->setFilter(kelmora::platform::gfx::Texture::Filter::Nearest);
  return cutter;
}

void ExplorationFog::fillMask() {
  if (!_mask) return;
  _mask->setClearEnabled(true);
  // Drops the cutter left in the layer by the last cut, which would otherwise be painted straight
  // into the fresh fog. cutCell puts it back.
  _maskLayer->clear();
  _mask->render();
  // From now on cuts paint over what is there.
  _mask->setClearEnabled(false);
}

void ExplorationFog::cutCell(const kelmora::MapPair& cell, double length, bool ignoreCameraBounds,
                             const kelmora::Value& mask) {
  if (!_map) {
    log->debug("a cut before the fog is built is left out:", cell.toValue());
    return;
  }
  kelmora::MapPair gridPos;
  _map->getCellToGridCoords(cell.x, cell.y, gridPos);
  const auto& grid = _map->getObjectGridSize();

  // Paint the cutter over the mask.
  kelmora::platform::gfx::TexturePtr cutter = _cutter;
  if (mask.isString() && !mask.asString().empty()) {
    auto& known = _cutters[mask.asString()];
    if (!known) known = cutterTexture(mask.asString());
    cutter = known;
  }
  // All cuts share one deck, so the texture is set each time; a mine's cutter would otherwise stay
  // on for the next ordinary cut.
  _cutterDeck->setTexture(cutter);
  _maskLayer->insertProp(_cutterProp);
  // Twice the height makes up for the half-height grid rows: length 5 at cutter scale 1 covers 10
  // columns by 20 rows, which is 10 cell widths by 10 cell heights in the world.
  _cutterProp->setScl(length, 2 * length);
  _cutterProp->setLoc(gridPos.x - grid.x / 2, gridPos.y - grid.y / 2);
  // Rendered at once because the next cut moves this same prop.
  _mask->render();

  // Mark explored, a little beyond the cleared ellipse. A grid cell's index lies below h * h + w + 1.
  const int w = _map->getSize().first, h = _map->getSize().second;
  const std::size_t indices = static_cast<std::size_t>(std::max(0, h)) * static_cast<std::size_t>(std::max(0, h)) +
                              static_cast<std::size_t>(std::max(0, w)) + 1;
  // The table only grows, which keeps earlier marks and every index in _exploredList valid.
  if (_explored.size() < indices) _explored.resize(indices, 0);
  kelmora::MapPair g;
  // Beyond this a cell's sums are no longer exact in whole numbers.
  constexpr double kExact = 1e15;
  kelmora::forEachCellInRadius(cell, length + _extraRadius, [&](double x, double y) {
    // The cells of a radius are whole, and so are their grid coordinates: the grid's bounds are
    // all that isGridPosInBounds would ask of them.
    kelmora::MapIndex index;
    std::int64_t ix = 0, iy = 0;
    // The magnitude is tested before the cast, since converting a double outside the integer's
    // range is undefined. Fractional coordinates fail the equality and NaN fails the first test;
    // both take the map's own conversion below.
    if (std::fabs(x) < kExact && std::fabs(y) < kExact && static_cast<double>(ix = static_cast<std::int64_t>(x)) == x &&
        static_cast<double>(iy = static_cast<std::int64_t>(y)) == y) {
      // getCellToGridCoords and getObjectMapIndexFromGridCoords in whole numbers, where they
      // are exact: thousands of cells per load.
      const std::int64_t sum = ix + iy;
      // Integer division truncates towards zero, so negative sums are shifted to round down: -3
      // gives -2, not -1. Cell (3, 4) has sum 7, so gx = 3 + 1 = 4 and gy = 4 - 3 + 1 = 2; with h
      // = 100 its index is 204.
      const std::int64_t gx = (sum >= 0 ? sum / 2 : (sum - 1) / 2) + 1, gy = iy - ix + 1;
      if (!(gx >= 1 && gx <= w && gy >= 1 && gy <= h)) return;
      index = static_cast<kelmora::MapIndex>(static_cast<std::int64_t>(h) * gy + gx);
    } else {
      _map->getCellToGridCoords(x, y, g);
      if (!(g.x >= 1 && g.x <= w && g.y >= 1 && g.y <= h)) return;
      index = _map->getObjectMapIndexFromGridCoords(g.x, g.y);
    }
    if (index < 0 || static_cast<std::size_t>(index) >= _explored.size()) return;
    std::uint8_t& explored = _explored[static_cast<std::size_t>(index)];
    // Overlapping cuts meet the same cells again; the flag keeps each index in the list once, so
    // the list's size is the explored count.
    if (!explored) {
      explored = 1;
      _exploredList.push_back(index);
    }
  });

  // By now the mask and the explored cells are updated; only the camera is left alone.
  if (ignoreCameraBounds) return;
  auto& camera = kelmora::Nikon::instance();
  const auto limits = camera.getLimits();
  const auto& world = _map->getWorldPosFromCell(cell);
  const auto& size = _map->getCellSize();
  // The union of the camera's present limits and a box around the cut, so a cut never narrows
  // them. World y grows upwards: top takes the larger value, bottom the smaller. With cells 200
  // wide, length 5 reaches 1000 + 5 * 200 = 2000 left of the cell.
  Bounds b{std::min(limits.leftTop[0], world.x - BOUNDS_EXTEND_OFFSET - length * size.x),
           std::max(limits.leftTop[1], world.y + BOUNDS_EXTEND_OFFSET + length * size.y),
           std::max(limits.rightBottom[0], world.x + BOUNDS_EXTEND_OFFSET + length * size.x),
           std::min(limits.rightBottom[1], world.y - BOUNDS_EXTEND_OFFSET - length * size.y)};
  _bounds = b;
  updateBounds();
}

bool ExplorationFog::isCut(double x, double y) const {
  if (!_map || !_map->isCellInGridBounds({x, y})) return false;
  const kelmora::MapIndex index = _map->getObjectMapIndexFromCell(x, y);
  // An index beyond the table counts as unexplored, as before the first cut, when the table is
  // still empty.
  return index >= 0 && static_cast<std::size_t>(index) < _explored.size() && _explored[static_cast<std::size_t>(index)];
}

void ExplorationFog::clearExplored() {
  // Visits only the marked entries, so the cost follows the explored area and not the map's size.
  for (const kelmora::MapIndex index : _exploredList) _explored[static_cast<std::size_t>(index)] = 0;
  _exploredList.clear();
}

void ExplorationFog::updateBounds() {
  if (!_bounds) return;
  auto& camera = kelmora::Nikon::instance();
  const Bounds& b = *_bounds;
  // A hard left of -3000 gives a soft left of -2500, and a hard top of 2000 a soft top of 1500.
  camera.setBoundaries(b.left, b.top, b.right, b.bottom);
  camera.setSoftBoundaries(b.left + BOUNDS_COMPENSATION, b.top - BOUNDS_COMPENSATION, b.right - BOUNDS_COMPENSATION,
                           b.bottom + BOUNDS_COMPENSATION);
}

void ExplorationFog::update(double) {
  if (_frameNames.empty() || !_fogDeck) return;
  const int count = static_cast<int>(_frameNames.size());
  // Frames count from 1 and wrap: with three names the steps run 2, 3, 1, 2. The first step shows
  // frame 2, the config's base tile having been on the quad until then.
  _frame = _frame + 1 > count ? 1 : _frame + 1;
  auto& frame = _frames[_frame];
  // Each frame is looked up when first shown and kept for later rounds.
  if (!frame) frame = texture(_frameNames[static_cast<std::size_t>(_frame - 1)]);
  _fogDeck->setTextures({frame, _mask});
}

kelmora::platform::gfx::TexturePtr ExplorationFog::getFogTexture() const { return _fogDeck ? _fogDeck->texture(1) : nullptr; }

void ExplorationFog::disable() {
  // Cuts don't consult this flag, so ground explored while the fog is hidden is open when it
  // returns.
  _enabled = false;
  if (_layer && _fogProp) _layer->removeProp(_fogProp);
  if (_loop) _loop->pause();
}

void ExplorationFog::enable() {
  _enabled = true;
  if (_layer && _fogProp) _layer->insertProp(_fogProp);
  if (_loop) _loop->resume();
}

void ExplorationFog::reset() {
  clearExplored();
  // Without this a later updateBounds() would hand the camera the previous colony's bounds again.
  _bounds.reset();
  fillMask();
  // The bounds the camera configuration gives, without moving the view.
  kelmora::Value cfg = kelmora::config()["camera"];
  auto& camera = kelmora::Nikon::instance();
  // Both sets are read before either is written, so the fallbacks are the limits as they stood on
  // entry.
  const auto hard = camera.getLimits(), soft = camera.getSoftLimits();
  auto pair = [](const kelmora::Value& v, double x, double y) {
    // Each coordinate falls back by itself: a pair with only its first number set keeps the
    // camera's present second one.
    return std::pair<double, double>{number(v[1], x), number(v[2], y)};
  };
  auto [l, t] = pair(cfg["bound_lefttop"], hard.leftTop[0], hard.leftTop[1]);
  auto [r, b] = pair(cfg["bound_rightbottom"], hard.rightBottom[0], hard.rightBottom[1]);
  camera.setBoundaries(l, t, r, b);
  auto [sl, st] = pair(cfg["soft_bound_lefttop"], soft.leftTop[0], soft.leftTop[1]);
  auto [sr, sb] = pair(cfg["soft_bound_rightbottom"], soft.rightBottom[0], soft.rightBottom[1]);
  camera.setSoftBoundaries(sl, st, sr, sb);
}

void ExplorationFog::teardown() {
  if (_loop) _loop->stop();
  _loop.reset();
  if (_layer && _fogProp) _layer->removeProp(_fogProp);
  // From here isCut() answers false and cutCell() logs and returns, until initialize() sets a map
  // again.
  _map = nullptr;
}

}  // namespace korvane
