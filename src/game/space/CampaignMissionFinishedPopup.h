#pragma once
// The results window at the end of every space battle: a campaign mission, a PvP attack, and the
// replay of a PvP battle fought against the player. It shows victory or defeat, the player ship's
// health and, for a campaign mission, its stars (with a spark burst on each) and what the win
// paid; for PvP the opponent's level and rank, the viewer's rank and the battle points won or
// lost. From it the player claims the rewards (opening the item crate won first), doubles a
// campaign reward by watching an ad, plays the mission again or returns to the space map.
//
// The campaign controller builds the campaign variant and the PvP controller the other two; a
// replay is told from an attack by the PvP controller's replay data. Closing a campaign result
// fires "closed_campaign_mission_finish_popup" at once and "campaign_finish_popup_finish_fade",
// which the dynamic dialogues read, once the fade back to the space map is over. Hiding the window
// marks it destroyed: sparks still due are skipped and its effects go.
//
// Every delayed step (sparks, the watch-ad button, the ad's answer, the chest's closing) holds the
// window weakly.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/core/config/CampaignLevels.h"
#include "game/ui/Window.h"
#include "game/ui/story/DynamicDialogController.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace kelmora {
class ParticleObject;
namespace spine {
class SpineObject;
}
}  // namespace kelmora

namespace korvane {

class BoneAnchor;
class Popup;

class CampaignMissionFinishedPopup : public kelmora::Object, public Window, public CampaignMissionFinished {
  KEL_CLASS(CampaignMissionFinishedPopup, "korvane.game.campaign.CampaignMissionFinishedPopup", kelmora::Object)
 public:
  struct EVENTS {
    static constexpr const char* ClosedWindow = "closed_campaign_mission_finish_popup";
    static constexpr const char* FinishFade = "campaign_finish_popup_finish_fade";
  };
  static constexpr std::array<const char*, 4> RewardOrder = {"scraps", "credits", "crate_items", "crate_collectible"};
  static constexpr const char* SKELETON = "ui/multiplayer/combat_results.json";
  static constexpr const char* SKELETON_ID = "combat_results";
  static constexpr const char* AD_REGION = "tapjoy_placement";
  static constexpr const char* CLAIM = "claim_click";
  static constexpr const char* RETURN = "return_click";
  static constexpr const char* REPLAY = "replay_click";
  // The opening quest whose first missions a won campaign result hints at ("ftue_mission").
  static constexpr const char* HINT_QUEST = "mission_friends_and_neighbours";
  static constexpr const char* SPARKS = "particles/victory_popup/sparks.pex";
  static constexpr const char* BACKGROUND = "particles/victory_popup/background.pex";
  static constexpr double SKELETON_PRIORITY = 500;
  static constexpr double AD_PRIORITY = 5000;
  static constexpr double SPARK_PRIORITY = 1000000;
  static constexpr double BACKGROUND_PRIORITY = -50000;
  // When each star's burst comes after show.
  static constexpr std::array<double, 3> SPARK_TIMES = {1.5, 2.45, 3.4};
  static constexpr double AD_BUTTON_DELAY = 3;

  // What the window was built with: a campaign mission's reward tiers, or a PvP reward record
  // (the attacker's {scraps}, the defender's record in a replay).
  struct RewardConfig {
    RewardConfig() = default;
    RewardConfig(std::vector<MissionRewardTier> t) : tiers(std::move(t)) {}  // NOLINT: either form reads as one
    RewardConfig(kelmora::Value r) : record(std::move(r)) {}                  // NOLINT
    std::vector<MissionRewardTier> tiers;
    kelmora::Value record;
  };
  // One summed campaign reward kind.
  struct Summed {
    double amount = 0;
    kelmora::Value texture;
  };

  ~CampaignMissionFinishedPopup() override;

  // Keeps the arguments and builds the layout; a won campaign mission also sums its rewards and
  // grants the collectible item won.
  void initialize(bool victory, bool isPVP, int starCount, int prevStars, const RewardConfig& rewardConfig,
                  int chapterID = 0, int missionID = 0);
  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  void hide() override;
  // The open message popup first, then the view.
  bool handleTouch(const kelmora::TouchPtr& touch) override;
  std::optional<bool> isShowing() const override;

  bool isVictory() const override { return _victory; }
  std::pair<int, int> getMissionData() const override { return {_currentChapterID, _currentMissionID}; }
  bool isPvp() const { return _isPVP; }
  bool isReplay() const { return _replay; }
  int getStars() const { return _stars; }
  int getPreviousStars() const { return _prevStars; }
  bool isDestroyed() const { return _destroyed; }

