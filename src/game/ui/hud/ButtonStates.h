#pragma once
// Which buttons of a HUD are shown, by button name: what a HUD tells of its last show or hide of
// each button.

#include <map>
#include <string>

namespace korvane {

class ButtonStates {
 public:
  // Nothing until a button was shown or hidden once.
  bool isButtonShown(const std::string& name) const {
    auto it = _shown.find(name);
    return it != _shown.end() && it->second;
  }
  bool isButtonHidden(const std::string& name) const {
    auto it = _shown.find(name);
    return it != _shown.end() && !it->second;
  }

 protected:
  void setButton(const std::string& name, bool shown) { _shown[name] = shown; }

 private:
  std::map<std::string, bool> _shown;
};

}  // namespace korvane
