/*
 * Shapes the view side of a popup bound to one building. The three protected overrides plug into
 * InfoPopup, and the underscored methods are separate steps that touch handlers and those hooks
 * can share. The current state, the difficulty, the lists and the button are cached in private
 * members, and the inline getters read that cache, not the panels. Code that changes a panel
 * therefore has to keep the matching member in step.
 */
#pragma once
// The information popup of the expedition centre: where the player chooses a difficulty and
// launches an expedition, follows its supplies, its expeditioners and its progress, cancels it,
// and welcomes it back. The view follows the centre's state.

#include <optional>
#include <string>
#include <vector>

#include "game/colony/buildings/ExpeditionCenter.h"
#include "game/ui/hud/buildings/InfoPopup.h"

namespace korvane {

class PopupExpedition : public InfoPopup {
  KEL_CLASS(PopupExpedition, "korvane.ui.hud.buildings.PopupExpedition", InfoPopup)
 public:
  using STATES = colony::ExpeditionCenter::STATES;
  static constexpr const char* SKELETON = "ui/popups/popup_expedition.json";
  static constexpr const char* BUTTON_ACTIVE = "ui/popups/popup_expedition_button_active.json";
  static constexpr const char* BUTTON_INACTIVE = "ui/popups/popup_expedition_button_inactive.json";
  static constexpr int PROGRESS_TRACK = 2;
  static constexpr double ICON_DEPTH = 2500;
  // The texts beside the required staff icons, in order of appearance.
  static constexpr std::array<const char*, 3> STAFF_COUNT_TAGS{"SPECIALIST_NUMBER_TOP_LEFT", "SPECIALIST_NUMBER_TOP_RIGHT",
                                                              "SPECIALIST_NUMBER_BOTTOM_LEFT"};

  // Hands the building to the base and does nothing else, so until setup runs the members hold the
  // initial values given below.
  explicit PopupExpedition(const kelmora::ObjectPtr& building) : InfoPopup(building) {}

  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;

  void _setupStateData();
  void _setupDifficultyData();
  void _onSwitchedDifficulty();
  void _onLeftArrow();
  void _onRightArrow();
  void _onConfirmPressed();
  void _toggleButton(bool active, const std::string& text);
  void _setupRequiredStaff();
  void _clearRequiredStaff();
  void _setupExpeditioners();
  void _setArrowsEnabled(bool enabled);

  // Empty until a state has been stored, so test it before dereferencing.
  std::optional<STATES> getCurrentState() const { return _currentState; }
  const std::string& getDifficulty() const { return _difficulty; }
  int getDifficultyIndex() const { return _difficultyIndex; }
  // This getter and the two below return references into the popup: they need it alive, and
  // iterators taken from them may not survive a change to the list.
  const std::vector<ItemEntry>& getItems() const { return _items; }
  const std::vector<ItemEntry>& getRequiredSupplies() const { return _requiredSupplies; }
  const SpecialistList& getExpeditioners() const { return _expeditioners; }
  bool areArrowsEnabled() const { return _arrowsEnabled; }
  // The action button showing now ("button_active" or "button_inactive"), and its text.
  kelmora::nui::PanelPtr getButton() const { return _button; }
  // A flag kept beside the panel; code that swaps _button has to set it too.
  bool isButtonActive() const { return _buttonActive; }
  std::string getButtonText() const;
  std::vector<kelmora::nui::PanelPtr> getRequiredStaffIcons() const;

 protected:
  void _setupData() override;
  void _updateData() override;
  kelmora::nui::PanelPtr _createLayout() override;

 private:
  std::shared_ptr<colony::ExpeditionCenter> centre() const;
  kelmora::nui::PanelPtr find(const char* id) const;
  void _emptyList(const char* id);
  void _emptyBigList();
  void _setBigListSize(int rows, int columns);
  void _addBigListItems(const kelmora::Value& targets, bool withTarget);
  void _updateBigList();
  void _showBigList();
  void _setSkin(const std::string& skin);

  // Optional, so that having no state yet differs from each real state: an empty optional compares
  // unequal to any STATES value.
  std::optional<STATES> _currentState;
  std::string _difficulty;
  // Starts at 0 while the name above starts empty, so the index alone does not tell whether a
  // difficulty has been set up.
  int _difficultyIndex = 0;
  std::vector<ItemEntry> _requiredSupplies;
  std::vector<ItemEntry> _items;
  SpecialistList _expeditioners;
  kelmora::nui::PanelPtr _button;
  bool _buttonActive = false;
  bool _arrowsEnabled = false;
};

}  // namespace korvane
