#pragma once
// A throw-away bundle and cache folder for texture and render tests, with helpers that write
// pictures (flat colours or bands) and atlas files into it.

#include <filesystem>
#include <string>
#include <vector>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/render/system/DeckService.h"
#include "platform/core/Json.h"
#include "platform/gfx/Texture.h"
#include "platform/os/Files.h"
#include "platform/os/TempFolder.h"

namespace kelmora::test {

struct Rgba8 {
  std::uint8_t r, g, b, a;
};

class TestBundle {
 public:
  TestBundle() {
    std::filesystem::create_directories(folder / "bundle");
    std::filesystem::create_directories(folder / "cache");
    Value game = config()["game"];
    if (!game.isTable()) {
      game = Value::table();
      config().set("game", game);
    }
    game.set("bundle_path", bundle());
    game.set("cache_path", cache());
  }
  std::string bundle() const { return folder / "bundle/"; }
  std::string cache() const { return folder / "cache/"; }

  // A picture of w × h whose pixel (x, y) (y from the top) is colour(x, y).
  template <typename F>
  std::string image(const std::string& name, int w, int h, F colour) {
    platform::gfx::Image img;
    img.width = w;
    img.height = h;
    img.rgba.resize(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        Rgba8 c = colour(x, y);
        std::uint8_t* p = &img.rgba[(std::size_t(y) * w + x) * 4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
      }
    }
    std::string path = bundle() + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    img.savePng(path);
    return path;
  }
  std::string flat(const std::string& name, int w, int h, Rgba8 c) {
    return image(name, w, h, [c](int, int) { return c; });
  }
  std::string text(const std::string& name, const std::string& contents) {
    std::string path = bundle() + name;
    platform::files::writeAtomic(path, contents);
    return path;
  }

  TempFolder folder;
};

}  // namespace kelmora::test
