#pragma once
// Builds a drawn object's props from a shared catalogue record at an overall scale: the scale of
// each skeleton and particle layer is multiplied for the build and given back after it, so the
// record is left as it was found, without copying it. One shared scratch list holds the previous
// scales.

#include "kelmora/map/GameObject.h"
#include "platform/core/Value.h"

namespace korvane {

// Without a scale, the plain build.
void loadScaledConfig(kelmora::GameObject& object, const kelmora::Value& id, const kelmora::Value& record,
                      std::optional<double> overallScale);

}  // namespace korvane
