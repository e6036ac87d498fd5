/*
 * Reads animation files and keeps two views of each: a list in reading order and a map by name and
 * direction. load fills both through add, and addParts then walks the list, so entries without a
 * name get their decks too. Both views hold the same objects, so decks prepared through the list
 * also serve animations found by name.
 */
#include "kelmora/render/animation/AnimationService.h"

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/tools/FileHandler.h"

namespace kelmora {

namespace {

LoggerHandle log("kelmora.animation.AnimationService");

// Depth-first, so a nested list's names land where that list stood; values other than tables, text
// and numbers are passed over.
void collectParts(const Value& parts, std::vector<std::string>& out, int depth) {
  if (!parts.isTable()) {
    if (parts.isString() || parts.isNumber()) out.push_back(parts.toString());
    return;
  }
  if (depth > 8) return;  // a table that holds itself
  parts.tablePtr()->forEach([&](const Value&, const Value& v) { collectParts(v, out, depth + 1); });
}

}  // namespace

std::vector<std::string> AnimationService::partNames(const Value& parts) {
  std::vector<std::string> out;
  // A bare name outside a table gives no parts.
  if (parts.isTable()) collectParts(parts, out, 0);
  return out;
}

void AnimationService::load(const std::string& file) {
  if (file.empty() || isLoaded(file)) return;
  Value json = FileHandler::instance().readJsonFile(file);
  if (!json.isTable()) {
    log->error("Couldn't parse json file:", file);
    return;
  }
  // Creates the list even if no entry proves usable, which marks the file as loaded and spares a
  // second read.
  _animationCache[file];
  if (!_namedAnimations.count(file)) _namedAnimations[file] = std::make_shared<NamedAnimations>();
  for (const auto& [key, entry] : json.tablePtr()->entries()) {
    Value animation = entry["animation"];
    if (!animation.isTable()) {
      log->warn("Skipping an entry without animation in", file, key);
      continue;
    }
    Value meta = entry["meta"];
    // A meta that is no table is dropped, so the animation is listed but not filed by name.
    add(file, AnimationData::create(animation, meta.isTable() ? meta : Value()));
  }
}

void AnimationService::add(const std::string& file, const AnimationDataPtr& animationData) {
  if (!animationData) return;
  _animationCache[file].push_back(animationData);
  auto& named = _namedAnimations[file];
  if (!named) named = std::make_shared<NamedAnimations>();
  if (!animationData->meta.isTable()) return;
  (*named)[animationData->name()][animationData->direction()] = animationData;
}

void AnimationService::addParts(const std::string& file, const Value& parts) {
  addParts(file, partNames(parts));
}

void AnimationService::addParts(const std::string& file, const std::vector<std::string>& parts) {
  load(file);
  auto it = _animationCache.find(file);
  // Reached when the file name is empty or the read failed.
  if (it == _animationCache.end()) return;
  for (const auto& animation : it->second) {
    // Repeated calls are cheap, since preparePart returns at once for a built part; animations
    // added later need another call.
    for (const auto& part : parts) animation->preparePart(part);
  }
}

// An add to the same file may reallocate the list, so don't hold iterators across one.
const std::vector<AnimationDataPtr>& AnimationService::getAnimations(const std::string& file) const {
  static const std::vector<AnimationDataPtr> none;
  auto it = _animationCache.find(file);
  return it == _animationCache.end() ? none : it->second;
}

NamedAnimationsPtr AnimationService::getNamedAnimations(const std::string& file) const {
  auto it = _namedAnimations.find(file);
  if (it != _namedAnimations.end() && it->second) return it->second;
  // This empty map is not stored, so its holder won't see animations loaded afterwards.
  return std::make_shared<NamedAnimations>();
}

AnimationDataPtr AnimationService::getAnimation(const std::string& file, const std::string& name,
                                                double direction) const {
  auto it = _namedAnimations.find(file);
  if (it == _namedAnimations.end() || !it->second) return nullptr;
  auto n = it->second->find(name);
  if (n == it->second->end()) return nullptr;
  // Matches the exact direction only; 44.9 does not find 45.
  auto d = n->second.find(direction);
  return d == n->second.end() ? nullptr : d->second;
}

}  // namespace kelmora
