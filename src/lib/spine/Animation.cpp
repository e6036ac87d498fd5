/*
 * Poses a skeleton at a time t by moving bones, slot colours and attachments to the values of
 * keyframe timelines. Animation::mix folds t into the duration when looping, then applies the
 * timelines in order. A timeline does nothing before its first keyframe and holds the last one
 * after its end; in between, the numeric ones interpolate along the earlier keyframe's curve. The
 * binary search needs keyframes in ascending time order.
 */
#include "lib/spine/Animation.h"

#include <algorithm>
#include <cmath>

#include "lib/spine/Skeleton.h"

namespace spine {

// Brings an angle into [-180, 180] by whole turns: 270 becomes -90, and both 180 and -180 stay as
// they are.
double wrapDegrees(double d) {
  while (d > 180) d -= 360;
  while (d < -180) d += 360;
  return d;
}

// `stride` is the count of numbers per keyframe, time first. With times 0, 1, 2, 3 and t = 1.5 the
// result is 2, so t lies between keyframes 1 and 2. Callers handle t outside the keyframes first,
// so that both the result and the one before it exist.
int searchKeyframe(const std::vector<double>& frames, int stride, double t) {
  int n = static_cast<int>(frames.size()) / stride;
  int low = 1;
  int high = n - 1;
  // The first keyframe in [1, n-1] whose time is greater than t; n-1 when none is.
  while (low < high) {
    int mid = low + (high - low) / 2;
    if (frames[static_cast<std::size_t>(mid) * stride] > t) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return low;
}

// ---- curves ----

void CurveTimeline::ensureCurve(int k) {
  std::size_t need = static_cast<std::size_t>(k) + 1;
  if (kinds_.size() < need) {
    kinds_.resize(need, Curve::Linear);
    curves_.resize(need * 6, 0);
  }
}

void CurveTimeline::setLinear(int k) {
  if (k < 0) return;
  ensureCurve(k);
  kinds_[static_cast<std::size_t>(k)] = Curve::Linear;
}

void CurveTimeline::setStepped(int k) {
  if (k < 0) return;
  ensureCurve(k);
  kinds_[static_cast<std::size_t>(k)] = Curve::Stepped;
  curves_[static_cast<std::size_t>(k) * 6] = STEPPED;
}

void CurveTimeline::setCurve(int k, double cx1, double cy1, double cx2, double cy2) {
  if (k < 0) return;
  ensureCurve(k);
  const double h = 1.0 / BEZIER_SEGMENTS;
  const double h2 = h * h, h3 = h2 * h;
  // Forward differences of a Bezier curve from (0, 0) to (1, 1), so that getCurvePercent can walk
  // it with additions alone. The pairs in c are the first, second and third differences of x and
  // y. Control points (1/3, 1/3) and (2/3, 2/3) make t1 and t2 zero, leaving equal steps of h: a
  // straight line.
  double t1x = -2 * cx1 + cx2, t1y = -2 * cy1 + cy2;
  double t2x = 3 * (cx1 - cx2) + 1, t2y = 3 * (cy1 - cy2) + 1;
  double* c = &curves_[static_cast<std::size_t>(k) * 6];
  c[0] = 3 * h * cx1 + 3 * h2 * t1x + h3 * t2x;
  c[1] = 3 * h * cy1 + 3 * h2 * t1y + h3 * t2y;
  c[2] = 6 * h2 * t1x + 6 * h3 * t2x;
  c[3] = 6 * h2 * t1y + 6 * h3 * t2y;
  c[4] = 6 * h3 * t2x;
  c[5] = 6 * h3 * t2y;
  kinds_[static_cast<std::size_t>(k)] = Curve::Bezier;
}

double CurveTimeline::getCurvePercent(int k, double p) const {
  if (k < 0 || static_cast<std::size_t>(k) >= kinds_.size()) return p;
  Curve kind = kinds_[static_cast<std::size_t>(k)];
  if (kind == Curve::Linear) return p;
  if (kind == Curve::Stepped) return 0;
  const double* c = &curves_[static_cast<std::size_t>(k) * 6];
  double dfx = c[0], dfy = c[1], ddfx = c[2], ddfy = c[3];
  const double dddfx = c[4], dddfy = c[5];
  double x = dfx, y = dfy;
  for (int i = BEZIER_SEGMENTS - 2; i >= 0; --i) {
    // The first point at or past p ends the walk, and y is interpolated on that segment: between
    // (0.2, 0.1) and (0.4, 0.5), p = 0.3 gives 0.3.
    if (x >= p) {
      double prevX = x - dfx;
      double prevY = y - dfy;
      return prevY + (y - prevY) * (p - prevX) / (x - prevX);
    }
    if (i == 0) break;
    // Each difference is added before it is itself advanced; another order would walk a different
    // curve.
    dfx += ddfx;
    dfy += ddfy;
    ddfx += dddfx;
    ddfy += dddfy;
    x += dfx;
    y += dfy;
  }
  // The last segment runs from the final computed point to the fixed end (1, 1).
  return y + (1 - y) * (p - x) / (1 - x);
}

// ---- shared apply steps ----

namespace {

// The fraction between keyframes j - 1 and j, clamped and curved.
template <typename T>
double fraction(const T& tl, int stride, int j, double t) {
  const auto& f = tl.frames;
  double t0 = f[static_cast<std::size_t>(j - 1) * stride];
  double t1 = f[static_cast<std::size_t>(j) * stride];
  // Two keyframes at the same time give 1, the later one, instead of a division by zero.
  double p = t1 > t0 ? (t - t0) / (t1 - t0) : 1;
  p = std::clamp(p, 0.0, 1.0);
  return tl.getCurvePercent(j - 1, p);
}

// Times within one step share a cache entry: at 30 steps per second, t = 0.26 gives floor(7.8) =
// 7.
std::int64_t stepKey(const Skeleton& s, double t) {
  return static_cast<std::int64_t>(std::floor(t * s.cachePerSecond));
}

Bone* boneAt(Skeleton& s, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= s.bones.size()) return nullptr;
  return s.bones[static_cast<std::size_t>(index)].get();
}

Slot* slotAt(Skeleton& s, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= s.slots.size()) return nullptr;
  return s.slots[static_cast<std::size_t>(index)].get();
}

}  // namespace

