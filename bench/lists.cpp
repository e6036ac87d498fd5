// Scrolling a windowed list of 10,000 to a million items frame by frame: a clipping vertical scroll
// 800 high over a list view of 100-high rows, flung and then moved at a steady pace; each frame
// runs the scroll's fling and bounce, the view's window search and the recycling of panels. The
// frame's cost should not grow with the list; a reported change reads every item's size once.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/panels/ListView.h"
#include "kelmora/ui/nui/panels/Scroll.h"
#include "platform/gfx/Layer.h"

using namespace kelmora;
using namespace kelmora::nui;

namespace {

class Rows : public Adapter {
 public:
  explicit Rows(int n) : count(n) {}
  int count;
  int getCount() override { return count; }
  std::pair<double, double> getSize(const Value&) override { return {400, 100}; }
  PanelPtr getPanel(int, const PanelPtr& panel) override {
    if (panel) return nullptr;
    return NUI::create(Value::record({{"size", Value::list({400, 100})}}));
  }
};

struct Screen {
  std::shared_ptr<Rows> rows;
  std::shared_ptr<Scroll> scroll;
  std::shared_ptr<ListView> view;
  platform::gfx::LayerPtr layer = std::make_shared<platform::gfx::Layer>(platform::gfx::Viewport::pixels(400, 800));

  explicit Screen(int n) : rows(std::make_shared<Rows>(n)) {
    Value viewDescription = Value::record({{"type", "ListView"}, {"id", "view"}, {"flow", NUI::Flow::Down},
                                           {"align", NUI::Align::Top},
                                           {"adapter", Value(std::static_pointer_cast<Adapter>(rows))}});
    scroll = std::dynamic_pointer_cast<Scroll>(NUI::create(
        Value::record({{"type", "Scroll"}, {"direction", NUI::Direction::Vertical}, {"clipping", true},
                       {"size", Value::list({400, 800})}, {"children", viewDescription}})));
    scroll->show(layer);
    view = std::dynamic_pointer_cast<ListView>(scroll->find("view").first);
  }
};

void BM_ScrollFrame(benchmark::State& state) {
  Screen screen(int(state.range(0)));
  double dir = 1;
  for (auto _ : state) {
    auto [ox, oy] = screen.scroll->getScrollPosition();
    if (oy > 90.0 * state.range(0)) dir = -1;
    if (oy < 1000) dir = 1;
    screen.scroll->getContent()->addLoc(0, 37 * dir);
    screen.scroll->update(1.0 / 60);
    benchmark::DoNotOptimize(screen.view->getRangeOfVisibleIndexes());
  }
  state.counters["goal_us_per_frame"] = 10;  // the time column is per frame
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScrollFrame)->Arg(10000)->Arg(100000)->Arg(1000000);

void BM_FlingFrame(benchmark::State& state) {
  Screen screen(int(state.range(0)));
  screen.scroll->scrollTo(0, 50.0 * state.range(0));  // the middle of the list
  for (auto _ : state) {
    if (std::abs(screen.scroll->getVelocity().second) < 1) screen.scroll->setVelocity(0, 60);
    screen.scroll->update(1.0 / 60);
  }
  state.counters["goal_us_per_frame"] = 10;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FlingFrame)->Arg(10000)->Arg(100000)->Arg(1000000);

void BM_ReportChange(benchmark::State& state) {
  Screen screen(int(state.range(0)));
  for (auto _ : state) screen.rows->_reportChange();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReportChange)->Arg(10000)->Arg(100000)->Arg(1000000);

}  // namespace

BENCHMARK_MAIN();
