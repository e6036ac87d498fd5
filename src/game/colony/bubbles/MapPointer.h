#pragma once
// The tutorial's map pointers: map bubbles that point at a map object, or at a cell when there is
// none. One class does the pointing; what a kind of pointer looks like (its configuration entry,
// its size and lift over the zoom) and whether showing twice shows once is the kind's looks
// record. A pointer is made hidden; show makes it visible and puts it in the bubble loop, hide
// takes it out and plays "hide" (its props stay until destroy). Over a cell it stands at the
// cell's world position.

#include <memory>
#include <optional>
#include <string>

#include "game/colony/bubbles/BubbleBase.h"

namespace korvane {

class MapPointer : public BubbleBase {
  KEL_CLASS(MapPointer, "korvane.game.map.MapPointer", BubbleBase)
 public:
  struct Looks {
    const char* id;      // the bubble's configuration id
    const char* config;  // the configuration entry of its layers
    // With a default kind the entry holds layers by kind, and a kind without layers takes the
    // default's; without one the entry is the layers, whatever the kind.
    const char* defaultKind = nullptr;
    // The zoom scaling's coefficients and offset (BubbleBase.h); a pointer lifts less than a bubble.
    double scaleCoefficient = ZOOM_COEFFICIENT;
    double moveCoefficient = 100;
    kelmora::MapPair zeroOffset{0, 0};
    // Show and hide act only on a change; otherwise each call shows or hides again.
    bool once = false;
  };

  MapPointer(kelmora::platform::gfx::LayerPtr layer, const Looks& looks) : BubbleBase(std::move(layer)), _looks(looks) {}

  void initialize(const std::shared_ptr<kelmora::GameObject>& structure, const kelmora::Value& kind,
                  std::optional<kelmora::MapPair> cell, const kelmora::Value& specialCase = {});
  void update(double delta) override;
  void show();
  void hide();
  bool isShown() const { return _shown; }
  const Looks& getLooks() const { return _looks; }
  // Kept for the tutorial; nothing depends on it.
  void setAnimation(const std::string& name) { _animation = name; }
  const std::string& getAnimation() const { return _animation; }

 private:
  const Looks& _looks;
  bool _shown = false;
  std::string _animation;
};

// A kind of pointer: its own class under its class-name string, with its looks record LOOKS.
template <typename Self>
class MapPointerOf : public MapPointer {
 public:
  // A hidden pointer on the layer over the structure, else over the cell of the colony map.
  static std::shared_ptr<Self> create(kelmora::platform::gfx::LayerPtr layer,
                                      const std::shared_ptr<kelmora::GameObject>& structure,
                                      const kelmora::Value& kind = {},
                                      std::optional<kelmora::MapPair> cell = std::nullopt,
                                      const kelmora::Value& specialCase = {}) {
    return make<Self>(std::move(layer), structure, kind, cell, specialCase);
  }
  explicit MapPointerOf(kelmora::platform::gfx::LayerPtr layer) : MapPointer(std::move(layer), Self::LOOKS) {}
};

}  // namespace korvane