void RotateTimeline::apply(Skeleton& skeleton, double t, double alpha) {
  Bone* bone = boneAt(skeleton, boneIndex);
  if (!bone || frames.empty() || t < frames[0]) return;
  if (t >= frames[frames.size() - 2]) {
    double amount = wrapDegrees(bone->data.rotation + frames.back() - bone->rotation);
    bone->rotation += amount * alpha;
    return;
  }
  std::int64_t key = 0;
  if (skeleton.animationCache) {
    key = stepKey(skeleton, t);
    auto it = cache.find(key);
    if (it != cache.end()) {
      bone->rotation = it->second[0];
      return;
    }
  }
  int j = searchKeyframe(frames, 2, t);
  double p = fraction(*this, 2, j, t);
  double a0 = frames[static_cast<std::size_t>(j - 1) * 2 + 1];
  // Takes the shorter way round: from 170 to -170 the difference -340 wraps to 20, so halfway is
  // 180 and not 0.
  double d = wrapDegrees(frames[static_cast<std::size_t>(j) * 2 + 1] - a0);
  double amount = wrapDegrees(bone->data.rotation + a0 + d * p - bone->rotation);
  bone->rotation += amount * alpha;
  if (skeleton.animationCache) cache[key] = {bone->rotation, 0, 0, 0};
}

namespace {
// Translate and scale differ only in the base they add the keyframe values to.
void applyPair(KeyframeTimeline<3>& tl, Skeleton& skeleton, Bone* bone, double t, double alpha, double baseX,
               double baseY, double& outX, double& outY) {
  const auto& f = tl.frames;
  if (!bone || f.empty() || t < f[0]) return;
  if (t >= f[f.size() - 3]) {
    outX += (baseX + f[f.size() - 2] - outX) * alpha;
    outY += (baseY + f[f.size() - 1] - outY) * alpha;
    return;
  }
  std::int64_t key = 0;
  if (skeleton.animationCache) {
    key = stepKey(skeleton, t);
    auto it = tl.cache.find(key);
    if (it != tl.cache.end()) {
      outX = it->second[0];
      outY = it->second[1];
      return;
    }
  }
  int j = searchKeyframe(f, 3, t);
  double p = fraction(tl, 3, j, t);
  std::size_t i0 = static_cast<std::size_t>(j - 1) * 3, i1 = static_cast<std::size_t>(j) * 3;
  double x = baseX + f[i0 + 1] + (f[i1 + 1] - f[i0 + 1]) * p;
  double y = baseY + f[i0 + 2] + (f[i1 + 2] - f[i0 + 2]) * p;
  outX += (x - outX) * alpha;
  outY += (y - outY) * alpha;
  if (skeleton.animationCache) tl.cache[key] = {outX, outY, 0, 0};
}
}  // namespace

