#pragma once
// The animated fog over the unexplored colony.
//
// Explored ground is cut out of an off-screen mask (one pixel square per fraction of a grid
// cell, red 1 = fog, 0 = explored) by painting a cutter texture stretched to an ellipse; the mask
// is rendered only when a cut happens and never cleared, so cuts add up. The fog itself is one
// quad over the whole map drawn through a two-texture shader: the repeating fog frame times the
// mask's red channel. The fog also keeps the set of explored cells (what the selectors let the
// player touch) and widens the camera's bounds as the explored area grows.
//
// A colony load starts from a clean fog (`reset`): another save loaded in the same run must not
// inherit the previous colony's explored ground.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <cstdint>
#include <vector>

#include "kelmora/map/MapTypes.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/gfx/Deck.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Shader.h"
#include "platform/gfx/Texture.h"

namespace kelmora {
class Map;
class GameLoop;
}  // namespace kelmora

namespace korvane {

class ExplorationFog : public kelmora::Object {
  KEL_CLASS(ExplorationFog, "korvane.game.map.view.ExplorationFog", kelmora::Object)
 public:
  static constexpr double BOUNDS_EXTEND_OFFSET = 1000;
  static constexpr double BOUNDS_COMPENSATION = 500;
  static constexpr bool USE_ANIMATION = true;
  // Above every map object, below the map's top overlays.
  static constexpr double PRIORITY = 10000000;

  ExplorationFog();
  ~ExplorationFog() override;

  // Builds the mask (filled with fog), the fog quad with its shader in `layer`, the cutter and the
  // animation loop, which starts at once. The map must have its object grid; the fog keeps a
  // reference to it (the map owns the fog). A second call rebuilds everything for the map's
  // current grid.
  void initialize(const kelmora::platform::gfx::LayerPtr& layer, kelmora::Map& map);
  bool isInitialized() const { return _map != nullptr; }

  // Cuts an explored area of radius `length` cells at the cell: paints the cutter (`mask` names
  // another cutter texture for this cut) into the mask, marks the cells within length +
  // extra_radius as explored and, unless `ignoreCameraBounds`, widens the camera's bounds.
  void cutCell(const kelmora::MapPair& cell, double length, bool ignoreCameraBounds = false,
               const kelmora::Value& mask = {});
  bool isCut(double x, double y) const;
  bool isCut(const kelmora::MapPair& cell) const { return isCut(cell.x, cell.y); }
  // Hands the bounds of the latest widening cut to the camera: hard as computed, soft drawn in by
  // BOUNDS_COMPENSATION.
  void updateBounds();
  // One animation step: the next frame texture.
  void update(double deltaTime);
  // Takes the fog out of the layer and pauses the animation, or puts it back and resumes it.
  void disable();
  void enable();
  bool isEnabled() const { return _enabled; }

  // Back to an unexplored colony: the mask filled with fog, no explored cell, the camera's bounds
  // those of the camera configuration.
  void reset();

  // --- what tests and the screenshot look at ------------------------------------------------
  const kelmora::platform::gfx::FrameBufferTexturePtr& getMask() const { return _mask; }
  const kelmora::platform::gfx::PropPtr& getFogProp() const { return _fogProp; }
  const kelmora::platform::gfx::PropPtr& getCutterProp() const { return _cutterProp; }
  const kelmora::platform::gfx::LayerPtr& getMaskLayer() const { return _maskLayer; }
  // The fog texture now on unit 1.
  kelmora::platform::gfx::TexturePtr getFogTexture() const;
  int getFrame() const { return _frame; }
  std::size_t getExploredCount() const { return _exploredList.size(); }
  const std::shared_ptr<kelmora::GameLoop>& getAnimationLoop() const { return _loop; }


 protected:
  void onDestroy() override { teardown(); }

 private:
  void teardown();
  kelmora::platform::gfx::TexturePtr texture(const std::string& name);
  kelmora::platform::gfx::TexturePtr cutterTexture(const std::string& name);
  void fillMask();
  void clearExplored();

  kelmora::Map* _map = nullptr;
  kelmora::platform::gfx::LayerPtr _layer;
  kelmora::platform::gfx::FrameBufferTexturePtr _mask;
  kelmora::platform::gfx::LayerPtr _maskLayer;
  kelmora::platform::gfx::PropPtr _fogProp;
  std::shared_ptr<kelmora::platform::gfx::QuadDeck> _fogDeck;
  kelmora::platform::gfx::ShaderPtr _shader;
  kelmora::platform::gfx::PropPtr _cutterProp;
  std::shared_ptr<kelmora::platform::gfx::QuadDeck> _cutterDeck;
  kelmora::platform::gfx::TexturePtr _cutter;
  // Frame textures (1-based) loaded so far, and cutters other than the default one.
  std::map<int, kelmora::platform::gfx::TexturePtr> _frames;
  std::map<std::string, kelmora::platform::gfx::TexturePtr> _cutters;
  std::vector<std::string> _frameNames;
  int _frame = 1;
  std::shared_ptr<kelmora::GameLoop> _loop;
  // Per object-map index of the grid's cells, whether it is explored: a load's starting areas mark
  // thousands of cells, which a table by index marks and a reset clears for far less than a set.
  // The explored indices, in the order they were marked, which a reset clears one by one.
  std::vector<std::uint8_t> _explored;
  std::vector<kelmora::MapIndex> _exploredList;
  struct Bounds {
    double left, top, right, bottom;
  };
  std::optional<Bounds> _bounds;
  bool _enabled = true;
  double _extraRadius = 3;
  double _cutterScale = 1;
};

}  // namespace korvane
