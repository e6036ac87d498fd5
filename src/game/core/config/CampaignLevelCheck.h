#pragma once
// The data check of the campaign content: everything that decoding leaves out, and every rule the
// readers rely on and every pattern the content keeps, each as a finding that names its chapter,
// mission and the path inside it. It changes nothing; the bundle check fails on any finding.
//
// Rules:
// - one chapter of 50 missions, each `level` its position, three tiers each;
// - every `shipId` a key of the ship catalogue and every part id one of the part catalogue; a
//   part's slot exists on its ship type; part levels 1 to 50, qualities "common", "rare", "epic",
//   "elite"; `max_health` 150 to 90000;
// - every `destroy_ships` id, and every id a trigger watches, the `id` of an entry of the same
//   mission (at the start or spawned);
// - `space_station_damage_taken` and `space_station_not_destroyed` only with
//   `player_space_station`; a `time_limit` goal only with `time`;
// - triggers of type "ship_health" or "ships_destroyed" whose consequences hold `spawn_enemies`;
// - one currency per tier (`material`, `credits`, `scraps`), one id in a `crates` list, a known
//   crate id, and `first_play` only with `consecutive_plays`;
// - every `actor` a speaker of the dialogue box, every `spine` "left" or "right";
// - title keys "MISSION_" + level + "_TITLE", line keys "MISSION_" + level + "_DIALOG" + k with k
//   counting the lines before the battle first.
// Patterns: a mission has an enemy station exactly when star 1 is `space_station_destroyed`; a
// start entry has `warp_in` exactly when its mission has `player_no_anim`; `lose_state` only with
// `player_space_station`; 1 to 5 enemies at the start; 1 to 9 lines of battle dialogue.

#include <string>
#include <vector>

#include "game/core/config/CampaignLevels.h"
#include "platform/core/Value.h"

namespace korvane::campaignlevels {

// `levels` is the campaign record, `ships` the ship catalogue (`config.ships`), `parts` the part
// catalogue (`config.space_items`), `actors` the speakers' keys.
Findings check(const kelmora::Value& levels, const kelmora::Value& ships, const kelmora::Value& parts,
               const std::vector<std::string>& actors);

}  // namespace korvane::campaignlevels
