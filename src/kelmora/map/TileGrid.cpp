/*
 * Turns a Tiled map document into props on a render layer. A load makes a root prop, rewrites the
 * document's layout in place where needed, and fills a map from gid to tileset that the later
 * steps look tiles up in. It then walks the layers in order, building a grid prop for a tile layer
 * and image or spine decorations for an object layer, with a running order number setting their
 * priorities. Decks are cached and shared between props, and the sway tasks bend those shared
 * decks. OrderedTileGrid reuses these steps but ranks objects by their world height. Call clear
 * before loading again, since gids, decks, props and the order number carry over.
 */
#include "kelmora/map/TileGrid.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/map/Map.h"
#include "kelmora/foundation/system/Steps.h"
#include "kelmora/foundation/tools/MathHelpers.h"
#include "platform/core/Engine.h"

namespace kelmora {

namespace {
LoggerHandle log("kelmora.map.TileGrid");

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A gid as Tiled writes it: a whole number up to 32 bits with the flags on top.
std::uint32_t gidOf(const Value& v) {
  if (!v.isNumber()) return 0;
  const double d = v.asNumber();
  // Written as a negated test so that NaN is turned away too. The range is checked before the cast
  // because converting an out-of-range double to an integer is undefined. The 0 returned for bad
  // input counts as an empty cell in _addTileset.
  if (!(d >= 0) || d > 4294967295.0) return 0;
  return static_cast<std::uint32_t>(d);
}

int intOf(const Value& v, int fallback = 0) {
  if (!v.isNumber()) return fallback;
  const double d = v.asNumber();
  // Infinite, NaN and huge values take the fallback before the cast; other fractions are cut
  // toward zero, so 2.7 gives 2.
  if (!std::isfinite(d) || std::fabs(d) > 1e7) return fallback;
  return static_cast<int>(d);
}

// The entry of a local tile id: keyed by the id as text, or a list entry whose `id` is it.
Value tileEntry(const Value& tiles, int index) {
  // Tries the text key first: local id 5 looks up "5". If that is nil, the scan below compares the
  // `id` of the entries and keeps the first match. A nil result means there is no such tile.
  Value tile = tiles[std::to_string(index)];
  if (!tile.isNil()) return tile;
  const auto* t = tiles.tablePtr();
  if (!t) return {};
  t->forEach([&](const Value&, const Value& v) {
    if (tile.isNil() && v["id"].isNumber() && v["id"].asNumber() == index) tile = v;
  });
  return tile;
}

// More tiles than any background needs: a layer beyond it is refused rather than allocated.
constexpr double MAX_LAYER_TILES = 1 << 24;

bool tooManyTiles(int w, int h) {
  // The factor 2 counts the doubled rows a square layer gets in the isometric conversion. The
  // product is formed in double, where it cannot overflow as int would. 2896 by 2896 gives
  // 16773632 and passes; 2897 by 2897 gives 16785218 and is refused.
  if (static_cast<double>(w) * 2 * h <= MAX_LAYER_TILES) return false;
  log->error("Tile layer too large; skipped:", w, h);
  return true;
}

// Rounds down for negative values as well: -1 over 2 gives -1, where integer division would give
// 0.
int floorDiv(int a, int b) { return static_cast<int>(std::floor(static_cast<double>(a) / b)); }

// Captures the quads of the wrapped image to redraw them at other corners.
class CornerSink : public platform::gfx::QuadSink {
 public:
  // Holds references to both the sink and the corners, so it must not outlive either; emit keeps
  // all three on its stack for one call.
  CornerSink(platform::gfx::QuadSink& out, const std::array<platform::gfx::Vec2, 4>& corners) : out_(out), corners_(corners) {}
  void pushQuad(const std::array<platform::gfx::Vec2, 4>&, const std::array<float, 8>& uv, std::uint32_t rgba) override {
    // The image's own corners are dropped while its texture coordinates and colour pass through,
    // so the picture is stretched over the replacement corners.
    out_.pushQuad(corners_, uv, rgba);
  }

