#pragma once
// Keyframe timelines and animations.
//
// A timeline moves one property of one bone or slot of a Skeleton: rotation, translation, scale,
// colour or the shown attachment. Keyframes are flat lists of numbers, `stride` numbers per
// keyframe with its time first, in increasing time order. Between keyframe k and k + 1 the value
// follows the curve of k: linear, stepped (held until k + 1) or a Bezier walked as a 10-segment
// polyline whose forward differences are computed once when the curve is set.
//
// Applying at time t with weight alpha moves each value from where it stands towards the target:
// new = current + (target - current) * alpha. Before the first keyframe nothing changes; at or
// after the last one the last keyframe is the target. Nothing resets the pose between applies.
//
// With the skeleton's animationCache on, the bone and colour timelines remember what they
// computed between keyframes per time step floor(t * cachePerSecond) and write a remembered value
// straight back (rotate/translate/scale remember the value after the weight, colour before it).
// Timelines and their caches belong to the setup data of one skeleton and are never cleared.
//
// These classes are shared by every skeleton runtime of the framework: anything that keeps its
// bones and slots in a Skeleton can drive them with Animation::mix.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/spine/Error.h"

namespace spine {

class Skeleton;

// Wraps an angle difference into -180..180 (subtracting or adding whole turns).
double wrapDegrees(double degrees);

class Timeline {
 public:
  virtual ~Timeline() = default;
  virtual void apply(Skeleton& skeleton, double time, double alpha) = 0;
  // The last keyframe's time (0 without keyframes).
  virtual double getDuration() const = 0;
  virtual int getKeyframeCount() const = 0;
};
using TimelinePtr = std::shared_ptr<Timeline>;

class CurveTimeline : public Timeline {
 public:
  static constexpr double STEPPED = -1;
  static constexpr int BEZIER_SEGMENTS = 10;

  // The curve from keyframe k to k + 1.
  void setLinear(int k);
  void setStepped(int k);
  void setCurve(int k, double cx1, double cy1, double cx2, double cy2);
  // The curved fraction for a linear fraction `percent` (0 to 1) between k and k + 1.
  double getCurvePercent(int k, double percent) const;

 protected:
  enum class Curve : std::uint8_t { Linear, Stepped, Bezier };
  void ensureCurve(int k);
  std::vector<Curve> kinds_;
  std::vector<double> curves_;  // six forward differences per keyframe
};

// Shared keyframe storage of the bone and colour timelines.
template <int Stride>
class KeyframeTimeline : public CurveTimeline {
 public:
  static constexpr int STRIDE = Stride;
  double getDuration() const override { return frames.empty() ? 0 : frames[frames.size() - Stride]; }
  int getKeyframeCount() const override { return static_cast<int>(frames.size() / Stride); }

  std::vector<double> frames;
  // Time step -> the values stored for it.
  std::unordered_map<std::int64_t, std::array<double, 4>> cache;

 protected:
  void put(int k, std::array<double, Stride> values) {
    std::size_t need = static_cast<std::size_t>(k + 1) * Stride;
    if (frames.size() < need) frames.resize(need, 0);
    for (int i = 0; i < Stride; ++i) frames[static_cast<std::size_t>(k) * Stride + i] = values[i];
  }
};

class RotateTimeline : public KeyframeTimeline<2> {
 public:
  int boneIndex = -1;
  void setKeyframe(int k, double time, double angle) { put(k, {time, angle}); }
  void apply(Skeleton& skeleton, double time, double alpha) override;
};

class TranslateTimeline : public KeyframeTimeline<3> {
 public:
  int boneIndex = -1;
  void setKeyframe(int k, double time, double x, double y) { put(k, {time, x, y}); }
  void apply(Skeleton& skeleton, double time, double alpha) override;
};

// x and y are factors; 1 gives the setup scale.
class ScaleTimeline : public TranslateTimeline {
 public:
  void apply(Skeleton& skeleton, double time, double alpha) override;
};

class ColorTimeline : public KeyframeTimeline<5> {
 public:
  int slotIndex = -1;
  void setKeyframe(int k, double time, double r, double g, double b, double a) { put(k, {time, r, g, b, a}); }
  void apply(Skeleton& skeleton, double time, double alpha) override;
};

// Ignores the weight; no curves and no cache. A keyframe without a name hides the attachment.
class AttachmentTimeline : public Timeline {
 public:
  std::string slotName;
  std::vector<double> frames;
  std::vector<std::optional<std::string>> attachmentNames;

  void setKeyframe(int k, double time, std::optional<std::string> name);
  void apply(Skeleton& skeleton, double time, double alpha) override;
  double getDuration() const override { return frames.empty() ? 0 : frames.back(); }
  int getKeyframeCount() const override { return static_cast<int>(frames.size()); }
};

class Animation {
 public:
  Animation(std::string name_, std::vector<TimelinePtr> timelines_, double duration_)
      : name(std::move(name_)), timelines(std::move(timelines_)), duration(duration_) {}

  std::string name;
  std::vector<TimelinePtr> timelines;  // applied in order
  double duration;

  // mix with weight 1.
  void apply(Skeleton& skeleton, double time, bool loop) const { mix(skeleton, time, loop, 1); }
  // Applies every timeline at `time`, wrapped into the duration when looping (always 0 for a
  // zero-length animation); without loop, past the end the last keyframes hold.
  void mix(Skeleton& skeleton, double time, bool loop, double alpha) const;
};
using AnimationPtr = std::shared_ptr<Animation>;

// The keyframe after time t among keyframes 1..n-1 of a stride-s list: the first whose time is
// greater than t (a keyframe at exactly t counts as passed). Needs at least two keyframes.
int searchKeyframe(const std::vector<double>& frames, int stride, double t);

}  // namespace spine
