/*
 * Plays one animation at a time and blends out the one it replaces. setAnimation starts a
 * cross-fade when the mix table holds a positive duration for the pair, update advances the
 * clocks, and apply poses the skeleton from them. A finished fade is dropped in apply, not in
 * update, so posing also changes the state.
 */
#include "lib/spine/AnimationState.h"

#include "lib/spine/Skeleton.h"

namespace spine {

namespace {
std::string mixKey(std::string_view from, std::string_view to) {
  std::string k(from);
  k += '|';
  k += to;
  return k;
}
}  // namespace

std::shared_ptr<AnimationStateData> AnimationStateData::create(SkeletonDataPtr data, Error* err) {
  if (!data) {
    fail(err, "skeletonData cannot be nil");
    return nullptr;
  }
  return std::make_shared<AnimationStateData>(std::move(data));
}

bool AnimationStateData::setMix(std::string_view fromName, std::string_view toName, double duration, Error* err) {
  if (!skeletonData->findAnimation(fromName)) return fail(err, "Animation not found: " + std::string(fromName));
  if (!skeletonData->findAnimation(toName)) return fail(err, "Animation not found: " + std::string(toName));
  animationToMixTime[mixKey(fromName, toName)] = duration;
  return true;
}

// A pair that was never set gives 0, which setAnimation takes as an instant switch. Direction
// counts: "walk|run" and "run|walk" are separate entries.
double AnimationStateData::getMix(std::string_view fromName, std::string_view toName) const {
  auto it = animationToMixTime.find(mixKey(fromName, toName));
  return it == animationToMixTime.end() ? 0 : it->second;
}

std::shared_ptr<AnimationState> AnimationState::create(AnimationStateDataPtr data, Error* err) {
  if (!data) {
    fail(err, "animationStateData cannot be nil");
    return nullptr;
  }
  return std::make_shared<AnimationState>(std::move(data));
}

void AnimationState::update(double delta) {
  currentTime += delta;
  previousTime += delta;
  mixTime += delta;
}

void AnimationState::apply(Skeleton& skeleton) {
  if (!current) return;
  if (previous) {
    previous->apply(skeleton, previousTime, previousLoop);
    double alpha = mixDuration > 0 ? mixTime / mixDuration : 1;
    // With mixDuration 0.2 and mixTime 0.05 the weight is 0.25. It is capped at 1 because a larger
    // weight would push values past their targets.
    if (alpha >= 1) {
      alpha = 1;
      previous = nullptr;
    }
    current->mix(skeleton, currentTime, currentLoop, alpha);
  } else {
    current->apply(skeleton, currentTime, currentLoop);
  }
}

bool AnimationState::setAnimation(std::string_view name, bool loop, Error* err) {
  AnimationPtr next = animationStateData->skeletonData->findAnimation(name);
  if (!next) return fail(err, "Animation not found: " + std::string(name));
  // Only one fade is kept: switching in mid-fade drops the older animation, and the current one
  // becomes the one that fades out.
  previous = nullptr;
  if (current) {
    mixDuration = animationStateData->getMix(current->name, next->name);
    if (mixDuration > 0) {
      mixTime = 0;
      previous = current;
      previousTime = currentTime;
      previousLoop = currentLoop;
    }
  }
  current = std::move(next);
  currentLoop = loop;
  currentTime = 0;
  return true;
}

// This moves the fade as well: a time of at least mixDuration ends it at the next apply.
void AnimationState::setStartTime(double time) {
  if (!current) return;
  currentTime = time;
  previousTime = time;
  mixTime = time;
}

}  // namespace spine
