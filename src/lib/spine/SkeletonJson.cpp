/*
 * Turns a skeleton's JSON text into setup data, and holds two text helpers. The text is decoded to
 * a document cached by file name; the document is then walked in the order bones, slots, skins,
 * animations, since later sections look up names that earlier ones put in place. Problems found on
 * the walk are thrown as ReadFailure from inside nested callbacks and caught in readSkeletonData,
 * which reports the message and returns null. Half-filled data is freed as the exception unwinds.
 */
#include "lib/spine/SkeletonJson.h"

#include <algorithm>
#include <unordered_map>

#include "lib/spine/Animation.h"
#include "platform/core/Json.h"
#include "platform/os/Files.h"

namespace spine {

namespace {

// Thrown inside the reader only; readSkeletonData turns it into its failure result.
struct ReadFailure {
  std::string message;
};

[[noreturn]] void raise(std::string message) { throw ReadFailure{std::move(message)}; }

// Built on first use and shared by all readers, whatever their loader or scale. That works because
// the raw document is kept, before any scaling.
std::unordered_map<std::string, kelmora::Value>& cachedData() {
  static std::unordered_map<std::string, kelmora::Value> documents;
  return documents;
}

double number(const kelmora::Value& map, const char* key, double fallback) { return map[key].asNumber(fallback); }

// Gives nothing for a value of another type as well as for an absent one, so a number given as a
// name counts as missing.
std::optional<std::string> text(const kelmora::Value& map, const char* key) {
  kelmora::Value v = map[key];
  if (v.isString()) return v.asString();
  return std::nullopt;
}

// The entries of a JSON array in order, holes skipped.
template <typename F>
void eachItem(const kelmora::Value& list, F&& f) {
  kelmora::Table* t = list.tablePtr();
  // Without a table there is nothing to visit, so an absent section is passed over rather than
  // failing the read.
  if (!t) return;
  for (const auto& v : t->arrayPart()) {
    if (!v.isNil()) f(v);
  }
}

// The entries of a JSON object in document order.
template <typename F>
void eachEntry(const kelmora::Value& map, F&& f) {
  kelmora::Table* t = map.tablePtr();
  if (!t) return;
  for (const auto& [k, v] : t->entries()) f(k.toString(), v);
}

// Called after setKeyframe for the same k. A text other than "stepped", or a list that does not
// start with four numbers, leaves the keyframe's curve untouched. The list is indexed from 1.
void readCurve(CurveTimeline& tl, int k, const kelmora::Value& frame) {
  kelmora::Value curve = frame["curve"];
  if (curve.isString() && curve.asString() == "stepped") {
    tl.setStepped(k);
  } else if (curve.isTable() && curve.len() >= 4 && curve[1].isNumber() && curve[2].isNumber() &&
             curve[3].isNumber() && curve[4].isNumber()) {
    tl.setCurve(k, curve[1].asNumber(), curve[2].asNumber(), curve[3].asNumber(), curve[4].asNumber());
  }
}

// Builds the timelines of one animation and appends it to data. The duration is the largest
// getDuration() among them, so timelines of 0.5 and 1.2 give 1.2. The bones must already be in
// data, as their names are turned into indices here.
void readAnimation(SkeletonData& data, const std::string& name, const kelmora::Value& map, double scale) {
  std::vector<TimelinePtr> timelines;
  double duration = 0;

  eachEntry(map["bones"], [&](const std::string& boneName, const kelmora::Value& timelineMap) {
    int boneIndex = data.findBoneIndex(boneName);
    if (boneIndex < 0) raise("Bone not found: " + boneName);
    eachEntry(timelineMap, [&](const std::string& type, const kelmora::Value& values) {
      if (type == "rotate") {
        auto tl = std::make_shared<RotateTimeline>();
        tl->boneIndex = boneIndex;
        // Counts the frames visited, not their places in the array, so a skipped hole leaves no
        // gap in the keyframe numbers.
        int k = 0;
        eachItem(values, [&](const kelmora::Value& f) {
          tl->setKeyframe(k, number(f, "time", 0), number(f, "angle", 0));
          readCurve(*tl, k, f);
          ++k;
        });
        duration = std::max(duration, tl->getDuration());
        timelines.push_back(tl);
      } else if (type == "translate" || type == "scale") {
        bool isScale = type == "scale";
        std::shared_ptr<TranslateTimeline> tl =
            isScale ? std::make_shared<ScaleTimeline>() : std::make_shared<TranslateTimeline>();
        // Translations are lengths and take the reader's scale; scale keyframes are plain factors.
        // With a scale of 0.5, an x of 20 becomes 10 in a translate timeline and stays 20 in a
        // scale one.
        double s = isScale ? 1 : scale;
        tl->boneIndex = boneIndex;
        int k = 0;
        eachItem(values, [&](const kelmora::Value& f) {
          tl->setKeyframe(k, number(f, "time", 0), number(f, "x", 0) * s, number(f, "y", 0) * s);
          readCurve(*tl, k, f);
          ++k;
        });
        duration = std::max(duration, tl->getDuration());
        timelines.push_back(tl);
      } else {
        raise("Invalid timeline type for a bone: " + type + " (" + boneName + ")");
      }
    });
  });

  eachEntry(map["slots"], [&](const std::string& slotName, const kelmora::Value& timelineMap) {
    int slotIndex = data.findSlotIndex(slotName);
    eachEntry(timelineMap, [&](const std::string& type, const kelmora::Value& values) {
      if (type == "color") {
        auto tl = std::make_shared<ColorTimeline>();
        tl->slotIndex = slotIndex;
        int k = 0;
        eachItem(values, [&](const kelmora::Value& f) {
          Rgba c = parseColor(f["color"].asString());
          tl->setKeyframe(k, number(f, "time", 0), c.r, c.g, c.b, c.a);
          readCurve(*tl, k, f);
          ++k;
        });
        duration = std::max(duration, tl->getDuration());
        timelines.push_back(tl);
      } else if (type == "attachment") {
        auto tl = std::make_shared<AttachmentTimeline>();
        tl->slotName = slotName;
        int k = 0;
        // A frame whose name is absent or null still makes a keyframe, with an empty optional as
        // its name.
        eachItem(values, [&](const kelmora::Value& f) { tl->setKeyframe(k++, number(f, "time", 0), text(f, "name")); });
        duration = std::max(duration, tl->getDuration());
        timelines.push_back(tl);
      } else {
        raise("Invalid frame type for a slot: " + type + " (" + slotName + ")");
      }
    });
  });

  // Comes last, so an animation that raised on the way is not added.
  data.animations.push_back(std::make_shared<Animation>(name, std::move(timelines), duration));
}

}  // namespace

namespace utils {

std::vector<std::string> split(std::string_view text, std::string_view separator) {
  std::vector<std::string> out;
  // An empty separator would be found again and again without moving start on, and the loop below
  // would not end.
  if (separator.empty()) {
    if (!text.empty()) out.emplace_back(text);
    return out;
  }
  std::size_t start = 0;
  bool first = true;
  while (true) {
    std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      if (start < text.size()) out.emplace_back(text.substr(start));
      break;
    }
    std::string_view piece = text.substr(start, at - start);
    // Only a leading empty piece is dropped: ",a,,b," gives "a", "" and "b". The last comma adds
    // nothing, since start then equals the text's size.
    if (!(first && piece.empty())) out.emplace_back(piece);
    first = false;
    start = at + separator.size();
  }
  return out;
}

std::string trim(std::string_view text) {
  const char* blanks = " \t\r\n\f\v";
  std::size_t a = text.find_first_not_of(blanks);
  if (a == std::string_view::npos) return {};
  std::size_t b = text.find_last_not_of(blanks);
  return std::string(text.substr(a, b - a + 1));
}

}  // namespace utils

