/*
 * Gives a ship the behaviour of a station where the two differ: the turn rates set at build, the
 * tinted slots and the death sequence. Death is spread over time by delayed calls, first a ring of
 * explosions and then the ship's own effects, so the later steps must cope with a station that is
 * already gone.
 */
#include "game/space/Station.h"

#include <cmath>
#include <string>

#include "game/space/BattleEffects.h"
#include "kelmora/foundation/tools/ToolHelpers.h"
#include "platform/core/Random.h"

namespace korvane {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

std::shared_ptr<Station> Station::create(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& record, int team,
                                         bool noAppear) {
  auto station = std::make_shared<Station>(layer, record);
  station->build(team, noAppear);
  return station;
}

void Station::build(int team, bool noAppear) {
  Ship::build(team, noAppear);
  // The bare hull's turn rate: the parts are mounted later and only cap it.
  _targetTurnRate = _turnRate;
  _currentTurnRate = _turnRate;
}

void Station::setColor(const kelmora::platform::gfx::Color& color) {
  // A station without a skeleton has nothing to tint, and a slot the skeleton lacks is skipped, so
  // looks with fewer modules work.
  if (!_spine) return;
  auto tint = [&](const std::string& slot) {
    if (auto action = _spine->getSlotAction(slot)) action->setColor(color.r, color.g, color.b, color.a);
  };
  for (int i = 1; i <= STATION_COLOUR_SLOTS; ++i) tint("station_colour_" + std::to_string(i));
  for (int i = 1; i <= MODULE_COLOUR_SLOTS; ++i) tint("module_" + std::to_string(i) + "_colour");
}

void Station::_playDeathEffects() {
  // Without a prop there is no place to centre the ring on, so the ship's effects run at once.
  if (!prop) {
    Ship::_playDeathEffects();
    return;
  }
  const auto at = prop->getLoc();
  const double x = at.x, y = at.y, p = getPriority();
  const double theta = static_cast<double>(kelmora::Random::nextInt(1, 360));
  const auto layer = _layer;
  for (int i = 0; i < RING_EXPLOSIONS; ++i) {
    // Drawn now, in order, so the ring does not depend on what else draws meanwhile.
    const double scale = 1 + kelmora::Random::next() / 2;
    const double dx = static_cast<double>(kelmora::Random::nextInt(-30, 30));
    const double dy = static_cast<double>(kelmora::Random::nextInt(-30, 30));
    // The step of 72 degrees is a full circle divided by five and must change together with
    // RING_EXPLOSIONS. From theta 90 the blasts sit at 90, 18, -54, -126 and -198 degrees, before
    // dx and dy shift them.
    const double a = (theta - 72.0 * i) * kPi / 180;
    const double ex = x + RING_RADIUS * std::cos(a) + dx, ey = y + RING_RADIUS * std::sin(a) + dy;
    auto blast = [layer, scale, ex, ey, p] {
      battlefx::spawn(layer, "ship_explosion", battlefx::gfx("ship_explosion"), scale, ex, ey, p + 100);
      battlefx::playAt(kelmora::Value("station_mini_explosion"), ex, ey);
    };
    // The first blast is immediate and the others follow at 0.2, 0.4, 0.6 and 0.8 s, which leaves
    // one more interval before the final step.
    if (i == 0) blast();
    else kelmora::_::performAfterDelay(RING_INTERVAL * i, blast);
  }
  std::weak_ptr<Station> weak = std::static_pointer_cast<Station>(shared_from_this());
  kelmora::_::performAfterDelay(RING_INTERVAL * RING_EXPLOSIONS, [weak] {
    auto station = weak.lock();
    if (!station || !station->isLoaded()) return;
    // The qualified name bypasses virtual dispatch; a plain call would land in this override again
    // and start another ring.
    station->Ship::_playDeathEffects();
  });
}

}  // namespace korvane