  // --- the buttons, as a tap runs them ---
  void claim();
  void returnToMap();
  void replay();
  // The watch-ad button: marks the rewards doubled and asks for the ad.
  void watchAd();
  // The ad is over: the rewards are doubled and a pending item crate opens once more.
  void onAdWatched();

  // --- what it shows ---
  // The reward kinds summed (campaign victory), their slots and the item crate still to open.
  const std::map<std::string, Summed>& getSummedRewards() const { return _summedRewards; }
  const std::map<std::string, int>& getRewardSlots() const { return _newRewardOrder; }
  int getNumDifferentRewards() const { return _numDifferentRewards; }
  const std::optional<std::string>& getPendingCrate() const { return _crateItem; }
  const std::string& getCollectibleItem() const { return _item; }
  bool isDoubled() const { return _justDoubled; }
  // The text written into a tag, the picture put into a slot, the animation played on a track;
  // empty when none.
  std::string getText(const std::string& tag) const;
  std::string getPicture(const std::string& slot) const;
  std::string getAnimation(int track) const;
  // The spark bursts made so far and whether the background effect exists.
  const std::vector<std::shared_ptr<kelmora::ParticleObject>>& getSparks() const { return _sparkticles; }
  bool hasBackgroundEffect() const { return static_cast<bool>(_background); }
  // The window's panel, whose skeleton carries the buttons' slots.
  const kelmora::nui::PanelPtr& getPanel() const { return _panel; }
  const kelmora::nui::PanelPtr& getAdButton() const { return _adButton; }
  // Whether the first-mission hint loops on its track.
  bool playsMissionHint() const { return getAnimation(4) == "ftue_mission"; }
  const std::shared_ptr<Popup>& getMessagePopup() const { return _currentPopup; }
  std::shared_ptr<kelmora::spine::SpineObject> skeleton() const;

  // The slot of each kind present: its place in RewardOrder, one less when that exceeds the
  // number of kinds, and never more than one past the slot of the kind before it.
  static std::map<std::string, int> rewardSlots(const std::vector<std::string>& kinds, int numberOfKinds);
  // The PvP figures: {victory, replay, opponentName, opponentLevel, opponentRank, ownRank,
  // battlePoints, battlePointsColor, health, scraps, crates}.
  const kelmora::Value& getFigures() const { return _figures; }
  // The battle points change of the viewer: after an attack the attacker's `elo_win` or `elo_lose`,
  // in a replay (the viewer defends) minus the attacker's `elo_lose` or `elo_win`.
  static double battlePoints(bool viewerWon, bool replay, const kelmora::Value& attacker);

 private:
  std::weak_ptr<CampaignMissionFinishedPopup> weakSelf();
  void sumRewards();
  void buildLayout();
  void fillTexts();
  void fillRewards();
  void playAtShow();
  void setText(const std::string& tag, const std::string& text);
  void setPicture(const std::string& slot, const kelmora::Value& texture, double scale = 1);
  void play(const std::string& animation, int track, bool loop);
  void bindButtons();
  void spark(int star);
  void addAdButton();
  void removeAdButton();
  // Opens the pending item crate unless a replay, with the closing action; without one pending the
  // action runs at once. Unless kept, the pending crate is forgotten.
  void openCrate(std::function<void()> closing, bool keep);
  void closeCampaign();
  void closePvp();
  // The campaign's replay attempt: the space food, the ship's health and the payment offers.
  void replayAttempt();
  void restart();
  void openMessage(std::shared_ptr<Popup> popup);
  void pay(const std::string& kind, double amount);
  std::string rewardAmountText(const std::string& kind) const;

  bool _victory = false;
  bool _isPVP = false;
  int _stars = 0;
  RewardConfig _reward;
  int _currentChapterID = 0;
  int _currentMissionID = 0;
  int _prevStars = 0;
  std::vector<std::shared_ptr<kelmora::ParticleObject>> _sparkticles;
  bool _destroyed = false;
  std::map<std::string, Summed> _summedRewards;
  std::map<std::string, int> _newRewardOrder;
  int _numDifferentRewards = 0;
  std::optional<std::string> _crateItem;
  bool _collectibleCrate = false;
  std::string _item;
  bool _justDoubled = false;
  std::shared_ptr<Popup> _currentPopup;

  bool _replay = false;
  bool _shown = false;
  kelmora::Value _figures;
  kelmora::nui::PanelPtr _panel;
  kelmora::nui::PanelPtr _adButton;
  std::shared_ptr<kelmora::ParticleObject> _background;
  std::vector<std::shared_ptr<BoneAnchor>> _anchors;
  std::vector<kelmora::TimerPtr> _timers;
  std::map<std::string, std::string> _texts;
  std::map<std::string, std::string> _pictures;
  std::map<int, std::string> _animations;
};

}  // namespace korvane
