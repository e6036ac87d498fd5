#pragma once
// One frame animation of one direction, read from an entry of a frame-animation file.
//
// An entry is {animation = {...}, meta = {name, direction}}. `animation` holds the settings
// (`default`: length of one frame in seconds, the UV rectangle applied to every frame, an offset
// and the two offset marks) and the frames, either as a numbered pattern
//   frame_data = {first = 1, last = 10, increment = 3, digits = 4,
//                 texture = "peeps/${part}_walk_${index}.png"}
// (frames 1, 4, 7, 10, written "0001", "0004", ...; `${part}` becomes the part name) or as a list
//   frames = [{texture = "fx/flash_1.png"}, {texture = "fx/flash_2.png"}]
// whose images serve every part. A part's frame decks are built once (preparePart) and shared by
// every controller that plays the animation; the decks are never changed after that.
//
// Bad values read as their defaults; an animation without frames or with a frame length of 0 or
// less can be read but not played (`playable()`).

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kelmora/render/system/DeckService.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {

class AnimationData;
using AnimationDataPtr = std::shared_ptr<AnimationData>;

class AnimationData : public Object {
  KEL_CLASS(AnimationData, "kelmora.animation.AnimationData", Object)
 public:
  // The part an animation has when nobody names one.
  static constexpr const char* DEFAULT_PART = "1";
  // Numbered frame ranges longer than this are refused (a typo in `last` must not build
  // millions of decks).
  static constexpr int MAX_FRAMES = 4096;

  AnimationData() = default;
  static AnimationDataPtr create(const Value& data, const Value& meta);

  // Keeps both records and reads the timing from `data`.
  void initialize(const Value& data, const Value& meta);
  // Builds the part's frame decks, once.
  void preparePart(const std::string& part = DEFAULT_PART);
  bool isPrepared(const std::string& part = DEFAULT_PART) const { return prepared.count(part) > 0; }
  // The part's frame deck at `time` seconds (looping); none when the part is not prepared or the
  // frame has no image.
  ImageDeckPtr getFrame(double time, const std::string& part = DEFAULT_PART) const;
  // floor((time / frameLength) mod frames) + 1, the modulo never negative; 1 when the animation
  // is not playable.
  int getFrameIndex(double time) const;
  // At least one frame and a frame length above 0.
  bool playable() const { return frames > 0 && frameLength > 0; }

  // The name under meta (empty without one) and the direction (1 without one).
  std::string name() const;
  double direction() const;

  Value data;  // the `animation` record
  Value meta;
  std::array<double, 4> uv{0, 1, 1, 0};
  double frameLength = 0;
  std::array<double, 2> offset{0, 0};
  bool flipOffsetX = false;
  bool extraOffset = false;
  int frames = 0;
  double length = 0;  // frames × frameLength: one run
  // Part name to its frame decks, frame 1 first (entries may be none for frames without image).
  std::map<std::string, std::vector<ImageDeckPtr>> parts;
  std::set<std::string> prepared;

 private:
  struct Range {
    double first = 1, last = 0, increment = 1;
  };
  // The numbered range of `frame_data`, or none when there is no usable range.
  bool readRange(Range& range) const;
  ImageDeckPtr frameDeck(const std::string& texture) const;
  std::string writeFrameNumber(double number, int digits) const;
};

}  // namespace kelmora
