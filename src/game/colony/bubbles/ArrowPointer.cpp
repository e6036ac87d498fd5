/*
 * Points at a structure or a cell, with visibility and the bubble loop driven by show and hide.
 * Both return early when nothing changes, so the arrow is not added or removed twice.
 */
#include "game/colony/bubbles/ArrowPointer.h"

#include "kelmora/foundation/config/Config.h"

namespace korvane {

using kelmora::Value;

std::shared_ptr<ArrowPointer> ArrowPointer::create(kelmora::gfx::LayerPtr layer,
                                                   const std::shared_ptr<kelmora::GameObject>& structure,
                                                   const Value& kind, std::optional<kelmora::MapPair> cell,
                                                   const Value& specialCase) {
  return make<ArrowPointer>(std::move(layer), structure, kind, cell, specialCase);
}

void ArrowPointer::initialize(const std::shared_ptr<kelmora::GameObject>& structure, const Value& kind,
                              std::optional<kelmora::MapPair> cell, const Value& specialCase) {
  Value looks = kelmora::config()[ID];
  Value layers = looks[kind];
  if (!layers.isTable()) layers = looks[DEFAULT_KIND];
  BubbleBase::initialize(structure, ID, layers, specialCase);
  rememberCell(cell);
  _shown = false;
  setVisible(false);
}

void ArrowPointer::update(double) {
  // At z = 1 the scale is 1.4 and the lift 100; at z = 2 they are 2.8 and 200.
  _scaleBubbleSize(SCALE_COEFFICIENT, MOVE_COEFFICIENT, cellOffset(ZERO_OFFSET));
}

void ArrowPointer::show() {
  if (_shown) return;
  _shown = true;
  setVisible(true);
  addToBubbleLoop();
}

void ArrowPointer::hide() {
  if (!_shown) return;
  // The arrow is not made invisible here, which would cut off the "hide" animation; clearing the
  // flag lets show work again.
  _shown = false;
  removeFromBubbleLoop();
  switchAnimation("hide");
}

}  // namespace korvane
