#pragma once
// Helpers for the scene-graph tests: quads of a size and colour (squares placed where given), and a
// headless window with one pixel layer that the stage draws.

#include <gtest/gtest.h>

#include "platform/gfx/Layer.h"
#include "platform/gfx/Stage.h"
#include "platform/gfx/Window.h"

namespace kelmora::platform::gfx::test {

inline PropPtr quad(double w, double h, Color c = {1, 1, 1, 1}, TexturePtr tex = nullptr) {
  auto deck = std::make_shared<QuadDeck>();
  deck->setRect(-w / 2, -h / 2, w / 2, h / 2);
  if (tex) deck->setTexture(tex);
  auto p = std::make_shared<Prop>();
  p->setDeck(deck);
  p->setColor(c);
  return p;
}

// A square of a side and colour centred on (x, y).
inline PropPtr square(double x, double y, double size, Color c) {
  auto p = quad(size, size, c);
  p->setLoc(x, y);
  return p;
}

// A pixel layer on a W × H headless window, drawn by the stage.
class RenderFixture : public ::testing::Test {
 protected:
  static constexpr int W = 64, H = 64;
  void SetUp() override {
    ASSERT_TRUE(Window::get().open("test", W, H));
    layer = std::make_shared<Layer>(Viewport::pixels(W, H));
    Stage::instance().setRenderTable({layer});
    Stage::instance().setClearColor({0, 0, 0, 1});
  }
  // Draws a frame and gives the pixel at world (x, y) of the pixel layer.
  Image frame() {
    Stage::instance().render();
    return Window::get().capture();
  }
  static Color at(const Image& img, double worldX, double worldY) {
    return img.at(int(worldX + W / 2), int(H / 2 - 1 - worldY));
  }
  LayerPtr layer;
};

#define EXPECT_COLOR_NEAR(actual, R, G, B, A, tol)   \
  do {                                               \
    ::kelmora::platform::gfx::Color c_ = (actual);             \
    EXPECT_NEAR(c_.r, (R), (tol)) << "red";          \
    EXPECT_NEAR(c_.g, (G), (tol)) << "green";        \
    EXPECT_NEAR(c_.b, (B), (tol)) << "blue";         \
    EXPECT_NEAR(c_.a, (A), (tol)) << "alpha";        \
  } while (0)

}  // namespace kelmora::platform::gfx::test
