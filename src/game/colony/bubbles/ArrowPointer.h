#pragma once
// The tutorial's arrow: a map bubble that points at a map object, or at a cell when there is none.
// Its looks are the configuration's `arrow_pointer` entries by kind ("downwards" when the kind
// names none). It is made hidden; show puts it in the bubble loop once, hide takes it out and
// plays "hide" (its props stay until destroy). Over a cell it stands at the cell's world position.

#include <memory>
#include <optional>
#include <string>

#include "game/colony/bubbles/BubbleBase.h"

namespace korvane {

class ArrowPointer : public BubbleBase {
  KEL_CLASS(ArrowPointer, "korvane.game.map.ArrowPointer", BubbleBase)
 public:
  static constexpr const char* ID = "arrow_pointer";
  static constexpr const char* DEFAULT_KIND = "downwards";
  static constexpr double MOVE_COEFFICIENT = 100;
  static constexpr double SCALE_COEFFICIENT = 1.4;
  static constexpr kelmora::MapPair ZERO_OFFSET{0, 0};

  // A hidden arrow on the layer over the structure, else over the cell of the colony map.
  static std::shared_ptr<ArrowPointer> create(kelmora::gfx::LayerPtr layer,
                                              const std::shared_ptr<kelmora::GameObject>& structure,
                                              const kelmora::Value& kind = {},
                                              std::optional<kelmora::MapPair> cell = std::nullopt,
                                              const kelmora::Value& specialCase = {});
  explicit ArrowPointer(kelmora::gfx::LayerPtr layer) : BubbleBase(std::move(layer)) {}

  void initialize(const std::shared_ptr<kelmora::GameObject>& structure, const kelmora::Value& kind,
                  std::optional<kelmora::MapPair> cell, const kelmora::Value& specialCase = {});
  void update(double delta) override;
  void show();
  void hide();
  bool isShown() const { return _shown; }
  // Kept for the tutorial; nothing depends on it.
  void setAnimation(const std::string& name) { _animation = name; }
  const std::string& getAnimation() const { return _animation; }

 private:
  bool _shown = false;
  std::string _animation;
};

}  // namespace korvane
