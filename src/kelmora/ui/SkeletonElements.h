#pragma once
// Lets skeleton attachment overrides name elements of this kit: the skeleton builder then shows
// the element's prop in the slot. The render services know nothing of the kit, so the kit hooks
// itself in; the framework loader installs it, and so does the first element factory made.
//
// An override that is an element gives, for a skeleton element, its skeleton object's main prop
// (the element is shown first while it has no skeleton), else the element's transformation prop
// (shown first while it is not showing). An override record with a `typeId` naming an element
// class is an element description: the element is built once through UIFactory and kept in the
// record under "_element".

#include "platform/core/Value.h"
#include "platform/gfx/Prop.h"

namespace kelmora::ui {

void installSkeletonElements();
// The prop an attachment override shows when it is (or describes) an element; null otherwise.
platform::gfx::PropPtr skeletonElementProp(const Value& override);

}  // namespace kelmora::ui
