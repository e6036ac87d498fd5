#pragma once
// The kit's view of the rendering services' skeleton objects: built by the prop factory from a
// description's `spine` record (its `runtime` picks the class) and driven through the panel
// kit's skeleton interface. Used when no other skeleton factory was installed.

#include "kelmora/nui/visuals/SkeletonObject.h"
#include "platform/core/Object.h"

namespace kelmora::nui {

// Wraps an object made by PropFactory::skeletonObject; null when the object is none of the known
// skeleton classes.
SkeletonObjectPtr adaptSkeletonObject(const ObjectPtr& object);

// Builds the skeleton of a description through the prop factory and adapts it.
SkeletonObjectPtr makeSkeletonObject(const Value& description);

}  // namespace kelmora::nui
