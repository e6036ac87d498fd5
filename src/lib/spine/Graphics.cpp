/*
 * Records drawing commands and replays them as quads each time the deck is drawn. The drawing
 * methods only append to the command list and return the object for chaining; emit walks the list
 * in order, so a pen colour affects the lines and circles recorded after it. The object serves as
 * the deck of its own prop.
 */
#include "lib/spine/Graphics.h"

#include <algorithm>
#include <cmath>

namespace spine {

std::shared_ptr<Graphics> Graphics::create(double width, double height, const kelmora::platform::gfx::LayerPtr& layer) {
  auto g = std::make_shared<Graphics>();
  g->width = width;
  g->height = height;
  g->prop = std::make_shared<kelmora::platform::gfx::Prop>();
  g->prop->setDeck(g);
  if (layer) layer->insertProp(g->prop);
  return g;
}

Graphics& Graphics::setPenColor(double r, double g, double b, double a) {
  commands_.push_back(Command{Command::Pen, {r, g, b, a}});
  return *this;
}

// Takes a flat list x1, y1, x2, y2 and so on, drawn as a connected line.
Graphics& Graphics::drawLine(std::vector<double> points) {
  commands_.push_back(Command{Command::Line, std::move(points)});
  return *this;
}

Graphics& Graphics::fillCircle() {
  commands_.push_back(Command{Command::Circle, {}});
  return *this;
}

kelmora::platform::gfx::Rect Graphics::bounds(int) const { return kelmora::platform::gfx::Rect{0, 0, width, height}; }

void Graphics::emit(kelmora::platform::gfx::QuadSink& sink, const kelmora::platform::gfx::Affine& m, const kelmora::platform::gfx::Color& color,
                    int) const {
  if (commands_.empty()) return;
  const std::array<float, 8> uv{0, 0, 1, 0, 1, 1, 0, 1};
  // The pen starts white on each emit, so a colour left by the last replay does not carry over.
  kelmora::platform::gfx::Color pen{1, 1, 1, 1};
  const double penWidth = 1;
  for (const auto& c : commands_) {
    switch (c.kind) {
      case Command::Pen:
        pen = {float(c.values[0]), float(c.values[1]), float(c.values[2]), float(c.values[3])};
        break;
      case Command::Line: {
        std::uint32_t rgba = kelmora::platform::gfx::packPremultiplied(pen * color);
        // Stepping by one point makes neighbouring segments share an end: three points (six
        // numbers) give segments at i = 0 and i = 2. Leftover numbers that don't complete a point
        // are ignored.
        for (std::size_t i = 0; i + 3 < c.values.size(); i += 2) {
          double x1 = c.values[i], y1 = c.values[i + 1], x2 = c.values[i + 2], y2 = c.values[i + 3];
          double dx = x2 - x1, dy = y2 - y1;
          double len = std::hypot(dx, dy);
          // Coinciding points have no direction, and dividing by their length below would be a
          // division by zero.
          if (len <= 0) continue;
          // Half the pen width along the segment's normal: from (0, 0) to (10, 0) the offset is
          // (0, 0.5), so the quad spans y from -0.5 to 0.5. It is added before the transform, so
          // thickness scales with the prop.
          double nx = -dy / len * penWidth / 2, ny = dx / len * penWidth / 2;
          sink.pushQuad({m.apply(x1 + nx, y1 + ny), m.apply(x2 + nx, y2 + ny), m.apply(x2 - nx, y2 - ny),
                         m.apply(x1 - nx, y1 - ny)},
                        uv, rgba);
        }
        break;
      }
      case Command::Circle: {
        std::uint32_t rgba = kelmora::platform::gfx::packPremultiplied(pen * color);
        // The circle touches the left edge and y = 0: a 100 by 60 area gives radius 30 around (30,
        // 30).
        double r = std::min(width, height) / 2;
        kelmora::platform::gfx::Vec2 centre = m.apply(r, r);
        for (int i = 0; i < DEFAULT_STEPS; ++i) {
          double a0 = 2 * kelmora::platform::gfx::kPi * i / DEFAULT_STEPS, a1 = 2 * kelmora::platform::gfx::kPi * (i + 1) / DEFAULT_STEPS;
          kelmora::platform::gfx::Vec2 p0 = m.apply(r + r * std::cos(a0), r + r * std::sin(a0));
          kelmora::platform::gfx::Vec2 p1 = m.apply(r + r * std::cos(a1), r + r * std::sin(a1));
          // Repeating p1 collapses the quad into a triangle, one slice of the fan around the
          // centre.
          sink.pushQuad({centre, p0, p1, p1}, uv, rgba);
        }
        break;
      }
    }
  }
}

}  // namespace spine
