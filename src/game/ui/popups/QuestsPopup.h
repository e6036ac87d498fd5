#pragma once
// The missions popup: the current storyline quests and every achievement, each with its
// progress, reward and claim button. The bottom HUD's missions button builds a new one each time
// and the game keeps the last one built, which the claim handlers refresh. The quest engine owns
// the quests; the popup only reads them and claims. Nothing of it is saved.

#include <memory>
#include <optional>
#include <vector>

#include "game/core/Updatable.h"
#include "game/ui/Window.h"
#include "game/ui/popups/adapters/QuestsPopupAdapter.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class QuestsPopup : public kelmora::Object, public Window, public Updatable {
  KEL_CLASS(QuestsPopup, "korvane.ui.popups.QuestsPopup", kelmora::Object)
 public:
  static constexpr const char* SKELETON = "ui/popups/popup_missions.json";
  static constexpr const char* ROOT_ID = "quest_background";
  static constexpr const char* LIST_ID = "listview";

  QuestsPopup();
  ~QuestsPopup() override;

  // Plays "popup_open", shows the view with the entrance of the visible rows and a mission tip.
  void show(const kelmora::platform::gfx::LayerPtr& layer, const kelmora::Value& args = {}) override;
  void hide() override;
  bool handleTouch(const kelmora::TouchPtr& touch) override;
  std::optional<bool> isShowing() const override { return _showing; }
  // Once a second while on top of the popup stack: the claim buttons of the visible rows.
  void update(double deltaTime) override;
  // Rebuilds the rows from the quest engine.
  void refresh();
  // Off the popup stack.
  void close();

  // The row list: "storyline", {quest = id}..., "achievements", {achievement = id}...
  const std::vector<kelmora::Value>& getRows() const { return *_rows; }
  const std::shared_ptr<QuestsPopupAdapter>& getAdapter() const { return _adapter; }
  kelmora::nui::PanelPtr getPanel(const std::string& id) const;
  std::shared_ptr<kelmora::nui::ListView> getListView() const;
  // The shown row panel of a 1-based row index; none outside the list's window.
  kelmora::nui::PanelPtr getRow(int index) const;
  // The rows, as built for a refresh.
  static std::vector<kelmora::Value> buildRows();

 private:
  void buildLayout();
  void wire();

  std::shared_ptr<std::vector<kelmora::Value>> _rows = std::make_shared<std::vector<kelmora::Value>>();
  std::shared_ptr<QuestsPopupAdapter> _adapter;
  bool _showing = false;
  bool _wired = false;
};

}  // namespace korvane
