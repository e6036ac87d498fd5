#pragma once
// Frames read back in headless tests: the layers drawn once over a clear colour, and the picture
// kept under build/screenshots/<subject>/ for a person to look at.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/gfx/Stage.h"
#include "platform/gfx/Window.h"
#include "support/TestFolders.h"

namespace kelmora::test {

inline platform::gfx::Image drawOnce(std::vector<platform::gfx::LayerPtr> layers, platform::gfx::Color clear = {0.1f, 0.12f, 0.1f, 1}) {
  auto& stage = platform::gfx::Stage::instance();
  stage.setRenderTable(std::move(layers));
  stage.setClearColor(clear);
  stage.render();
  return platform::gfx::Window::get().capture();
}

inline bool keepScreenshot(const std::string& subject, const std::string& file) {
  const auto dir = binaryDir() / "screenshots" / subject;
  std::filesystem::create_directories(dir);
  return platform::gfx::Window::get().saveScreenshot((dir / file).string());
}

}  // namespace kelmora::test
