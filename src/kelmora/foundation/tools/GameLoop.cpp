#include "kelmora/foundation/tools/GameLoop.h"

#include "kelmora/foundation/system/Steps.h"
#include "platform/core/Engine.h"

namespace kelmora {

std::shared_ptr<GameLoop> GameLoop::create(std::optional<double> interval, Function function, bool accumulate,
                                           std::string name) {
  auto loop = std::make_shared<GameLoop>(interval, std::move(function), accumulate, std::move(name));
  loop->start();
  return loop;
}

GameLoop::GameLoop(std::optional<double> interval, Function function, bool accumulate, std::string name)
    : _interval(interval), _function(std::move(function)), _accumulate(accumulate), _name(std::move(name)) {
  // The frame gaps come from Steps; building it first puts its task ahead of this loop's.
  Steps::instance();
}

GameLoop::~GameLoop() {
  if (_task) _task->stop();
}

GameLoop& GameLoop::start() {
  if (_task) return *this;
  _running = true;
  _active = true;
  _timeRunning = 0;
  _lastUpdate = 0;
  _accumulator = 0;
  std::weak_ptr<GameLoop> weak = std::static_pointer_cast<GameLoop>(shared_from_this());
  _task = Engine::startTask(
      [weak] {
        for (;;) {
          {
            auto self = weak.lock();
            if (!self || !self->_active) return;
            if (self->_running) self->frame();
          }
          if (!Scheduler::yield()) return;
        }
      },
      _name.empty() ? std::string(staticClass().name) : _name);
  return *this;
}

void GameLoop::frame() {
  double delta = _timeRunning - _lastUpdate;
  _lastUpdate = _timeRunning;
  _accumulator += delta;
  if (!_interval) {
    if (_function) _function(delta);
  } else if (_accumulator + kSlack >= *_interval) {
    if (_accumulate) {
      double all = _accumulator;
      _accumulator = 0;
      if (_function) _function(all);
    } else {
      _accumulator -= *_interval;
      if (_function) _function(*_interval);
    }
  }
  _timeRunning += Steps::instance().getDelta();
}

GameLoop& GameLoop::setInterval(std::optional<double> interval) {
  _interval = interval;
  return *this;
}

GameLoop& GameLoop::reset() {
  _accumulator = 0;
  _timeRunning = 0;
  _lastUpdate = 0;
  return *this;
}

GameLoop& GameLoop::pause() {
  _running = false;
  return *this;
}

GameLoop& GameLoop::resume() {
  _running = true;
  return *this;
}

GameLoop& GameLoop::stop() {
  _running = false;
  _active = false;
  if (_task) {
    TaskPtr task = std::move(_task);
    _task.reset();
    task->stop();
  }
  return *this;
}

}  // namespace kelmora