SkeletonJson::SkeletonJson(AttachmentLoaderPtr loader)
    : attachmentLoader(loader ? std::move(loader) : std::make_shared<AttachmentLoader>()) {}

bool SkeletonJson::isCached(const std::string& fileName) { return cachedData().count(fileName) > 0; }

SkeletonDataPtr SkeletonJson::readSkeletonDataFile(const std::string& fileName, const std::string& base, Error* err) {
  std::string path = base + fileName;
  auto contents = kelmora::platform::files::readText(path);
  if (!contents) {
    fail(err, "Skeleton file not readable: " + path);
    return nullptr;
  }
  return readSkeletonData(fileName, *contents, err);
}

SkeletonDataPtr SkeletonJson::readSkeletonData(const std::string& fileName, std::string_view jsonText, Error* err) {
  auto& cache = cachedData();
  auto it = cache.find(fileName);
  kelmora::Value root;
  // A known name wins over the text passed in: jsonText is not looked at, and new setup data is
  // built from the earlier document.
  if (it != cache.end()) {
    root = it->second;
  } else {
    root = kelmora::json::decode(jsonText);
    // Text that fails here is not cached, so the next call under this name decodes the text it is
    // given.
    if (!root.isTable()) {
      fail(err, "Invalid JSON: " + std::string(jsonText));
      return nullptr;
    }
    // Cached before the setup data is built, so a document that raises below stays cached and
    // later calls start from it again.
    cache.emplace(fileName, root);
  }
  try {
    return read(root);
  } catch (const ReadFailure& f) {
    fail(err, f.message);
    return nullptr;
  }
}

