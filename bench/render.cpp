// Frame time of one layer of 5,000 textured props over 50 textures, drawn headless.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "platform/core/Engine.h"
#include "platform/gfx/Layer.h"
#include "platform/gfx/Stage.h"
#include "platform/gfx/Window.h"

using namespace kelmora;
using namespace kelmora::platform::gfx;

namespace {

constexpr int kProps = 5000;
constexpr int kTextures = 50;

struct Scene {
  LayerPtr layer;
  std::vector<PropPtr> props;
};

// `grouped`: priorities follow the texture (runs of one texture batch); otherwise textures are
// interleaved in draw order, the worst case for batching.
Scene build(bool grouped) {
  Window::get().open("bench", 1136, 640);
  std::vector<TexturePtr> textures;
  std::vector<DeckPtr> decks;
  for (int i = 0; i < kTextures; ++i) {
    auto t = Texture::solid(32, 32, {float(i % 5) / 4, float(i % 7) / 6, float(i % 3) / 2, 1});
    auto d = std::make_shared<QuadDeck>();
    d->setRect(-16, -16, 16, 16);
    d->setTexture(t);
    textures.push_back(t);
    decks.push_back(d);
  }
  Scene s;
  s.layer = std::make_shared<Layer>(Viewport::pixels(1136, 640));
  for (int i = 0; i < kProps; ++i) {
    auto p = std::make_shared<Prop>();
    int tex = i % kTextures;
    p->setDeck(decks[std::size_t(tex)]);
    p->setLoc((i * 37) % 1100 - 550, (i * 53) % 600 - 300);
    p->setRot(i % 360);
    p->setPriority(grouped ? tex : i);
    s.layer->insertProp(p);
    s.props.push_back(p);
  }
  Stage::instance().setRenderTable({s.layer});
  return s;
}

void runFrames(benchmark::State& state, bool grouped) {
  Engine::resetForTest();
  Scene scene = build(grouped);
  Stage::instance().render();  // uploads textures
  Window::get().finish();
  for (auto _ : state) {
    // Something moves every frame, as in the game.
    for (std::size_t i = 0; i < scene.props.size(); i += 10) scene.props[i]->addRot(1);
    Stage::instance().render();
    Window::get().finish();
  }
  const auto& st = Stage::instance().lastFrameStats();
  state.counters["draw_calls"] = double(st.drawCalls);
  state.counters["quads"] = double(st.quads);
}

void BM_Frame5000PropsGroupedTextures(benchmark::State& state) { runFrames(state, true); }
void BM_Frame5000PropsInterleavedTextures(benchmark::State& state) { runFrames(state, false); }

BENCHMARK(BM_Frame5000PropsGroupedTextures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame5000PropsInterleavedTextures)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
