#pragma once
// A small drawing surface for the skeleton's bone overlay: a deck over (0, 0, width, height)
// that replays pen colours, lines and filled circles as solid quads, and a prop showing it in a
// layer. When it draws, the pen starts white with width 1.

#include <memory>
#include <vector>

#include "platform/gfx/Deck.h"
#include "platform/gfx/Layer.h"

namespace spine {

class Graphics : public kelmora::platform::gfx::Deck {
  KEL_CLASS(Graphics, "lib.spine.Graphics", kelmora::platform::gfx::Deck)
 public:
  static constexpr int DEFAULT_STEPS = 32;

  // Makes the surface and a prop showing it, inserted into `layer` when given.
  static std::shared_ptr<Graphics> create(double width, double height, const kelmora::platform::gfx::LayerPtr& layer);

  double width = 0, height = 0;
  kelmora::platform::gfx::PropPtr prop;

  Graphics& setPenColor(double r, double g, double b, double a = 1);
  // A line through the points x1, y1, x2, y2, ...
  Graphics& drawLine(std::vector<double> points);
  // A filled circle of radius min(width, height) / 2 centred at (radius, radius).
  Graphics& fillCircle();
  std::size_t commandCount() const { return commands_.size(); }

  kelmora::platform::gfx::Rect bounds(int index) const override;
  void emit(kelmora::platform::gfx::QuadSink& sink, const kelmora::platform::gfx::Affine& toTarget, const kelmora::platform::gfx::Color& color,
            int index) const override;

 private:
  struct Command {
    enum Kind { Pen, Line, Circle } kind;
    std::vector<double> values;
  };
  std::vector<Command> commands_;
};
using GraphicsPtr = std::shared_ptr<Graphics>;

}  // namespace spine