SkeletonDataPtr SkeletonJson::read(const kelmora::Value& root) {
  auto data = std::make_shared<SkeletonData>(attachmentLoader);

  eachItem(root["bones"], [&](const kelmora::Value& map) {
    auto name = text(map, "name");
    if (!name) raise("name cannot be nil");
    const BoneData* parent = nullptr;
    if (auto parentName = text(map, "parent")) {
      // Only bones already read can be found, so a parent must stand before its children in the
      // file, which also rules out cycles. The pointer stays good while data->bones grows, because
      // each BoneData is its own heap object.
      parent = data->findBone(*parentName);
      if (!parent) raise("Parent bone not found: " + *parentName);
    }
    auto bone = std::make_unique<BoneData>(*name, parent);
    bone->length = number(map, "length", 0) * scale;
    bone->x = number(map, "x", 0) * scale;
    bone->y = number(map, "y", 0) * scale;
    bone->rotation = number(map, "rotation", 0);
    bone->scaleX = number(map, "scaleX", 1);
    bone->scaleY = number(map, "scaleY", 1);
    // Only an explicit false turns inheritance off.
    bone->inheritScale = !(map["inheritScale"].isBool() && !map["inheritScale"].asBool());
    bone->inheritRotation = !(map["inheritRotation"].isBool() && !map["inheritRotation"].asBool());
    data->bones.push_back(std::move(bone));
  });

  eachItem(root["slots"], [&](const kelmora::Value& map) {
    auto name = text(map, "name");
    if (!name) raise("name cannot be nil");
    auto boneName = text(map, "bone");
    if (!boneName) raise("boneName cannot be nil.");
    const BoneData* bone = data->findBone(*boneName);
    if (!bone) raise("Slot bone not found: " + *boneName);
    auto slot = std::make_unique<SlotData>(*name, bone);
    if (auto color = text(map, "color")) {
      Rgba c = parseColor(*color);
      slot->setColor(c.r, c.g, c.b, c.a);
    }
    slot->attachmentName = text(map, "attachment");
    kelmora::Value additive = map["additive"];
    kelmora::Value blend = map["blend"];
    // Either key turns additive drawing on, and neither can turn off what the other sets.
    slot->additive = (additive.isBool() && additive.asBool()) || (blend.isString() && blend.asString() == "additive");
    data->slots.push_back(std::move(slot));
  });

  eachEntry(root["skins"], [&](const std::string& skinName, const kelmora::Value& slotMap) {
    auto skin = std::make_shared<Skin>(skinName);
    eachEntry(slotMap, [&](const std::string& slotName, const kelmora::Value& attachments) {
      int slotIndex = data->findSlotIndex(slotName);
      eachEntry(attachments, [&](const std::string& key, const kelmora::Value& map) {
        // The key is what the skin lists the attachment under, while this name goes to the loader.
        // An entry "head" without a name uses "head" for both.
        std::string name = text(map, "name").value_or(key);
        std::string type = text(map, "type").value_or(std::string(AttachmentLoader::ATTACHMENT_REGION));
        Error err;
        AttachmentPtr attachment = attachmentLoader->newAttachment(type, name, &err);
        if (err.failed()) raise(err.message);
        // A loader may give nothing without reporting an error; that attachment is left out and
        // the rest of the skin is still read.
        if (!attachment) return;
        // Positions and sizes are multiplied by the reader's scale, but rotation, scaleX and
        // scaleY are not: at 0.5 a width of 64 becomes 32, while a scaleX of 2 stays 2.
        attachment->x = number(map, "x", 0) * scale;
        attachment->y = number(map, "y", 0) * scale;
        attachment->scaleX = number(map, "scaleX", 1);
        attachment->scaleY = number(map, "scaleY", 1);
        attachment->rotation = number(map, "rotation", 0);
        attachment->width = number(map, "width", 0) * scale;
        attachment->height = number(map, "height", 0) * scale;
        attachment->color = text(map, "color");
        skin->addAttachment(slotIndex, key, std::move(attachment));
      });
    });
    // The first skin stands in until one named "default" turns up, wherever that is in the
    // document. This must come before the move below, which empties skin.
    if (skinName == "default" || !data->defaultSkin) data->defaultSkin = skin;
    data->skins.push_back(std::move(skin));
  });

  eachEntry(root["animations"], [&](const std::string& name, const kelmora::Value& map) {
    readAnimation(*data, name, map, scale);
  });

  return data;
}

}  // namespace spine