 private:
  platform::gfx::QuadSink& out_;
  const std::array<platform::gfx::Vec2, 4>& corners_;
};
}  // namespace

// --- BackgroundDeck ---------------------------------------------------------------------------

BackgroundDeck::BackgroundDeck(ImageDeckPtr image) : image_(std::move(image)) {
  // A null image is allowed: bounds then falls back to an empty rectangle unless corners are set,
  // and emit draws nothing.
  if (image_) setTextures(image_->textures());
}

platform::gfx::Rect BackgroundDeck::bounds(int index) const {
  if (!corners_) return image_ ? image_->bounds(index) : platform::gfx::Rect{};
  // Starts from the first corner and not from zero, otherwise the box would also take in the
  // origin when all four corners lie away from it.
  platform::gfx::Rect r{corners_->at(0).x, corners_->at(0).y, corners_->at(0).x, corners_->at(0).y};
  for (const auto& c : *corners_) {
    r.xMin = std::min(r.xMin, c.x);
    r.yMin = std::min(r.yMin, c.y);
    r.xMax = std::max(r.xMax, c.x);
    r.yMax = std::max(r.yMax, c.y);
  }
  return r;
}

void BackgroundDeck::emit(platform::gfx::QuadSink& sink, const platform::gfx::Affine& m, const platform::gfx::Color& color, int index) const {
  if (!image_) return;
  if (!corners_) {
    image_->emit(sink, m, color, index);
    return;
  }
  std::array<platform::gfx::Vec2, 4> at;
  // The corners must be transformed here, because CornerSink discards the transformed ones that
  // the image works out from m.
  for (std::size_t i = 0; i < 4; ++i) at[i] = m.apply((*corners_)[i]);
  CornerSink corners(sink, at);
  image_->emit(corners, m, color, index);
}

// --- TileGrid ---------------------------------------------------------------------------------

TileGrid::TileGrid(platform::gfx::LayerPtr layer) : _layer(std::move(layer)) {}

TileGrid::~TileGrid() {
  // The tasks hold weak pointers to the grid, so they do not keep it from being destroyed; they
  // are stopped here without waiting for their next step.
  for (auto& t : _windTasks) t->stop();
}

void TileGrid::setPropTree(std::shared_ptr<Object> tree) {
  // A tree of another type leaves none set and warns; a null tree clears it silently. Set it
  // before load, because items are inserted while the objects are being built and earlier ones are
  // not added afterwards.
  _propTree = std::dynamic_pointer_cast<BackgroundPropTree>(tree);
  if (tree && !_propTree) log->warn("The background's prop tree is not a background prop tree; none used");
}

std::pair<int, int> TileGrid::_getIsoToStagCoords(int x, int y, int size) {
  // The row is the diagonal x + y, and the column moves half a step per row. With size 4, tile
  // (0,0) goes to column 2, row 0, and tile (3,0) to column 2 + 3 - 1 = 4, row 3.
  return {x + size / 2 - floorDiv(x + y, 2), x + y};
}

std::pair<double, double> TileGrid::_getIsoToWorldCoords(double x, double y, double tw, double th) {
  // Both axes of an isometric object position are measured in tile heights. With 64 by 32 tiles,
  // (32, 0) is one tile along x and gives (32, 16): half a tile across and half a tile down.
  return {(x - y) / th * tw / 2, (x + y) / 2};
}

void TileGrid::_convertIsometricToStaggered(const Value& document) {
  // The document itself is rewritten, so after this it reads as staggered and another load of it
  // does not convert it again.
  document.set("orientation", "staggered");
  const int W = intOf(document["width"]), H = intOf(document["height"]);
  const double tw = document["tilewidth"].asNumber(), th = document["tileheight"].asNumber();
  if (tw <= 0 || th <= 0) return;
  // Square maps keep the layout the game's documents were made for; other maps are laid out so
  // that the isometric top corner and the map's full height line up with the tile grids below.
  const bool square = W == H;
  // For a 4 by 6 map cmin is 1, the origin is (3 - 1 + 1) * tw = 3 tiles across, and the 10 rows
  // of half a tile make a full height of 5 * th. An odd W + H is rounded up to an even row count.
  const int cmin = (H % 2 == 0) ? 1 : 0;
  const double originX = square ? W * tw * 0.5 : (H / 2 - cmin + 1) * tw;
  const int rowsNeeded = W + H + ((W + H) % 2);
  const double fullHeight = square ? H * th : rowsNeeded * th * 0.5;
  const Value layers = document["layers"];
  for (std::size_t i = 1; i <= layers.len(); ++i) {
    const Value layer = layers[static_cast<int>(i)];
    if (layer["type"].asString() == "objectgroup") {
      const Value objects = layer["objects"];
      for (std::size_t k = 1; k <= objects.len(); ++k) {
        const Value o = objects[static_cast<int>(k)];
        auto [sx, sy] = _getIsoToWorldCoords(o["x"].asNumber(), o["y"].asNumber(), tw, th);
        o.set("x", originX + sx);
        // Document y grows downward and world y upward, hence the subtraction. On a 10 by 10 map
        // with 64 by 32 tiles, an object at (32, 0) gets x = 320 + 32 = 352 and y = 320 - 16 + 16
        // = 320.
        o.set("y", fullHeight - sy + th * (1 - th / tw));
      }
    } else if (layer["type"].asString() == "tilelayer") {
      const int w = intOf(layer["width"]), h = intOf(layer["height"]);
      // A refused layer keeps its size and data, so _addTileset turns it away again by the same
      // test.
      if (w <= 0 || h <= 0 || tooManyTiles(w, h)) continue;
      const Value data = layer["data"];
      std::vector<Value> out;
      int newWidth = w, newHeight = 2 * h, shift = 0;
      if (w != h) {
        // Every staggered column and row an isometric tile can take, so each tile lands once.
        const int lmin = (h % 2 == 0) ? 1 : 0;
        // The largest column comes from the tile at the right end of the top row. For w = 4, h = 6
        // the columns run from 1 to 5, giving a width of 5 and 10 rows; shift then brings column 1
        // to index 0.
        const int cmax = (w - 1 + 1) / 2 + h / 2;
        newWidth = cmax - lmin + 1;
        newHeight = w + h + ((w + h) % 2);
        shift = lmin;
      }
      // Cells that no isometric tile lands on stay 0, which _addTileset takes as empty.
      out.assign(static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight), Value(0));
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          // The data list counts from 1, hence the added 1; missing entries become 0 so that the
          // new list has no holes.
          Value gid = data[1 + x + y * w];
          if (gid.isNil()) gid = 0;
          auto [c, r] = _getIsoToStagCoords(x, y, h);
          // Square layers: the position c + r * w of a list counted from 1.
          const std::int64_t slot = (w == h) ? static_cast<std::int64_t>(c) + static_cast<std::int64_t>(r) * w - 1
                                             : static_cast<std::int64_t>(c - shift) + static_cast<std::int64_t>(r) * newWidth;
          // For w = 4, h = 6, tile (0,5) has column 1 and row 5, so its slot is (1 - 1) + 5 * 5 =
          // 25. A slot outside the list is dropped, not written.
          if (slot >= 0 && slot < static_cast<std::int64_t>(out.size())) out[static_cast<std::size_t>(slot)] = gid;
        }
      }
      // Size and data must change together, because _addTileset indexes the data by the layer's
      // width.
      layer.set("width", newWidth);
      layer.set("height", newHeight);
      layer.set("data", Value::list(std::move(out)));
    }
  }
}

