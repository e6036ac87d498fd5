#pragma once
// The tutorial's pressing finger that shows where to drop a building: a map bubble with the
// configuration's `finger` looks (whatever kind it is given). Made hidden; show makes it visible
// and puts it in the bubble loop, hide takes it out and plays "hide".

#include <memory>
#include <optional>

#include "game/colony/bubbles/BubbleBase.h"

namespace korvane {

class FingerPointer : public BubbleBase {
  KEL_CLASS(FingerPointer, "korvane.game.map.FingerPointer", BubbleBase)
 public:
  static constexpr const char* ID = "finger_pointer";
  static constexpr const char* CONFIG = "finger";
  static constexpr double MOVE_COEFFICIENT = 100;
  static constexpr double SCALE_COEFFICIENT = 0.4;
  static constexpr kelmora::MapPair ZERO_OFFSET{0, 0};

  static std::shared_ptr<FingerPointer> create(kelmora::gfx::LayerPtr layer,
                                               const std::shared_ptr<kelmora::GameObject>& structure,
                                               const kelmora::Value& kind = {},
                                               std::optional<kelmora::MapPair> cell = std::nullopt,
                                               const kelmora::Value& specialCase = {});
  explicit FingerPointer(kelmora::gfx::LayerPtr layer) : BubbleBase(std::move(layer)) {}

  void initialize(const std::shared_ptr<kelmora::GameObject>& structure, const kelmora::Value& kind,
                  std::optional<kelmora::MapPair> cell, const kelmora::Value& specialCase = {});
  void update(double delta) override;
  void show();
  void hide();
};

}  // namespace korvane
