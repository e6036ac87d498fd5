#pragma once
// The player's progress through the campaign (the open missions, the best stars of each mission
// won) and the one campaign mission under way: its launch from the briefing, the warp-out, the
// battle, the judgement of victory and stars, the rewards paid into the temporary inventory, the
// unlocking of the next mission and the results window. Owned by the game root, which saves its
// record inside its own ("gameController"."campaign") and cleans it when the space map closes.
//
// From the battle's start to its end it hears every event of the bus, to end the battle as soon
// as it is decided. The steps of a launch wait on delays and fades that hold it weakly.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/core/config/CampaignLevels.h"
#include "game/space/CampaignMission.h"
#include "kelmora/foundation/events/Events.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class CampaignMissionConfirmationWindow;
class CampaignMissionFinishedPopup;
class CombatController;

class CampaignMissionController : public kelmora::Object, public kelmora::EventHandler {
  KEL_CLASS(CampaignMissionController, "korvane.game.campaign.CampaignMissionController", kelmora::Object)
 public:
  static constexpr double WARP_IN_TIME = 1.3;
  struct EVENTS {
    static constexpr const char* StartedMission = "started_mission";
    static constexpr const char* FinishedMission = "finished_mission";
    static constexpr const char* FailedMission = "failed_mission";
    static constexpr const char* MissionOver = "mission_over";
  };

  CampaignMissionController();
  ~CampaignMissionController() override;

  // --- progress ---
  // 10 x (unlocked chapters - 1) + the highest unlocked mission of the last unlocked chapter.
  int getCurrentLevel() const;
  static int getMissionLevel(int chapter, int mission) { return (chapter - 1) * 10 + mission; }
  // The `level` of the mission's record; 0 when there is none.
  int getLevelFromIDs(int chapter, int mission) const;
  // Best stars, 0 when never won.
  int getMissionResult(int chapter, int mission) const;
  // The live map chapter -> mission -> best stars.
  const kelmora::Value& getMissionResults() const { return _missionResults; }
  bool hasBegunChapter(int chapter) const;
  bool hasFinishedChapter(int chapter) const;
  bool hasFinishedMission(int chapter, int mission) const { return getMissionResult(chapter, mission) > 0; }
  bool canStartMission(int chapter, int mission) const;
  // The crew of the player ship's hull type.
  double getRequiredSpaceFood() const;
  bool hasEnoughSpaceFood() const;

  // --- the running mission ---
  bool isDoingMission() const { return _currentMissionConfig.has_value(); }
  const std::optional<CampaignMissionRecord>& getCurrentMissionConfig() const { return _currentMissionConfig; }
  const std::shared_ptr<CampaignMission>& getMissionObject() const { return _missionObject; }
  int getCurrentChapterID() const { return _currentChapterID; }
  int getCurrentMissionID() const { return _currentMissionID; }
  // Stars of the running battle: the tiers passing from tier 1 up to the first that fails.
  int getMissionRating() const;
  // Whether a goal record holds in the running battle; an absent record holds.
  static bool requirementsPass(const MissionRequirements& requirements, const CombatController& combat);
  // What one star pays: nothing without a tier there; the first-play reward of a star not earned
  // before; else the tier's repeat reward, or `level` scrap when it has no first-play record.
  static std::optional<MissionReward> getRewardType(const std::vector<MissionRewardTier>& tiers, int star,
                                                    int previousScore, int level);
  // The goal text of a goal record: the text of its first key (in a fixed order); empty for none.
  static std::string getRewardGoalText(const std::optional<MissionRequirements>& requirements,
                                       const CampaignMissionRecord& mission);

  // --- windows ---
  const std::shared_ptr<CampaignMissionConfirmationWindow>& getConfirmationWindow() const { return _missionConfirmation; }
  const std::shared_ptr<CampaignMissionFinishedPopup>& getResultsWindow() const { return _missionResultsWindow; }
  // Opens the briefing of the mission, or retargets the open one.
  void createConfirmationWindow(int chapter, int mission);
  void closeConfirmationWindow();
  void closeResultsWindow();
  // The space map closes: no window of the campaign stays.
  void clean();

  // --- the mission's flow ---
  // 0 for a chapter or mission: the last unlocked one.
  void startMission(int chapter, int mission, bool skipFoodUsage = false);
  void restartCurrentMission(bool skipFoodUsage = false);
  void useUpSpaceFood();
  // The battle's hand-over, 2 s after it ended.
  void onCombatFinished(bool forceVictory = false);
  void finishMission();
  void failMission();
  void giveReward();
  void resetMissionData();
  // Fades to black, closes the battle, shows the space map and fades in; then fires the event
  // (when one is given) with the object.
  void fadeOutToSpaceMap(const std::string& finishFadeEvent = {}, const kelmora::Value& object = {});

  // --- the record ---
  kelmora::Value serialize() const;
  void deserialize(const kelmora::Value& data);

  void handleEvent(const std::string& event, const kelmora::Args& args) override;

  // Whether the last battle ended by a forced victory.
  bool isForcedVictory() const { return _forceVictory; }
  // Test pose of a battle under way for the mission record (none: no mission), without its
  // launch; the combat's tests judge and rate through it.
  void poseMissionForTest(std::optional<CampaignMissionRecord> record, int chapter = 1, int mission = 1) {
    _currentMissionConfig = std::move(record);
    _currentChapterID = _currentMissionConfig ? chapter : 0;
    _currentMissionID = _currentMissionConfig ? mission : 0;
    _missionObject = _currentMissionConfig ? std::make_shared<CampaignMission>(*_currentMissionConfig, chapter, mission) : nullptr;
  }

 private:
  std::weak_ptr<CampaignMissionController> weakSelf();
  void battleSequence(int chapter, int mission, bool skipFoodUsage);
  void loadBattle(bool skipFoodUsage, bool restart);
  void afterLoad(bool allowDialog);
  void showDialog(const std::vector<CampaignDialogLine>& lines, std::function<void()> done);
  void listen(bool on);
  // Asks the space map's fade each frame until it takes it; at once without a map.
  void fadeThen(double alpha, std::function<void()> then);
  void cancelPendingFade();
  bool isMissionOver() const;
  void pay(const MissionReward& reward);
  void showResults(bool victory, int stars, int previousStars);

  kelmora::Value _unlockedMissionIDs;
  kelmora::Value _missionResults;
  std::shared_ptr<CampaignMissionFinishedPopup> _missionResultsWindow;
  int _currentChapterID = 0;
  int _currentMissionID = 0;
  std::optional<CampaignMissionRecord> _currentMissionConfig;
  std::shared_ptr<CampaignMission> _missionObject;
  bool _forceVictory = false;
  std::shared_ptr<CampaignMissionConfirmationWindow> _missionConfirmation;
  bool _listening = false;
  kelmora::TimerPtr _timer;
  int _fadeRetry = 0;
  int _judgeAgain = 0;
};

}  // namespace korvane
