/*
 * Takes layers, scaling and repeat behaviour from the looks record, with _shown as the state that
 * initialize, show and hide share.
 */
#include "game/colony/bubbles/MapPointer.h"

#include "kelmora/foundation/config/Config.h"

namespace korvane {

using kelmora::Value;

void MapPointer::initialize(const std::shared_ptr<kelmora::GameObject>& structure, const Value& kind,
                            std::optional<kelmora::MapPair> cell, const Value& specialCase) {
  Value layers = kelmora::config()[_looks.config];
  if (_looks.defaultKind) {
    // Keeps the whole entry, since layers is overwritten by the first lookup and the fallback
    // reads it again.
    Value byKind = layers;
    layers = byKind[kind];
    if (!layers.isTable()) layers = byKind[_looks.defaultKind];
  }
  BubbleBase::initialize(structure, _looks.id, layers, specialCase);
  rememberCell(cell);
  _shown = false;
  setVisible(false);
}

void MapPointer::update(double) {
  _scaleBubbleSize(_looks.scaleCoefficient, _looks.moveCoefficient, cellOffset(_looks.zeroOffset));
}

void MapPointer::show() {
  if (_looks.once && _shown) return;
  _shown = true;
  setVisible(true);
  addToBubbleLoop();
}

void MapPointer::hide() {
  // With once set, show, show, hide, hide acts on the first and third calls only.
  if (_looks.once && !_shown) return;
  _shown = false;
  removeFromBubbleLoop();
  switchAnimation("hide");
}

}  // namespace korvane
