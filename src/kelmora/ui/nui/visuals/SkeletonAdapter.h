#pragma once
// The kit's view of the rendering services' skeleton objects: built by the prop factory from a
// description's `spine` record (its `runtime` picks the class) and driven through the panel
// kit's skeleton interface. Used when no other skeleton factory was installed.

#include "kelmora/ui/nui/visuals/SkeletonObject.h"
#include "platform/core/Object.h"

namespace kelmora::spine {
class SpineObject;
}

namespace kelmora::nui {

// Wraps an object made by PropFactory::skeletonObject; null when the object is none of the known
// skeleton classes.
SkeletonObjectPtr adaptSkeletonObject(const ObjectPtr& object);

// Builds the skeleton of a description through the prop factory and adapts it.
SkeletonObjectPtr makeSkeletonObject(const Value& description);

// The extended skeleton behind an adapted object (for the native runtime, the skeleton it draws),
// for code that needs more than the kit's interface (texts, skins, mixes, queries); null for any
// other object.
std::shared_ptr<spine::SpineObject> extendedSkeleton(const SkeletonObjectPtr& object);

}  // namespace kelmora::nui
