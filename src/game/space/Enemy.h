#pragma once
// One opponent marker on the space map: the opponent's own ship with a label of name, rank and
// level, from the marker look `config.space_map.spines.enemy` (a skeleton "spine" with the text
// slots ENEMY_NAME, LEADERBOARD_RANKING and LEVEL). It comes up in three steps: built with its
// label and ship hidden; after a random wait of up to SHOW_DELAY_MAX the ship shows in one of the
// map's ship colours; APPEAR_DELAY later the label plays "appear", at whose end the marker is
// ready. Only a ready marker can be selected or attacked. The delayed steps hold the marker
// weakly and do nothing once the space map is closed or the marker is gone.
//
// The opponent record comes from another player's device: its texts are shown as plain text.

#include <functional>
#include <memory>
#include <string>

#include "kelmora/map/GameObject.h"
#include "platform/core/Engine.h"
#include "platform/core/Value.h"
#include "platform/gfx/Layer.h"

namespace korvane {

class Ship;

class Enemy : public kelmora::GameObject {
  KEL_CLASS(Enemy, "korvane.game.spacemap.Enemy", kelmora::GameObject)
 public:
  // The object id by which the space map's tap picking finds markers.
  static constexpr const char* ID = "enemy";
  static constexpr double SHOW_DELAY_MAX = 1;
  static constexpr double APPEAR_DELAY = 3.5;
  static constexpr int THRUSTER_SPEED = 50;
  // Lifts a selected marker above the others.
  static constexpr double SELECTED_PRIORITY = 10000;
  // The ship is drawn this far below its label.
  static constexpr double SHIP_PRIORITY_OFFSET = 20;
  // Whether the space map is still open; asked by the delayed steps.
  using MapOpen = std::function<bool()>;

  // Builds the marker on the layer and starts its appearance.
  static std::shared_ptr<Enemy> create(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& record,
                                       MapOpen mapOpen);
  explicit Enemy(kelmora::platform::gfx::LayerPtr layer);
  ~Enemy() override;

  bool isReady() const { return _ready; }
  const kelmora::Value& getCfg() const { return _cfg; }
  const std::shared_ptr<Ship>& getShip() const { return _ship; }
  bool isSelected() const { return _selected; }
  // Only for a ready marker; selecting twice changes nothing more.
  void select(bool show);
  void setVisible(bool visible) override;
  void setPos(double x, double y);
  // The marker at the priority, its ship SHIP_PRIORITY_OFFSET below.
  void setPriority(double priority, bool force = false) override;
  // The ship warps out; the marker destroys itself at the end of it.
  void flyOut();
  bool isFlyingOut() const { return _flyingOut; }
  bool isDestroyed() const { return _destroyed; }
  void destroy() override;

  // The label's rank: "Unranked" for 0, the rank for another number, "" without one.
  static kelmora::Value rankText(const kelmora::Value& rank);

 private:
  void build(const kelmora::Value& record);
  void makeNotReady();
  void setLabels();
  void showShip();
  void appear();
  std::shared_ptr<kelmora::spine::SpineObject> labelSkeleton() const;

  kelmora::Value _cfg;
  bool _ready = false;
  bool _selected = false;
  bool _flyingOut = false;
  bool _destroyed = false;
  std::shared_ptr<Ship> _ship;
  MapOpen _mapOpen;
  kelmora::TimerPtr _showTimer;
  kelmora::TimerPtr _appearTimer;
};

}  // namespace korvane
