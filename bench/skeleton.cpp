// Skeletal runtime: reading a skeleton file and posing a skeleton with its props each frame.
#include <benchmark/benchmark.h>

#include "lib/spine/AnimationState.h"
#include "lib/spine/AttachmentLoader.h"
#include "lib/spine/Skeleton.h"
#include "lib/spine/SkeletonJson.h"
#include "platform/gfx/Deck.h"

using namespace kelmora;
using namespace ::spine;

namespace {

const char* kFile = "tests/lib/spine/data/hero.json";

// Plain quads, as the builder's images are.
struct Quads : AttachmentLoader {
  AttachmentImage createImage(const AttachmentPtr& att, Slot&, Skeleton&) override {
    auto deck = std::make_shared<gfx::QuadDeck>();
    deck->setRect(-att->width / 2, att->height / 2, att->width / 2, -att->height / 2);
    auto p = std::make_shared<gfx::Prop>();
    p->setDeck(deck);
    return AttachmentImage{p};
  }
};

void ReadSkeletonFile(benchmark::State& state) {
  SkeletonJson reader;
  for (auto _ : state) benchmark::DoNotOptimize(reader.readSkeletonDataFile(kFile));
}
BENCHMARK(ReadSkeletonFile);

// One frame of a skeleton object: advance, apply, recompute bones and props.
void PoseFrame(benchmark::State& state) {
  SkeletonJson reader(std::make_shared<Quads>());
  auto data = reader.readSkeletonDataFile(kFile);
  auto skeleton = Skeleton::create(data);
  skeleton->setToBindPose();
  skeleton->flipY = true;
  skeleton->animationCache = state.range(0) != 0;
  skeleton->cachePerSecond = 30;
  auto anim = AnimationState::create(AnimationStateData::create(data));
  anim->setAnimation("idle", true);
  for (auto _ : state) {
    anim->update(1.0 / 60);
    anim->apply(*skeleton);
    skeleton->updateWorldTransform();
  }
}
BENCHMARK(PoseFrame)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
