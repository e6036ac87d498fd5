/*
 * Drives a bubble whose configuration entry and zoom coefficients are constants of the class, so
 * the kind a caller passes changes nothing. Show and hide keep no state here, so each call acts
 * again.
 */
#include "game/colony/bubbles/FingerPointer.h"

#include "kelmora/foundation/config/Config.h"

namespace korvane {

using kelmora::Value;

std::shared_ptr<FingerPointer> FingerPointer::create(kelmora::gfx::LayerPtr layer,
                                                     const std::shared_ptr<kelmora::GameObject>& structure,
                                                     const Value& kind, std::optional<kelmora::MapPair> cell,
                                                     const Value& specialCase) {
  return make<FingerPointer>(std::move(layer), structure, kind, cell, specialCase);
}

void FingerPointer::initialize(const std::shared_ptr<kelmora::GameObject>& structure, const Value&,
                               std::optional<kelmora::MapPair> cell, const Value& specialCase) {
  BubbleBase::initialize(structure, ID, kelmora::config()[CONFIG], specialCase);
  rememberCell(cell);
  setVisible(false);
}

// Elapsed time plays no part in the scaling.
void FingerPointer::update(double) {
  _scaleBubbleSize(SCALE_COEFFICIENT, MOVE_COEFFICIENT, cellOffset(ZERO_OFFSET));
}

void FingerPointer::show() {
  setVisible(true);
  addToBubbleLoop();
}

void FingerPointer::hide() {
  removeFromBubbleLoop();
  // Visibility is left on, because a bubble made invisible here could not be seen playing the
  // animation.
  switchAnimation("hide");
}

}  // namespace korvane
