#pragma once
// Something the game controller's loops step with the elapsed seconds. UI objects may offer it;
// the UI loop skips those that do not.

namespace korvane {

class Updatable {
 public:
  virtual ~Updatable() = default;
  virtual void update(double deltaTime) = 0;
};

}  // namespace korvane
