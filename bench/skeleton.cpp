// Skeletal runtime: reading a skeleton file and posing a skeleton with its props each frame. The
// file is the runtime tests' skeleton, found as the tests find it (KEL_SOURCE_DIR, else the
// checkout this program was built from), so the program measures the same read from any folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "lib/spine/AnimationState.h"
#include "lib/spine/AttachmentLoader.h"
#include "lib/spine/Skeleton.h"
#include "lib/spine/SkeletonJson.h"
#include "platform/gfx/Deck.h"
#include "support/TestFolders.h"

using namespace kelmora;
using namespace ::spine;

namespace {

const std::string& skeletonFile() {
  static const std::string file = [] {
    ::setenv("KEL_SOURCE_DIR", KEL_BENCH_SOURCE_DIR, 0);
    return kelmora::test::sourceDir() + "/tests/lib/spine/data/hero.json";
  }();
  return file;
}

// Plain quads, as the builder's images are.
struct Quads : AttachmentLoader {
  AttachmentImage createImage(const AttachmentPtr& att, Slot&, Skeleton&) override {
    auto deck = std::make_shared<platform::gfx::QuadDeck>();
    deck->setRect(-att->width / 2, att->height / 2, att->width / 2, -att->height / 2);
    auto p = std::make_shared<platform::gfx::Prop>();
    p->setDeck(deck);
    return AttachmentImage{p};
  }
};

void ReadSkeletonFile(benchmark::State& state) {
  SkeletonJson reader;
  if (!reader.readSkeletonDataFile(skeletonFile())) return state.SkipWithError(("cannot read " + skeletonFile()).c_str());
  for (auto _ : state) benchmark::DoNotOptimize(reader.readSkeletonDataFile(skeletonFile()));
}
BENCHMARK(ReadSkeletonFile);

// One frame of a skeleton object: advance, apply, recompute bones and props.
void PoseFrame(benchmark::State& state) {
  SkeletonJson reader(std::make_shared<Quads>());
  auto data = reader.readSkeletonDataFile(skeletonFile());
  if (!data) return state.SkipWithError(("cannot read " + skeletonFile()).c_str());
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
