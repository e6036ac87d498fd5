#pragma once
// The background of an isometric map, loaded from a Tiled JSON map document: the ground as
// diamond tile grids, and decorations as image props or skeletal game objects.
//
// Isometric documents are converted to the staggered layout the diamond grids draw (tile layers
// and object positions); staggered ones load as they are; other orientations are refused. Each
// layer takes one step of the running order; object layers order their props by that order, by
// a numeric custom order (cw * rows - y - height / 2) or, for the layers an order filter accepts,
// by the map's y-based priority. The order after the last layer is the background's final order.
//
// Gids carry Tiled's flip flags: 0x80000000 mirrors left to right, 0x40000000 top to bottom
// (image objects and decorations only; tile layers take gids as they stand). Decks are made once
// per object gid (flags included) and per tileset, and shared by every prop that shows them.
// Decks whose image names end with a wind suffix sway while rendering is on: one task per deck,
// moving the top edge sideways by up to a tenth of the image width.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kelmora/map/GameObject.h"
#include "kelmora/map/MapBackground.h"
#include "kelmora/map/MapGridProp.h"
#include "kelmora/map/MapTypes.h"
#include "kelmora/render/system/DeckService.h"
#include "kelmora/foundation/tools/QuadTree.h"
#include "platform/core/Object.h"
#include "platform/core/Task.h"

namespace kelmora {

// An image deck of the background: the image quad, its name and whole-image size, and, while it
// sways, the four corners it is drawn with instead of its rectangle.
class BackgroundDeck : public platform::gfx::Deck {
  KEL_CLASS(BackgroundDeck, "kelmora.map.BackgroundDeck", platform::gfx::Deck)
 public:
  explicit BackgroundDeck(ImageDeckPtr image);
  const ImageDeckPtr& image() const { return image_; }
  // Corners in the order upper left, upper right, lower right, lower left.
  void setQuad(const std::array<platform::gfx::Vec2, 4>& corners) { corners_ = corners; }
  const std::optional<std::array<platform::gfx::Vec2, 4>>& getQuad() const { return corners_; }
  platform::gfx::Rect bounds(int index) const override;
  void emit(platform::gfx::QuadSink& sink, const platform::gfx::Affine& m, const platform::gfx::Color& color, int index) const override;

  std::string name;
  platform::gfx::Vec2 realSize;
  bool tile = false;
  double tilewidth = 0;
  double tileheight = 0;

 private:
  ImageDeckPtr image_;
  std::optional<std::array<platform::gfx::Vec2, 4>> corners_;
};
using BackgroundDeckPtr = std::shared_ptr<BackgroundDeck>;

// An entry of the background's quad tree: a skeletal decoration, or a list of image props.
struct BackgroundPropItem {
  MapPair pos;
  GameObjectPtr decoration;
  std::vector<platform::gfx::PropPtr> props;
  bool operator==(const BackgroundPropItem& o) const {
    return pos == o.pos && decoration == o.decoration && props == o.props;
  }
};

// The quad tree decorations go into, in world units; `filter` picks the layers that use it.
class BackgroundPropTree : public QuadTree<BackgroundPropItem> {
 public:
  explicit BackgroundPropTree(const AABB& boundary, std::size_t capacity = 8)
      : QuadTree<BackgroundPropItem>(boundary, capacity,
                                     [](const BackgroundPropItem& i) { return AABB::Pair{i.pos.x, i.pos.y}; }) {}
  std::function<bool(const std::string& layerName)> filter;
};

class TileGrid : public Object, public MapBackground {
  KEL_CLASS(TileGrid, "kelmora.map.TileGrid", Object)
 public:
  static constexpr double WIND_ANIMATION_PROP_SCALE = 0.5;
  static constexpr std::uint32_t FLIP_X = 0x80000000u;
  static constexpr std::uint32_t FLIP_Y = 0x40000000u;

  // One diamond grid of a tile layer: its tile numbers (slot (gy-1)*W + gx-1, rows from the
  // bottom), its prop and its tileset.
  struct Grid {
    int width = 0;
    int height = 0;
    std::vector<int> values;
    std::shared_ptr<MapGridProp> prop;
    Value tileset;
    int get(int gx, int gy) const { return values[static_cast<std::size_t>((gy - 1) * width + gx - 1)]; }
  };
  using GridPtr = std::shared_ptr<Grid>;

  explicit TileGrid(platform::gfx::LayerPtr layer);
  ~TileGrid() override;

