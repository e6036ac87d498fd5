#pragma once
// Frame-animation files, each read once per run and kept for the rest of it.
//
// A file (a bundle JSON file) is an object or an array of entries {animation, meta}; every entry
// becomes an AnimationData in the file's list, and the entries with a `meta` are also filed by
// `meta.name` and `meta.direction` (1 when absent; a later entry with the same name and direction
// replaces the earlier one). Directions of a name are kept in ascending order, which is the order
// in which the controller compares them when it picks the closest one.
//
// A file that cannot be read or parsed logs "Couldn't parse json file:" and is not cached, so a
// later load tries again; entries without an `animation` record are skipped with a warning.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kelmora/render/animation/AnimationData.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Value.h"

namespace kelmora {

// Name to direction (degrees) to animation.
using DirectionMap = std::map<double, AnimationDataPtr>;
using NamedAnimations = std::map<std::string, DirectionMap>;
using NamedAnimationsPtr = std::shared_ptr<NamedAnimations>;

class AnimationService : public Object, public Singleton<AnimationService> {
  KEL_CLASS(AnimationService, "kelmora.animation.AnimationService", Object)
 public:
  AnimationService() = default;

  // Reads the file unless it is empty or already loaded.
  void load(const std::string& file);
  bool isLoaded(const std::string& file) const { return _animationCache.count(file) > 0; }
  // Appends to the file's list and files it by name and direction when it has a `meta`.
  void add(const std::string& file, const AnimationDataPtr& animationData);
  // Loads the file, then prepares every listed part on every animation of it. `parts` is a list
  // (or record) of part names, where an element that is itself a list stands for its members;
  // numbers name parts by their text form. Nil prepares nothing.
  void addParts(const std::string& file, const Value& parts);
  void addParts(const std::string& file, const std::vector<std::string>& parts);

  // The file's list in reading order (empty when not loaded).
  const std::vector<AnimationDataPtr>& getAnimations(const std::string& file) const;
  // The file's name to direction to animation map (empty when not loaded or without names).
  // The map is shared: controllers hold it, and later adds to the file show in it.
  NamedAnimationsPtr getNamedAnimations(const std::string& file) const;
  AnimationDataPtr getAnimation(const std::string& file, const std::string& name, double direction = 1) const;

  // Part names of a `parts` value, nested lists flattened, in order.
  static std::vector<std::string> partNames(const Value& parts);

 private:
  std::map<std::string, std::vector<AnimationDataPtr>> _animationCache;
  std::map<std::string, NamedAnimationsPtr> _namedAnimations;
};

}  // namespace kelmora
