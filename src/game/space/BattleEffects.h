#pragma once
// The battle's one-off looks and sounds: particle effects of the effect table (`config.gfx`),
// each kept until its lifetime ends and then removed, and positional sounds of the sound table.
// An effect's root prop carries its id in the field "effect", so what the battle has shown can be
// found in its layer.

#include <memory>
#include <string>

#include "kelmora/map/MapObject.h"
#include "platform/audio/Audio.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"

namespace korvane::battlefx {

// Seconds an effect stays before it is removed; its emitters end well before.
constexpr double LIFETIME = 4;

// The entry of the effect table; nil (logged once per key) when the table lacks it.
kelmora::Value gfx(const std::string& key);

// A particle effect of the description at (x, y) on the layer, kept for LIFETIME seconds. Null
// without a layer or for a description that is no table.
std::shared_ptr<kelmora::ParticleObject> spawn(const kelmora::platform::gfx::LayerPtr& layer, const char* id,
                                               const kelmora::Value& description, double particleScale, double x,
                                               double y, double priority);

// Keeps a look of the battle's (a shield flash) to be removed with the others by clear().
void track(const std::shared_ptr<kelmora::GameObject>& look);
// Removes every effect and tracked look still shown: the battle's close, so none is left on the
// map it was drawn on.
void clear();

// The named sound at (x, y); a key that is no text plays nothing.
kelmora::platform::SoundPtr playAt(const kelmora::Value& key, double x, double y);

}  // namespace korvane::battlefx