// Gives one map entry to each usable tile, so that a gid leads straight to its tileset. It has to
// run before the layers are walked, as tilesetOf finds nothing until then. Where two tilesets
// claim the same gid, the later one wins.
void TileGrid::_generateGids(const Value& document) {
  const Value tilesets = document["tilesets"];
  for (std::size_t i = 1; i <= tilesets.len(); ++i) {
    const Value ts = tilesets[static_cast<int>(i)];
    const std::uint32_t first = gidOf(ts["firstgid"]);
    // A tileset with a `tiles` table registers just the ids listed there, which may have gaps;
    // otherwise the ids follow from how many whole tiles fit the image.
    if (ts["tiles"].isTable()) {
      const auto* t = ts["tiles"].tablePtr();
      Value keys = Value::table();
      // Keyed by local id as text, or (later versions of the format) a list of tiles with `id`.
      t->forEach([&](const Value& k, const Value& v) { keys.append(v["id"].isNumber() ? v["id"] : k); });
      for (std::size_t k = 1; k <= keys.len(); ++k) {
        const Value key = keys[static_cast<int>(k)];
        const double local = key.isNumber() ? key.asNumber() : std::atof(key.asString().c_str());
        // Rejects negative, NaN and very large ids before the cast. A text key that does not start
        // with a number has become 0 through atof.
        if (!(local >= 0) || local > 1e9) continue;
        _gids[first + static_cast<std::uint32_t>(local)] = ts;
      }
    } else {
      const double tw = ts["tilewidth"].asNumber(), th = ts["tileheight"].asNumber();
      if (tw <= 0 || th <= 0) continue;
      // A 256 by 128 image with 64 by 32 tiles holds 4 * 4 = 16, so a first gid of 101 registers
      // 101 to 116. The loop stops at a million entries whatever size the document claims.
      const int count = static_cast<int>(std::floor(ts["imagewidth"].asNumber() / tw) * std::floor(ts["imageheight"].asNumber() / th));
      for (int k = 0; k < count && k < 1000000; ++k) _gids[first + static_cast<std::uint32_t>(k)] = ts;
    }
  }
}

Value TileGrid::tilesetOf(std::uint32_t gid) const {
  // Nil means an unknown gid. Flip flags are not stripped here, so a flagged gid is found only if
  // the caller removes them first.
  auto it = _gids.find(gid);
  return it == _gids.end() ? Value() : it->second;
}

