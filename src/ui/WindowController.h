#pragma once
// A stack of windows or popups: the top one shows and takes the touches. Until the UI shell
// arrives, pushes are only listed.

#include <memory>
#include <vector>

#include "platform/core/Object.h"

namespace korvane {

class WindowController : public kelmora::Object {
  KEL_CLASS(WindowController, "korvane.ui.WindowController", kelmora::Object)
 public:
  // Puts the window on top of the stack and shows it.
  void push(const std::shared_ptr<kelmora::Object>& window) { _stack.push_back(window); }
  const std::vector<std::shared_ptr<kelmora::Object>>& getStack() const { return _stack; }

 private:
  std::vector<std::shared_ptr<kelmora::Object>> _stack;
};

}  // namespace korvane
