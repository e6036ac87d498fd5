#pragma once
// The tutorial's arrow: a map pointer (MapPointer.h) whose looks are the configuration's
// `arrow_pointer` entries by kind ("downwards" when the kind names none). Showing a shown arrow
// or hiding a hidden one does nothing.

#include "game/colony/bubbles/MapPointer.h"

namespace korvane {

class ArrowPointer : public MapPointerOf<ArrowPointer> {
  KEL_CLASS(ArrowPointer, "korvane.game.map.ArrowPointer", MapPointerOf<ArrowPointer>)
 public:
  static constexpr const char* ID = "arrow_pointer";
  static constexpr const char* DEFAULT_KIND = "downwards";
  static constexpr Looks LOOKS{
      .id = ID, .config = ID, .defaultKind = DEFAULT_KIND, .scaleCoefficient = 1.4, .once = true};
  using MapPointerOf::MapPointerOf;
};

}  // namespace korvane
