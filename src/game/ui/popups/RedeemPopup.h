#pragma once
// The redeem-code popup, where the player types a promotion code that the server checks and pays
// out. Confirming sends a code of at least min_redeem_symbols characters and waits (confirm and
// the field are off) for the answer: a refusal shows the server's message in red, an acceptance
// pays the payload and shows what it gave in green. An accepted answer is paid even when the
// popup has closed meanwhile. Without an on-screen keyboard a tap on the field fills in the
// deployment's preset code.

#include <memory>
#include <optional>
#include <string>

#include "game/ui/popups/InputPopup.h"

namespace korvane {

class RedeemPopup : public InputPopup {
  KEL_CLASS(RedeemPopup, "korvane.ui.popups.RedeemPopup", InputPopup)
 public:
  static constexpr const char* POPUP_ID = "redeem_window";
  static constexpr const char* SKELETON = "ui/popups/redeem_code.json";
  static constexpr const char* FIELD = "SHIP_NAME";
  struct STATUS {
    static constexpr const char* FAILED = "D63122";
    static constexpr const char* SUCCESS = "B1D923";
  };

  static std::shared_ptr<RedeemPopup> create();

  // The touch regions' actions.
  void onInput();
  void onConfirm();
  void onCancel();
  // The server's answer ({status, error | payload}).
  void onAnswer(const kelmora::Value& answer);
  // Pays an accepted answer's payload text; what it paid ({credits}), or nothing when the text
  // is no JSON record (logged).
  static std::optional<kelmora::Value> payOut(const kelmora::Value& payloadText);

  bool isWaiting() const { return _waiting; }
  const std::string& getSentCode() const { return _code; }
  std::string getEnteredText() const;

 protected:
  void _createLayout(const std::string& id) override;

 private:
  void wire(bool ready);
  // Back to the ready state, with a result line in its colour when there is one.
  void ready(const std::string& text = {}, const char* colour = nullptr);

  std::string _code;
  bool _waiting = false;
};

}  // namespace korvane