BackgroundDeckPtr TileGrid::_prepareObjectDeck(std::uint32_t gid) {
  // The key is the full gid with its flags, because mirroring is stored in the deck's rectangle: a
  // flipped tile and its plain twin need different decks.
  if (auto it = _objectDecks.find(gid); it != _objectDecks.end()) return it->second;
  std::uint32_t plain = gid;
  double fx = 1, fy = 1;
  Value ts = tilesetOf(plain);
  if (ts.isNil()) {
    // The flags are peeled off only after the gid has failed to match as written. Unknown gids
    // return null and are not cached.
    if (plain & FLIP_X) {
      plain &= ~FLIP_X;
      fx = -1;
    }
    if (plain & FLIP_Y) {
      plain &= ~FLIP_Y;
      fy = -1;
    }
    ts = tilesetOf(plain);
    if (ts.isNil()) return nullptr;
  }
  // The local id counts from the tileset's first gid: gid 105 in a tileset starting at 101 is tile
  // 4.
  const int index = static_cast<int>(plain - gidOf(ts["firstgid"]));
  auto& decks = DeckService::instance();
  BackgroundDeckPtr deck;
  double w = 0, h = 0;
  if (ts["tiles"].isTable()) {
    Value tile = tileEntry(ts["tiles"], index);
    const std::string image = tile["image"].asString();
    auto quad = decks.deckForImage(_imagePath + image).first;
    deck = std::make_shared<BackgroundDeck>(quad);
    deck->name = image;
    deck->realSize = quad->realSize;
    w = quad->realSize.x;
    h = quad->realSize.y;
  } else {
    const double tw = ts["tilewidth"].asNumber(), th = ts["tileheight"].asNumber();
    const double iw = ts["imagewidth"].asNumber(), ih = ts["imageheight"].asNumber();
    auto quad = decks.deckForImage(_imagePath + ts["image"].asString()).first;
    // Tiles are numbered along rows. With a 256 by 128 image and 64 by 32 tiles there are 4
    // columns, so index 6 is column 2, row 1: u runs from 0.5 to 0.75 and v from 0.25 to 0.5.
    const int columns = std::max(1, static_cast<int>(iw / tw));
    const int col = index % columns, row = index / columns;
    // Upright: the tile's top row takes the smaller v.
    quad->setUVRect(col * tw / iw, (row + 1) * th / ih, (col + 1) * tw / iw, row * th / ih);
    deck = std::make_shared<BackgroundDeck>(quad);
    deck->tile = true;
    deck->name = ts["image"].asString();
    deck->tilewidth = tw;
    deck->tileheight = th;
    deck->realSize = quad->realSize;
    w = tw;
    h = th;
  }
  // The image is centred in x and stands on y = 0: 64 by 32 gives (-32, 0, 32, 32). A flip swaps
  // two opposite edges, for x (32, 0, -32, 32). Adding h / 2 outside the flip factor keeps a
  // flipped image on the same ground.
  deck->image()->setRect(-w / 2 * fx, -h / 2 * fy + h / 2, w / 2 * fx, h / 2 * fy + h / 2);
  _objectDecks[gid] = deck;
  return deck;
}

std::shared_ptr<platform::gfx::TileDeck> TileGrid::_prepareGridDeck(const Value& ts) {
  const std::string name = ts["name"].asString();
  // Layers whose tilesets have the same name share one deck until clear.
  if (auto it = _gridDecks.find(name); it != _gridDecks.end()) return it->second;
  const double tw = ts["tilewidth"].asNumber(), th = ts["tileheight"].asNumber();
  // Dividing before the check is harmless in floating point: a zero tile size gives infinity or
  // NaN, which the negated condition below turns away.
  const double columns = std::floor(ts["imagewidth"].asNumber() / tw), rows = std::floor(ts["imageheight"].asNumber() / th);
  // Only an image cut into whole tiles makes a tile deck (not a tileset of single images).
  if (!(tw > 0 && th > 0 && columns >= 1 && rows >= 1 && columns <= 1e6 && rows <= 1e6)) {
    log->error("Tileset cannot be cut into tiles; its tile layers are skipped:", ts["name"]);
    return nullptr;
  }
  auto deck = std::make_shared<platform::gfx::TileDeck>();
  // Without a texture the deck is still made and cached, so the layer keeps its grid of tile
  // numbers.
  if (auto texture = DeckService::instance().getTextureData(_imagePath + ts["image"].asString()).texture) {
    deck->setTexture(texture);
  }
  deck->setGrid(static_cast<int>(columns), static_cast<int>(rows));
  deck->setRect(-tw / 2, -th / 2, tw / 2, th / 2);
  _gridDecks[name] = deck;
  return deck;
}

// Objects are drawn at their deck's own size here; the width and height given in the object are
// not used for scaling.
std::pair<double, double> TileGrid::_getPropScale(const Value&, const BackgroundDeck&) const { return {1, 1}; }

bool TileGrid::beginLoad(const platform::gfx::PropPtr& origin, const Value& document, const std::string& imagePath) {
  _imagePath = imagePath;
  // The root prop is made and inserted before the document is checked, so even a refused document
  // leaves a prop for clear to remove.
  _prop = std::make_shared<platform::gfx::Prop>();
  _prop->setLoc(0, 0);
  _prop->setScl(1);
  _prop->setParent(origin);
  if (_layer) _layer->insertProp(_prop);
  _data = document;
  if (!document.isTable()) {
    log->error("Map document is not a table. Will not load grid.");
    return false;
  }
  return true;
}