void TranslateTimeline::apply(Skeleton& skeleton, double t, double alpha) {
  Bone* bone = boneAt(skeleton, boneIndex);
  if (!bone) return;
  applyPair(*this, skeleton, bone, t, alpha, bone->data.x, bone->data.y, bone->x, bone->y);
}

void ScaleTimeline::apply(Skeleton& skeleton, double t, double alpha) {
  Bone* bone = boneAt(skeleton, boneIndex);
  if (!bone) return;
  // Keyframe scales are relative to 1, so the base is the setup scale less 1: setup 2 with
  // keyframe 1.5 gives 2.5, and keyframe 1 keeps the setup scale.
  applyPair(*this, skeleton, bone, t, alpha, bone->data.scaleX - 1, bone->data.scaleY - 1, bone->scaleX,
            bone->scaleY);
}

void ColorTimeline::apply(Skeleton& skeleton, double t, double alpha) {
  Slot* slot = slotAt(skeleton, slotIndex);
  if (!slot || frames.empty() || t < frames[0]) return;
  std::array<double, 4> target;
  if (t >= frames[frames.size() - 5]) {
    std::size_t i = frames.size() - 4;
    target = {frames[i], frames[i + 1], frames[i + 2], frames[i + 3]};
  } else {
    std::int64_t key = 0;
    if (skeleton.animationCache) {
      key = stepKey(skeleton, t);
      auto it = cache.find(key);
      if (it != cache.end()) {
        const auto& c = it->second;
        slot->setColor(c[0], c[1], c[2], c[3]);
        return;
      }
    }
    int j = searchKeyframe(frames, 5, t);
    double p = fraction(*this, 5, j, t);
    std::size_t i0 = static_cast<std::size_t>(j - 1) * 5, i1 = static_cast<std::size_t>(j) * 5;
    for (int c = 0; c < 4; ++c) target[c] = frames[i0 + 1 + c] + (frames[i1 + 1 + c] - frames[i0 + 1 + c]) * p;
    if (skeleton.animationCache) cache[key] = target;
  }
  if (alpha < 1) {
    slot->setColor(slot->r + (target[0] - slot->r) * alpha, slot->g + (target[1] - slot->g) * alpha,
                   slot->b + (target[2] - slot->b) * alpha, slot->a + (target[3] - slot->a) * alpha);
  } else {
    slot->setColor(target[0], target[1], target[2], target[3]);
  }
}

// Keeps times and names the same length. Indexes skipped over get time 0 and no name until they
// are set; no name means the slot is emptied.
void AttachmentTimeline::setKeyframe(int k, double t, std::optional<std::string> name) {
  if (k < 0) return;
  std::size_t need = static_cast<std::size_t>(k) + 1;
  if (frames.size() < need) {
    frames.resize(need, 0);
    attachmentNames.resize(need);
  }
  frames[static_cast<std::size_t>(k)] = t;
  attachmentNames[static_cast<std::size_t>(k)] = std::move(name);
}

void AttachmentTimeline::apply(Skeleton& skeleton, double t, double) {
  if (frames.empty() || t < frames[0]) return;
  // Picks the last keyframe at or before t: with times 0, 1, 2 and t = 1 the search returns 2, so
  // k is 1. Attachments switch whole, hence the ignored alpha.
  std::size_t k = t >= frames.back() ? frames.size() - 1 : static_cast<std::size_t>(searchKeyframe(frames, 1, t) - 1);
  const auto& name = attachmentNames[k];
  AttachmentPtr attachment;
  if (name) {
    Error err;
    attachment = skeleton.getAttachment(slotName, *name, &err);
    if (err.failed()) {
      fail(nullptr, err.message);
      return;
    }
  }
  // A keyframe that hides a slot no skeleton has does nothing.
  if (Slot* slot = skeleton.findSlot(slotName)) slot->setAttachment(std::move(attachment));
}

void Animation::mix(Skeleton& skeleton, double t, bool loop, double alpha) const {
  if (loop) {
    if (duration <= 0) {
      t = 0;
    } else {
      // With duration 2, t = 5 becomes 1 and t = -0.5 becomes 1.5. The test below catches a result
      // rounded up to the duration itself.
      t = t - std::floor(t / duration) * duration;
      if (t >= duration) t = 0;
    }
  }
  // Order matters where two timelines drive the same property: the later one blends over the
  // earlier one's result.
  for (const auto& tl : timelines) tl->apply(skeleton, t, alpha);
}

}  // namespace spine
