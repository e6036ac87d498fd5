/*
 * Turns one animation record into timing values and per-part lists of frame decks, then answers
 * which deck shows at a given time. initialize has to run first, because it sets the frame count
 * and UV rectangle that preparePart builds from. getFrame finds only what preparePart has already
 * stored.
 */
#include "kelmora/render/animation/AnimationData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kelmora/foundation/localization/TextTemplates.h"
#include "kelmora/foundation/log/Logging.h"

namespace kelmora {

namespace {

LoggerHandle log("kelmora.animation.AnimationData");

// On failure `out` keeps its value, so callers set the default beforehand and may ignore the
// result.
bool readNumber(const Value& v, double& out) {
  if (!v.isNumber() || !std::isfinite(v.asNumber())) return false;
  out = v.asNumber();
  return true;
}

// The substitution record of the texture patterns: one table, refilled for every frame.
Value& patternValues() {
  static Value values;
  if (!values.isTable()) values = Value::table();
  return values;
}

}  // namespace

AnimationDataPtr AnimationData::create(const Value& data, const Value& meta) {
  auto a = std::make_shared<AnimationData>();
  a->initialize(data, meta);
  return a;
}

void AnimationData::initialize(const Value& animation, const Value& metaRecord) {
  data = animation;
  meta = metaRecord;
  Value defaults = data["default"];
  if (defaults.isTable()) {
    readNumber(defaults["length"], frameLength);
    Value u = defaults["uv"];
    // Read into a copy first, so one bad number among the four leaves the default rectangle whole
    // instead of half replaced.
    if (u.isTable()) {
      std::array<double, 4> read{};
      bool ok = true;
      for (int i = 0; i < 4; ++i) ok = ok && readNumber(u[i + 1], read[static_cast<std::size_t>(i)]);
      if (ok) uv = read;
    }
    Value o = defaults["offset"];
    if (o.isTable()) {
      readNumber(o[1], offset[0]);
      readNumber(o[2], offset[1]);
    }
    flipOffsetX = defaults["flipOffsetX"].asBool(false);
    extraOffset = defaults["extraOffset"].asBool(false);
  }
  Range range;
  // A frame_data table wins over a frames list even when its range is refused; the count then
  // stays 0 and the animation is not playable.
  if (data["frame_data"].isTable()) {
    if (readRange(range)) {
      // The 1e-9 absorbs division error: 0 to 0.3 by 0.1 divides to just under 3, which would lose
      // the fourth frame. A range running against its increment, such as 5 to 1 by 1, gives -3 and
      // so no frames.
      double steps = std::floor((range.last - range.first) / range.increment + 1e-9) + 1;
      frames = steps > 0 ? static_cast<int>(steps) : 0;
    }
  } else if (data["frames"].isTable()) {
    frames = static_cast<int>(data["frames"].len());
  }
  length = frames * frameLength;
}

bool AnimationData::readRange(Range& range) const {
  Value fd = data["frame_data"];
  readNumber(fd["first"], range.first);
  bool hasLast = readNumber(fd["last"], range.last);
  readNumber(fd["increment"], range.increment);
  if (!hasLast || range.increment == 0 || !fd["texture"].isString()) {
    log->warn("Frame range without last, texture or a non-zero increment in animation", name());
    return false;
  }
  double steps = std::floor((range.last - range.first) / range.increment + 1e-9) + 1;
  // Compared while still a double, because initialize converts the count to int only after this
  // check has passed.
  if (steps > MAX_FRAMES) {
    log->error("Too many frames in animation", name(), steps);
    return false;
  }
  return true;
}

std::string AnimationData::name() const { return meta["name"].isString() ? meta["name"].asString() : std::string(); }

// Infinite or NaN directions read as 1 too; the service uses the result as a sorted map key, and
// NaN would break that ordering.
double AnimationData::direction() const {
  Value d = toNumber(meta["direction"]);
  return d.isNumber() && std::isfinite(d.asNumber()) ? d.asNumber() : 1;
}

// Pads whole numbers with zeros and never cuts them: with 4 digits, 7 gives "0007" and 12345 stays
// "12345". Fractions go through formatNumber without padding.
std::string AnimationData::writeFrameNumber(double number, int digits) const {
  if (number != std::floor(number) || std::fabs(number) > 1e15) return formatNumber(number);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%0*lld", digits, static_cast<long long>(number));
  return buf;
}

ImageDeckPtr AnimationData::frameDeck(const std::string& texture) const {
  ImageDeckPtr deck = DeckService::instance().deckForImage(texture, false).first;
  // A rectangle starting at 1, 1 counts as mirrored. A rotated deck that is not mirrored keeps the
  // UVs it came with.
  bool mirrored = uv[0] == 1 && uv[1] == 1;
  if (mirrored) deck->flipRectOffsetX = true;
  if (!deck->_rotated) {
    deck->setUVRect(uv[0], uv[1], uv[2], uv[3]);
  } else if (mirrored) {
    // A rotated frame's UV axes are turned with it: mirroring its image swaps the corners.
    deck->setUVRect(uv[2], uv[3], uv[0], uv[1]);
  }
  return deck;
}

void AnimationData::preparePart(const std::string& part) {
  if (prepared.count(part)) return;
  std::vector<ImageDeckPtr> decks;
  decks.reserve(static_cast<std::size_t>(frames));
  Value fd = data["frame_data"];
  Range range;
  if (fd.isTable()) {
    // Testing frames first keeps a range that initialize refused from being logged again for every
    // part.
    if (frames > 0 && readRange(range)) {
      // The upper limit keeps the padded text within writeFrameNumber's 64-character buffer.
      int digits = std::clamp(fd["digits"].asInt(0), 0, 32);
      std::string pattern = fd["texture"].asString();
      Value& values = patternValues();
      for (int k = 0; k < frames; ++k) {
        // Computed from k each time, so rounding does not build up over fractional increments.
        values.set("index", writeFrameNumber(range.first + k * range.increment, digits));
        values.set("part", part);
        decks.push_back(frameDeck(fillTemplate(pattern, values)));
      }
    }
  } else {
    Value list = data["frames"];
    for (int k = 1; k <= frames; ++k) {
      Value texture = list[k]["texture"];
      // The empty entry holds the frame's place, so later frames keep their index and timing.
      decks.push_back(texture.isString() ? frameDeck(texture.asString()) : nullptr);
    }
  }
  parts[part] = std::move(decks);
  prepared.insert(part);
}

int AnimationData::getFrameIndex(double time) const {
  if (!playable() || !std::isfinite(time)) return 1;
  // With 4 frames of 0.1 s, time 0.55 gives 1.5 and so frame 2; time -0.05 gives -0.5, wrapped to
  // 3.5, so frame 4.
  double m = std::fmod(time / frameLength, static_cast<double>(frames));
  if (m < 0) m += frames;
  int index = static_cast<int>(std::floor(m)) + 1;
  // A tiny negative remainder plus frames can round up to frames itself, which would give an index
  // one past the end.
  return std::clamp(index, 1, frames);
}

ImageDeckPtr AnimationData::getFrame(double time, const std::string& part) const {
  auto it = parts.find(part);
  if (it == parts.end() || it->second.empty()) return nullptr;
  auto index = static_cast<std::size_t>(getFrameIndex(time));
  return index <= it->second.size() ? it->second[index - 1] : nullptr;
}

}  // namespace kelmora