void TileGrid::load(const platform::gfx::PropPtr& origin, const Value& document, const std::string& imagePath, const Order& customOrder) {
  if (!beginLoad(origin, document, imagePath)) return;
  std::optional<MapPair> renderOffset;
  // Must be read before the conversion below: a converted map also says "staggered", but its
  // objects are already flipped and placed and must not be offset again. For height 100 and tile
  // height 32 the offset is 100 * 33 * 0.5 = 1650.
  if (document["renderorder"].asString() == "right-down" && document["orientation"].asString() == "staggered") {
    renderOffset = MapPair{0, document["height"].asNumber() * (document["tileheight"].asNumber() + 1) * 0.5};
  }
  const std::string orientation = lower(document["orientation"].asString());
  const MapPair isoSize{document["width"].asNumber(), document["height"].asNumber()};
  if (orientation == "isometric") {
    _convertIsometricToStaggered(document);
  } else if (orientation != "staggered") {
    log->error("Map orientation is not staggered. Will not load grid.");
    return;
  }
  _size = isoSize;
  _generateGids(document);
  const Value layers = document["layers"];
  for (std::size_t i = 1; i <= layers.len(); ++i) {
    const Value layer = layers[static_cast<int>(i)];
    // Hidden layers take a number too, so hiding one does not renumber those after it.
    _order += 1;
    if (!layer.isTable() || layer["visible"] == Value(false)) continue;
    const std::string type = layer["type"].asString();
    if (type == "objectgroup") {
      // The returned order lets the next layer continue above these objects. Without an offset or
      // custom order, a layer at 2 with three objects gives them 3, 4 and 5, and the next layer
      // gets 6.
      _order = _addObjects(layer["name"].asString(), layer["objects"], _order, layer["opacity"].asNumber(1),
                           layer["draworder"].asString(), renderOffset, customOrder);
    } else if (type == "tilelayer") {
      _addTileset(layer, _order);
    }
  }
  log->debug("Grid size:", _size.x, _size.y);
}

double TileGrid::_addObjects(const std::string& layerName, const Value& objects, double order, double opacity,
                             const std::string& drawOrder, const std::optional<MapPair>& renderOffset,
                             const Order& customOrder) {
  const double base = _baseLayerPriority.count(layerName) ? _baseLayerPriority[layerName] : 0;
  std::vector<Value> list;
  for (std::size_t i = 1; i <= objects.len(); ++i) list.push_back(objects[static_cast<int>(i)]);
  if (drawOrder == "topdown") {
    // Larger y comes first. The sort is stable, so objects at equal y keep the document's order.
    std::stable_sort(list.begin(), list.end(), [](const Value& a, const Value& b) { return a["y"].asNumber() > b["y"].asNumber(); });
  }
  // A tree without a filter takes the objects of all layers.
  const bool useTree = _propTree && (!_propTree->filter || _propTree->filter(layerName));
  for (const Value& object : list) {
    double x = object["x"].asNumber(), y = object["y"].asNumber();
    // Without an offset each object takes its own order number, even one skipped below. With an
    // offset they share the layer's number, and the position moves by half the object's width and
    // flips in y: 1650 - 400 = 1250.
    if (!renderOffset) {
      order += 1;
    } else {
      x = x + renderOffset->x + object["width"].asNumber() * 0.5;
      if (renderOffset->y > 0) y = renderOffset->y - y;
    }
    if (object["visible"] == Value(false) || !object["gid"].isNumber()) continue;
    platform::gfx::PropPtr p;
    GameObjectPtr decoration;
    if (layerName == "spine_objects") {
      decoration = _makeSpineObject(object);
      if (!decoration) continue;
      p = decoration->prop;
    } else {
      p = _makeImageDecoration(object, x, y, opacity);
      if (!p) continue;
    }
    double priority;
    // Three ways to rank: a layer picked by the callback asks _customOrderFunc, and other layers
    // then use the running order; a custom number ranks by height; otherwise the running order
    // alone counts.
    if (customOrder.layers) {
      priority = base + (customOrder.layers(layerName) && _customOrderFunc ? _customOrderFunc(y) : order);
    } else if (customOrder.customOrder) {
      // An object lower on the map gets a higher priority: 1000 - 300 - 40 * 0.5 = 680. The
      // running order is raised to the largest such value so that later layers do not fall below
      // it.
      const double q = *customOrder.customOrder - y - object["height"].asNumber() * 0.5;
      priority = base + q;
      order = std::max(order, q);
    } else {
      priority = base + order;
    }
    if (decoration) decoration->setPriority(priority);
    else p->setPriority(priority);
    if (useTree) {
      BackgroundPropItem item{{x, y}, decoration, {}};
      if (!decoration) item.props.push_back(p);
      _propTree->insert(item);
    }
    // Kept in separate lists because they are switched differently: plain props are taken out of
    // the layer, while decorations are hidden through setVisible.
    if (decoration) _spineObjects.push_back(decoration);
    else _props.push_back(p);
  }
  return order;
}

