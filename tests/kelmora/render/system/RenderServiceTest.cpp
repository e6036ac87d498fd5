// The render service's order (world into the main frame buffer; buffers, categories, loading
// layer, system layer on the screen), its frame-buffer list and its window set-up.
#include "kelmora/render/system/RenderService.h"

#include <gtest/gtest.h>

#include "kelmora/render/system/DeckServiceTestSupport.h"
#include "platform/gfx/GfxTestSupport.h"
#include "platform/gfx/Stage.h"
#include "platform/gfx/Window.h"
#include "support/LogCapture.h"

namespace kelmora {
namespace {

using platform::gfx::test::square;

// The services are process-wide singletons, so SetUp initialises them again and opens the window
// before a test body runs. DeckService goes first, then the render service, and createWindow comes
// last. The tests' layers, screen order and system layer all start from this state.
class RenderServiceTest : public ::testing::Test {
 protected:
  static constexpr int W = 64, H = 48;
  void SetUp() override {
    DeckService::instance().initService();
    rs().initialize();
    rs().createWindow({W, H});
  }
  RenderService& rs() { return RenderService::instance(); }
  // The stage must render before the capture, because the capture reads what the window holds at
  // that moment. Layer changes made after this call don't show in the returned image.
  platform::gfx::Image frame() {
    platform::gfx::Stage::instance().render();
    return platform::gfx::Window::get().capture();
  }
  // Takes a point with the origin in the middle of the window and y pointing up, and turns it into
  // an image pixel with y counted from the top. With W = 64 and H = 48, (0, 16) becomes pixel (32,
  // 7) and (-20, 0) becomes (12, 23).
  static platform::gfx::Color at(const platform::gfx::Image& img, int x, int y) { return img.at(x + W / 2, H / 2 - 1 - y); }
  test::TestBundle bundle;
};

TEST_F(RenderServiceTest, CategoriesOrderTheInterfaceAndTheWorldGoesIntoTheMainBuffer) {
  rs().initializeMainFrameBuffer();
  auto map = rs().createLayer();
  auto window1 = rs().createLayer("WINDOW");
  auto window2 = rs().createLayer("WINDOW");
  auto hud = rs().createLayer("hud");  // case does not matter
  auto debug = rs().createLayer("DEBUG");
  auto stray = rs().createLayer("TOOLTIP");
  auto fog = rs().createLayer();
  test::LogCapture logs;
  // The list mixes interface, world and system layers on purpose, so the expected screen order
  // can't come from the list order alone.
  rs().setLayers({map, window1, debug, window2, hud, stray, fog, rs().getSystemLayer()});
  EXPECT_TRUE(logs.contains("No layer category available with name \"TOOLTIP\"", LogLevel::Warn));

  auto main = rs().getMainFrameBuffer();
  // The main buffer's layer comes first, as the world's picture. hud precedes the two windows
  // although it was listed after them, while window1 and window2 share a category and keep their
  // listed order. stray has no known category and is missing.
  std::vector<platform::gfx::LayerPtr> screen{main->getLayer(), hud,  window1, window2, debug, rs().getLoadingLayer(),
                                    rs().getSystemLayer()};
  EXPECT_EQ(rs().getScreenOrder(), screen);
  EXPECT_EQ(platform::gfx::Stage::instance().renderTable(), screen);
  // The system layer is unnamed: drawn with the world too, and still last on the screen.
  EXPECT_EQ(rs().getRenderTable(), (std::vector<platform::gfx::LayerPtr>{map, fog, rs().getSystemLayer()}));
  EXPECT_EQ(rs().getWorldLayers(), rs().getRenderTable());
  EXPECT_EQ(platform::gfx::Stage::instance().bufferTable(), (std::vector<platform::gfx::FrameBufferTexturePtr>{main->getBuffer()}));

  EXPECT_EQ(rs().getLayer("WINDOW"), window1);
  EXPECT_EQ(rs().getLayer("HUD"), nullptr);  // exact names here
  EXPECT_EQ(rs().getLayer("hud"), hud);

  // The warning comes back at every rebuild.
  logs.clear();
  // The layer passed here was never added: removal goes by name, not by object. Both window1 and
  // window2 carry that name, so the eight layers become six.
  rs().removeLayers({rs().createLayer("WINDOW")});
  EXPECT_TRUE(logs.contains("No layer category available with name \"TOOLTIP\"", LogLevel::Warn));
  EXPECT_EQ(rs().getLayer("WINDOW"), nullptr);
  EXPECT_EQ(rs().getLayers().size(), 6u);
  // An unnamed layer given removes every world layer.
  rs().removeLayers({rs().createLayer()});
  EXPECT_TRUE(rs().getWorldLayers().empty());
  // map, fog and the system layer are unnamed and leave the list together. stray stays, since
  // having no category keeps a layer off the screen but not out of the list.
  EXPECT_EQ(rs().getLayers(), (std::vector<platform::gfx::LayerPtr>{debug, hud, stray}));

  // Changes without a rebuild.
  EXPECT_TRUE(rs().removeLayer(debug));
  // The second removal finds nothing and reports it by returning false.
  EXPECT_FALSE(rs().removeLayer(debug));
  // addLayer changes the list alone. The screen still holds the main layer, hud, debug, the
  // loading layer and the system layer, which makes five, even though debug has already been
  // removed.
  rs().addLayer(window1);
  EXPECT_EQ(rs().getScreenOrder().size(), 5u);  // still the last rebuild's
  // An empty list adds nothing but still triggers the rebuild, so the pending removal of debug and
  // the addition of window1 take effect together.
  rs().addLayers({});
  EXPECT_EQ(rs().getScreenOrder(),
            (std::vector<platform::gfx::LayerPtr>{main->getLayer(), hud, window1, rs().getLoadingLayer(), rs().getSystemLayer()}));
}

TEST_F(RenderServiceTest, ADifferentCategoryOrderOrdersTheScreen) {
  // Initialising again with a list replaces the category order set up by the fixture. The layers
  // are then given in the opposite order, so the result can come from the categories alone.
  rs().initialize({"WINDOW", "HUD"});
  auto hud = rs().createLayer("HUD");
  auto window = rs().createLayer("WINDOW");
  rs().setLayers({hud, window});
  // There is no main frame buffer in this test, so index 0 is the first category's layer and not
  // the world's picture.
  EXPECT_EQ(rs().getScreenOrder()[0], window);
  EXPECT_EQ(rs().getScreenOrder()[1], hud);
}

TEST_F(RenderServiceTest, FrameBufferListChanges) {
  rs().initializeMainFrameBuffer();
  auto main = rs().getMainFrameBuffer();
  EXPECT_EQ(main->getBuffer()->width(), W);
  EXPECT_EQ(rs().getTopFrameBuffer(), main);
  // initializeMainFrameBuffer has already put this buffer in the list. Adding it again is refused
  // and the size stays at 1.
  EXPECT_FALSE(rs().addFrameBuffer(main));
  EXPECT_EQ(rs().getFrameBuffers().size(), 1u);

  auto extra = FrameBuffer::create(platform::gfx::Vec2{W, H}, {}, 4);
  // The flag is set before the buffer is added, because the stage's tables are checked straight
  // after the add with no further rebuild in between.
  extra->setOffscreen(true);
  EXPECT_TRUE(rs().addFrameBuffer(extra));
  EXPECT_EQ(rs().getTopFrameBuffer(), extra);
  // Rendered before the screen, but not shown.
  EXPECT_EQ(platform::gfx::Stage::instance().bufferTable(),
            (std::vector<platform::gfx::FrameBufferTexturePtr>{main->getBuffer(), extra->getBuffer()}));
  EXPECT_EQ(rs().getScreenOrder(),
            (std::vector<platform::gfx::LayerPtr>{main->getLayer(), rs().getLoadingLayer(), rs().getSystemLayer()}));

  EXPECT_TRUE(rs().removeFrameBuffer(extra));
  EXPECT_FALSE(rs().removeFrameBuffer(extra));
  EXPECT_EQ(platform::gfx::Stage::instance().bufferTable().size(), 1u);
}

TEST_F(RenderServiceTest, TheScreenShowsWorldThenInterfaceThenSystemLayer) {
  rs().initializeMainFrameBuffer();
  auto world = rs().createLayer();
  world->insertProp(square(0, 0, 64, {1, 0, 0, 1}));
  auto window = rs().createLayer("WINDOW");
  window->insertProp(square(-8, 0, 16, {0, 0, 1, 1}));
  auto hud = rs().createLayer("HUD");
  hud->insertProp(square(-16, 0, 16, {0, 1, 0, 1}));  // listed after the window, drawn below it
  rs().getSystemLayer()->insertProp(square(16, 0, 8, {1, 1, 1, 1}));
  rs().setLayers({window, hud, world});
  // Hidden before the capture so that the loading layer takes no part in the pixels compared
  // below.
  rs().hideLoadingScreen();  // the start-up's empty loading layer goes
  platform::gfx::Image img = frame();
  EXPECT_NEAR(at(img, 0, 16).r, 1, 0.02);    // world
  EXPECT_NEAR(at(img, -20, 0).g, 1, 0.02);   // HUD
  EXPECT_NEAR(at(img, -8, 0).b, 1, 0.02);    // window over the HUD
  // Blue alone would not rule out a mix with the green HUD square; a green value of zero does.
  EXPECT_NEAR(at(img, -8, 0).g, 0, 0.02);
  // The world behind is red, so the red channel could not tell it from white. Green can.
  EXPECT_NEAR(at(img, 16, 0).g, 1, 0.02);    // system layer, white
  // Until the main frame buffer exists, world layers are not drawn.
}

TEST_F(RenderServiceTest, WorldLayersNeedTheMainFrameBuffer) {
  auto world = rs().createLayer();
  world->insertProp(square(0, 0, 64, {1, 0, 0, 1}));
  rs().setLayers({world});
  rs().hideLoadingScreen();
  EXPECT_NEAR(at(frame(), 0, 0).r, 0, 0.02);
  // Creating the buffer is enough to make the world appear: the layers set earlier are picked up
  // without another setLayers call.
  rs().initializeMainFrameBuffer();
  EXPECT_NEAR(at(frame(), 0, 0).r, 1, 0.02);
}

TEST_F(RenderServiceTest, ASecondWindowKeepsTheFirstAndStartsTheListsAgain) {
  rs().initializeMainFrameBuffer();
  auto hud = rs().createLayer("HUD");
  rs().setLayers({hud});
  auto oldSystem = rs().getSystemLayer();
  auto oldLoading = rs().getLoadingLayer();
  // The white square makes the old system layer visible, so the last check of this test can tell
  // that it has left the screen.
  oldSystem->insertProp(square(0, 0, 64, {1, 1, 1, 1}));
  EXPECT_NEAR(at(frame(), 0, 0).r, 1, 0.02);

  // The second call keeps the 64 by 48 window and ignores the new size, but it still empties the
  // layer and frame-buffer lists and makes new system and loading layers. Pointers fetched before
  // the call therefore refer to layers that are no longer in use.
  rs().createWindow({200, 100});
  EXPECT_EQ(rs().getWindowSize().x, W);
  EXPECT_EQ(platform::gfx::Window::get().width(), W);
  EXPECT_TRUE(rs().getLayers().empty());
  EXPECT_TRUE(rs().getFrameBuffers().empty());
  EXPECT_NE(rs().getSystemLayer(), oldSystem);
  EXPECT_NE(rs().getLoadingLayer(), oldLoading);
  EXPECT_TRUE(rs().getSystemLayer()->fields()["allTouches"].truthy());
  EXPECT_TRUE(rs().isLoading());
  EXPECT_NEAR(at(frame(), 0, 0).r, 0, 0.02);  // the old system layer is gone from the screen
}

}  // namespace
}  // namespace kelmora