  void setPropTree(std::shared_ptr<Object> tree) override;
  void setCustomOrderFunc(std::function<double(double y)> order) override { _customOrderFunc = std::move(order); }
  void load(const platform::gfx::PropPtr& origin, const Value& document, const std::string& imagePath, const Order& customOrder) override;
  void setBaseLayerPriority(const std::string& layerName, double priority) { _baseLayerPriority[layerName] = priority; }
  void clear();
  MapPair getSize() const { return _size; }
  const GridPtr& getMainGrid() const { return _grid; }
  platform::gfx::PropPtr getMainProp() const override { return _prop; }
  const std::vector<platform::gfx::PropPtr>& getProps() const { return _props; }
  double getOrder() const override { return _order; }
  const std::map<std::string, GridPtr>& getGrids() const { return _grids; }
  const std::vector<GameObjectPtr>& getSpineObjects() const { return _spineObjects; }
  platform::gfx::PropPtr getPropByName(const std::string& suffix) const;

  // Staggered column (from 1) and row (from 0) of isometric tile (x, y) of a map `size` tiles high.
  static std::pair<int, int> _getIsoToStagCoords(int x, int y, int size);
  static std::pair<double, double> _getIsoToWorldCoords(double x, double y, double tileWidth, double tileHeight);
  // Converts an isometric document in place to the staggered layout.
  static void _convertIsometricToStaggered(const Value& document);

  void disableRendering() override;
  void enableRendering() override;
  bool isRenderingEnabled() const { return _renderingEnabled; }
  virtual double getWindAnimationPropScale() const { return WIND_ANIMATION_PROP_SCALE; }
  void setupWindAnimations(const std::vector<std::string>& suffixes);
  // The sway tasks started by the latest setupWindAnimations.
  const std::vector<TaskPtr>& getWindTasks() const { return _windTasks; }

 protected:
  // The grid's root prop under `origin` (in the layer) and the document kept; false, with a log
  // line, when the document is not a table.
  bool beginLoad(const platform::gfx::PropPtr& origin, const Value& document, const std::string& imagePath);
  void _generateGids(const Value& document);
  virtual BackgroundDeckPtr _prepareObjectDeck(std::uint32_t gid);
  std::shared_ptr<platform::gfx::TileDeck> _prepareGridDeck(const Value& tileset);
  virtual std::pair<double, double> _getPropScale(const Value& object, const BackgroundDeck& deck) const;
  // An image decoration of an object layer at (x, y), in the layer under the background's prop;
  // nothing when its tile has no deck.
  platform::gfx::PropPtr _makeImageDecoration(const Value& object, double x, double y, double opacity);
  double _addObjects(const std::string& layerName, const Value& objects, double order, double opacity,
                     const std::string& drawOrder, const std::optional<MapPair>& renderOffset, const Order& customOrder);
  GameObjectPtr _makeSpineObject(const Value& object);
  void _addTileset(const Value& layer, double order);
  Value tilesetOf(std::uint32_t gid) const;

  platform::gfx::LayerPtr _layer;
  platform::gfx::PropPtr _prop;
  std::vector<platform::gfx::PropPtr> _props;
  std::vector<GameObjectPtr> _spineObjects;
  std::map<std::string, GridPtr> _grids;
  GridPtr _grid;
  platform::gfx::PropPtr _gridProp;
  MapPair _size;
  double _order = 0;
  std::map<std::uint32_t, Value> _gids;
  std::map<std::uint32_t, BackgroundDeckPtr> _objectDecks;
  std::map<std::string, std::shared_ptr<platform::gfx::TileDeck>> _gridDecks;
  std::map<std::string, double> _baseLayerPriority;
  std::shared_ptr<BackgroundPropTree> _propTree;
  std::function<double(double)> _customOrderFunc;
  std::string _imagePath;
  Value _data;
  bool _renderingEnabled = true;
  std::optional<std::vector<std::string>> _windAnimationCfg;
  std::vector<TaskPtr> _windTasks;
};

// A background whose every layer is ordered above the highest priority of the layer before it:
// each layer starts at twice the running order, and an object layer's props take that start plus
// their height below the top of the document (document height x tile width - world y). Takes
// staggered documents only, always with the render offset, laid out half a tile to the right.
class OrderedTileGrid : public TileGrid {
  KEL_CLASS(OrderedTileGrid, "kelmora.map.OrderedTileGrid", TileGrid)
 public:
  using TileGrid::TileGrid;
  void load(const platform::gfx::PropPtr& origin, const Value& document, const std::string& imagePath, const Order& customOrder) override;
  // The order at which the layer started; nothing for a layer the document does not have.
  std::optional<double> getLayerOrder(const std::string& layerName) const;
  static void _convertStaggeredToInternalStaggered(const Value& document);

 protected:
  BackgroundDeckPtr _prepareObjectDeck(std::uint32_t gid) override;
  double _addOrderedObjects(const std::string& layerName, const Value& objects, double order, double opacity,
                            const MapPair& renderOffset, bool useTree);

 private:
  std::map<std::string, double> _layerOrders;
  std::set<std::uint32_t> _shiftedDecks;
};

}  // namespace kelmora