// Builds a game object from the tile's properties. Returns null if the tileset is unknown, the
// tile has no `file` text, or no skeleton comes out of the config; callers skip such objects.
GameObjectPtr TileGrid::_makeSpineObject(const Value& object) {
  const std::uint32_t gid = gidOf(object["gid"]);
  const bool flipX = gid & FLIP_X, flipY = gid & FLIP_Y;
  // Both flags are stripped before the lookup, and the mirroring goes into the spine config
  // instead of a deck rectangle.
  const std::uint32_t plain = gid & ~(FLIP_X | FLIP_Y);
  const Value ts = tilesetOf(plain);
  if (ts.isNil()) return nullptr;
  const int index = static_cast<int>(plain - gidOf(ts["firstgid"]));
  const Value props = ts["tileproperties"][std::to_string(index)];
  if (!props.isTable() || !props["file"].isString()) return nullptr;
  std::string names = props["animations"].isString() ? props["animations"].asString() : props["animation"].asString();
  std::vector<std::string> list;
  std::size_t start = 0;
  // Splits at commas without trimming. At least one piece is stored even when there is no comma,
  // so the list is not empty and the modulo below has a divisor.
  while (start <= names.size()) {
    const std::size_t end = names.find(',', start);
    list.push_back(names.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // With three names a draw of 0.7 gives index 2. The modulo brings a draw of exactly 1 back to
  // index 0 instead of past the end.
  const std::string picked = list[static_cast<std::size_t>(math::randomFloat(0, 1) * list.size()) % list.size()];
  const double scale = object["properties"]["scale"].asNumber(1);
  // The random start time keeps copies of one animation from moving in step.
  Value spine = Value::record({{"runtime", "extended"},
                               {"file", props["file"]},
                               {"scale", scale},
                               {"flip", Value::list({flipX, flipY})},
                               {"animations", Value::record({{"idle", Value::record({{"name", picked},
                                                                                      {"startTime", math::randomFloat(0, 1000)}})}})}});
  Value cfg = Value::record({{"layers", Value::list({Value::record({{"offset", Value::list({0, 0})}, {"spine", spine}})})}});
  auto decoration = std::make_shared<GameObject>(_layer);
  decoration->loadConfig(std::to_string(plain), cfg);
  if (!decoration->getSpineSkeletons()) {
    decoration->destroy();
    return nullptr;
  }
  decoration->prop->setParent(_prop);
  decoration->prop->setLoc(object["x"].asNumber(), object["y"].asNumber());
  return decoration;
}

void TileGrid::_addTileset(const Value& layer, double order) {
  const Value data = layer["data"];
  Value ts;
  // The first tile with a known gid decides the tileset for the whole layer; a layer without one
  // makes no grid.
  for (std::size_t i = 1; i <= data.len() && ts.isNil(); ++i) ts = tilesetOf(gidOf(data[static_cast<int>(i)]));
  if (ts.isNil()) return;
  auto deck = _prepareGridDeck(ts);
  if (!deck) return;
  const int w = intOf(layer["width"]), h = intOf(layer["height"]);
  if (w <= 0 || h <= 0 || tooManyTiles(w, h)) return;
  auto grid = std::make_shared<Grid>();
  // OrderedTileGrid sets this orientation. Its even rows shift one cell to the right, so the grid
  // needs an extra column to hold their last tile.
  const bool internal = _data["orientation"].asString() == "staggered-internal";
  grid->width = internal ? w + 1 : w;
  grid->height = h;
  grid->values.assign(static_cast<std::size_t>(grid->width) * static_cast<std::size_t>(h), 0);
  grid->tileset = ts;
  log->debug("Creating grid with tileset", ts["name"]);
  const int first = intOf(ts["firstgid"]);
  for (int y = 1; y <= h; ++y) {
    // Rows are turned over, since the document starts at the top and the grid at the bottom. For
    // an internal 3 by 4 layer, x = 3, y = 2 goes to row 3, column 4, which is index 2 * 4 + 3 =
    // 11.
    const int gy = h - y + 1;
    const int lead = (internal && y % 2 == 0) ? 1 : 0;
    for (int x = 1; x <= w; ++x) {
      const Value g = data[(y - 1) * w + x];
      // Tile numbers count from 1 and 0 means empty: with first gid 101, gid 105 becomes 5, and
      // gid 0 becomes -100 and is raised to 0.
      const int tile = std::max(0, static_cast<int>(gidOf(g)) - first + 1);
      const int gx = x + lead;
      if (gx <= grid->width) grid->values[static_cast<std::size_t>((gy - 1) * grid->width + gx - 1)] = tile;
    }
  }
  const double tw = ts["tilewidth"].asNumber(), th = ts["tileheight"].asNumber();
  grid->prop = std::make_shared<MapGridProp>(grid->values, grid->width, grid->height, tw, th);
  grid->prop->setDeck(deck);
  grid->prop->setLoc(layer["x"].asNumber(), layer["y"].asNumber());
  grid->prop->setScl(1);
  grid->prop->setParent(_prop);
  grid->prop->setPriority(order);
  if (_layer) _layer->insertProp(grid->prop);
  // The first grid built becomes the main one. All of them are also reachable by layer name, where
  // a repeated name replaces the earlier entry.
  if (!_grid) {
    _grid = grid;
    _gridProp = grid->prop;
  }
  _grids[layer["name"].asString()] = grid;
  _props.push_back(grid->prop);
}

void TileGrid::clear() {
  // The props leave the layer before the lists are emptied, because _prop and _props are the
  // record of what has to be removed.
  if (_layer) {
    if (_prop) _layer->removeProp(_prop);
    for (const auto& p : _props) _layer->removeProp(p);
  }
  _prop.reset();
  _gridProp.reset();
  _size = {};
  _order = 0;
  _props.clear();
  _gids.clear();
  _objectDecks.clear();
  _gridDecks.clear();
}

platform::gfx::PropPtr TileGrid::getPropByName(const std::string& suffix) const {
  for (const auto& p : _props) {
    // Tile layers carry a TileDeck, so the cast gives null and they are passed over.
    auto deck = std::dynamic_pointer_cast<BackgroundDeck>(p->getDeck());
    if (deck && !deck->name.empty() && endsWith(deck->name, suffix)) return p;
  }
  return nullptr;
}

// The props stay in _props so that enableRendering can put them back. Clearing the flag also makes
// the sway tasks return at their next step.
void TileGrid::disableRendering() {
  if (_layer) for (const auto& p : _props) _layer->removeProp(p);
  for (const auto& d : _spineObjects) d->setVisible(false);
  _renderingEnabled = false;
}

void TileGrid::enableRendering() {
  _renderingEnabled = true;
  if (_layer) {
    for (const auto& p : _props) {
      // The check keeps a second call from inserting a prop twice.
      if (!_layer->hasProp(p)) _layer->insertProp(p);
    }
  }
  for (const auto& d : _spineObjects) d->setVisible(true);
  // The sway tasks end while rendering is off, so they are started again from the remembered
  // suffixes. The flag must already be true, or they would return at once.
  if (_windAnimationCfg) setupWindAnimations(*_windAnimationCfg);
}

void TileGrid::setupWindAnimations(const std::vector<std::string>& suffixes) {
  // When enableRendering calls, the argument is this very list, and the assignment then leaves it
  // as it was.
  _windAnimationCfg = suffixes;
  // A fresh set replaces the tasks of an earlier call, so one deck never sways twice.
  for (auto& t : _windTasks) t->stop();
  _windTasks.clear();
  std::vector<BackgroundDeck*> seen;
  // Weak, so that a running task does not keep the grid alive. It needs a grid owned by a
  // shared_ptr; otherwise the lock fails and the tasks end on their first step.
  std::weak_ptr<TileGrid> self = std::static_pointer_cast<TileGrid>(weak_from_this().lock());
  const double s = getWindAnimationPropScale();
  for (const auto& p : _props) {
    auto deck = std::dynamic_pointer_cast<BackgroundDeck>(p->getDeck());
    // Props with the same gid share a deck, so one task per deck sways them all.
    if (!deck || std::find(seen.begin(), seen.end(), deck.get()) != seen.end()) continue;
    seen.push_back(deck.get());
    if (deck->name.empty()) continue;
    const bool sways = std::any_of(suffixes.begin(), suffixes.end(), [&](const std::string& x) { return endsWith(deck->name, x); });
    if (!sways) continue;
    std::weak_ptr<BackgroundDeck> weakDeck = deck;
    // Each image keeps its own phase, taken from its name, so a scripted run draws the same
    // pictures every time.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : deck->name) hash = (hash ^ c) * 16777619u;
    // Maps the hash to roughly one full turn: a remainder of 250 gives a phase of 1.57.
    const double phase = (hash % 1000) / 1000.0 * 2 * 3.14;
    _windTasks.push_back(Engine::startTask(
        [self, weakDeck, phase, s] {
          double time = 0;
          for (;;) {
            auto grid = self.lock();
            auto d = weakDeck.lock();
            if (!grid || !d || !grid->isRenderingEnabled()) return;
            time += Steps::instance().getDelta();
            const double k = std::sin(time + phase) * 0.1;
            const double W = d->realSize.x, H = d->realSize.y;
            // The bottom corners stay put while the top ones lean by up to a tenth of the width.
            // With s = 0.5 and W = 200 the top edge swings 20 to either side.
            d->setQuad({platform::gfx::Vec2{-s * W + k * W, H}, platform::gfx::Vec2{s * W + k * W, H}, platform::gfx::Vec2{s * W, 0}, platform::gfx::Vec2{-s * W, 0}});
            // The strong pointers are dropped before yielding; held across the wait, they would
            // keep the grid and deck alive for as long as the task sleeps.
            grid.reset();
            d.reset();
            Scheduler::yield();
          }
        },
        "background sway"));
  }
}

}  // namespace kelmora

namespace kelmora {

// Moves objects right by half a tile, writing into the document on top of what x holds, and marks
// the orientation that makes _addTileset shift even rows. It therefore has to run before the
// layers are built.
void OrderedTileGrid::_convertStaggeredToInternalStaggered(const Value& document) {
  const double half = document["tilewidth"].asNumber() * 0.5;
  const Value layers = document["layers"];
  for (std::size_t i = 1; i <= layers.len(); ++i) {
    const Value layer = layers[static_cast<int>(i)];
    if (layer["type"].asString() != "objectgroup") continue;
    const Value objects = layer["objects"];
    for (std::size_t k = 1; k <= objects.len(); ++k) {
      const Value o = objects[static_cast<int>(k)];
      if (o.isTable()) o.set("x", o["x"].asNumber() + half);
    }
  }
  document.set("orientation", "staggered-internal");
}

std::optional<double> OrderedTileGrid::getLayerOrder(const std::string& layerName) const {
  auto it = _layerOrders.find(layerName);
  return it == _layerOrders.end() ? std::nullopt : std::optional<double>(it->second);
}

BackgroundDeckPtr OrderedTileGrid::_prepareObjectDeck(std::uint32_t gid) {
  BackgroundDeckPtr deck = TileGrid::_prepareObjectDeck(gid);
  // The base class returns the same cached deck on later calls, so the gid is noted and the
  // rectangle moves just the first time. A 64 wide image goes from -32..32 to 0..64, which puts
  // the prop's x at its left edge.
  if (!deck || !_shiftedDecks.insert(gid).second) return deck;
  const double shift = deck->tile ? deck->tilewidth * 0.5 : deck->realSize.x * 0.5;
  const platform::gfx::Rect r = deck->image()->rect();
  deck->image()->setRect(r.xMin + shift, r.yMin, r.xMax + shift, r.yMax);
  return deck;
}

void OrderedTileGrid::load(const platform::gfx::PropPtr& origin, const Value& document, const std::string& imagePath, const Order&) {
  if (!beginLoad(origin, document, imagePath)) return;
  const MapPair renderOffset{0, document["height"].asNumber() * (document["tileheight"].asNumber() + 1) * 0.5};
  _convertStaggeredToInternalStaggered(document);
  _size = {document["width"].asNumber(), document["height"].asNumber()};
  _generateGids(document);
  const Value layers = document["layers"];
  for (std::size_t i = 1; i <= layers.len(); ++i) {
    const Value layer = layers[static_cast<int>(i)];
    // Doubling clears the previous layer. Its objects reach at most order + q, and the value
    // returned is the larger of order and the highest q. With order 200 and q 900 the top priority
    // is 1100, the result 900, and the next layer starts at 1800.
    _order *= 2;
    if (!layer.isTable()) continue;
    const std::string name = layer["name"].asString();
    // Recorded before the visibility test, so getLayerOrder also answers for hidden layers.
    _layerOrders[name] = _order;
    if (layer["visible"] == Value(false)) continue;
    const std::string type = layer["type"].asString();
    if (type == "objectgroup") {
      const bool useTree = _propTree && (!_propTree->filter || _propTree->filter(name));
      _order = _addOrderedObjects(name, layer["objects"], _order, layer["opacity"].asNumber(1), renderOffset, useTree);
    } else if (type == "tilelayer") {
      _addTileset(layer, _order);
    }
  }
  log->debug("Grid size:", _size.x, _size.y);
}

double OrderedTileGrid::_addOrderedObjects(const std::string& layerName, const Value& objects, double order, double opacity,
                                           const MapPair& renderOffset, bool useTree) {
  double result = order;
  const double top = _data["height"].asNumber() * _data["tilewidth"].asNumber();
  // Runs from last to first. The index is unsigned, so the loop ends when it reaches 0, and an
  // empty list is not entered.
  for (std::size_t i = objects.len(); i >= 1; --i) {
    const Value object = objects[static_cast<int>(i)];
    if (object["visible"] == Value(false) || !object["gid"].isNumber()) continue;
    const double x = object["x"].asNumber(), y = renderOffset.y - object["y"].asNumber();
    platform::gfx::PropPtr p;
    GameObjectPtr decoration;
    if (layerName == "spine_objects") {
      // Built as the plain background builds them, at the offset position.
      Value moved = Value::record({{"gid", object["gid"]}, {"x", x}, {"y", y}, {"properties", object["properties"]}});
      decoration = _makeSpineObject(moved);
      if (!decoration) continue;
      p = decoration->prop;
    } else {
      p = _makeImageDecoration(object, x, y, opacity);
      if (!p) continue;
    }
    // The world position includes the parents' offsets, so the prop must already be parented and
    // placed, as both makers do.
    const platform::gfx::Vec2 world = p->worldLoc();
    // Objects lower in the world rank higher: height 100 and tile width 64 give a top of 6400, so
    // an object at y = 1200 gets 5200.
    const double q = top - world.y;
    if (decoration) decoration->setPriority(order + q);
    else p->setPriority(order + q);
    result = std::max(result, q);
    if (useTree) {
      BackgroundPropItem item{{world.x, world.y}, decoration, {}};
      if (!decoration) item.props.push_back(p);
      _propTree->insert(item);
    }
    if (decoration) _spineObjects.push_back(decoration);
    else _props.push_back(p);
  }
  return result;
}

// Makes an image prop and inserts it into the layer at once. The caller still has to set its
// priority and store it in _props, since clear finds it there. An unknown gid gives null before
// anything is inserted.
platform::gfx::PropPtr TileGrid::_makeImageDecoration(const Value& object, double x, double y, double opacity) {
  BackgroundDeckPtr deck = _prepareObjectDeck(gidOf(object["gid"]));
  if (!deck) return nullptr;
  auto p = std::make_shared<platform::gfx::Prop>();
  p->setDeck(deck);
  p->setLoc(x, y);
  // The sign changes because the document's y axis points down and the world's points up, which
  // reverses the sense of rotation.
  p->setRot(-object["rotation"].asNumber());
  auto [sx, sy] = _getPropScale(object, *deck);
  p->setScl(sx, sy);
  // Opacity scales the colour channels along with alpha, the form premultiplied blending expects.
  p->setColor(opacity, opacity, opacity, opacity);
  p->setParent(_prop);
  if (_layer) _layer->insertProp(p);
  return p;
}

}  // namespace kelmora
