#pragma once
// Playback of one skeleton's animations: the current animation and, during a cross-fade, the
// previous one, with their times and loop flags. Cross-fade durations come from
// AnimationStateData, keyed by the two animations' names.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "lib/spine/Animation.h"
#include "lib/spine/Error.h"
#include "lib/spine/SkeletonData.h"

namespace spine {

class AnimationStateData {
 public:
  // Null (with "skeletonData cannot be nil") without data.
  static std::shared_ptr<AnimationStateData> create(SkeletonDataPtr data, Error* err = nullptr);
  explicit AnimationStateData(SkeletonDataPtr data) : skeletonData(std::move(data)) {}

  SkeletonDataPtr skeletonData;
  std::unordered_map<std::string, double> animationToMixTime;  // "from|to" -> seconds

  // False with "Animation not found: NAME" when either animation is missing.
  bool setMix(std::string_view fromName, std::string_view toName, double duration, Error* err = nullptr);
  double getMix(std::string_view fromName, std::string_view toName) const;
};
using AnimationStateDataPtr = std::shared_ptr<AnimationStateData>;

class AnimationState {
 public:
  // Null (with "animationStateData cannot be nil") without mix data.
  static std::shared_ptr<AnimationState> create(AnimationStateDataPtr data, Error* err = nullptr);
  explicit AnimationState(AnimationStateDataPtr data) : animationStateData(std::move(data)) {}

  AnimationStateDataPtr animationStateData;
  AnimationPtr current, previous;
  double currentTime = 0, previousTime = 0;
  bool currentLoop = false, previousLoop = false;
  double mixTime = 0, mixDuration = 0;

  void update(double delta);
  // Poses the skeleton: the previous animation in full, the current one mixed over it with a
  // weight rising from 0 to 1 over the cross-fade; without a cross-fade the current in full.
  void apply(Skeleton& skeleton);
  // Starts the named animation from time 0 (again, when it is already current). False with
  // "Animation not found: NAME", leaving the state as it was.
  bool setAnimation(std::string_view name, bool loop, Error* err = nullptr);
  // With a current animation, sets the current, previous and mix times.
  void setStartTime(double time);
};
using AnimationStatePtr = std::shared_ptr<AnimationState>;

}  // namespace spine
