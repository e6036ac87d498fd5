#pragma once
// Skeleton objects for tests: the deck service's builder reads skeletons from the runtime's test
// data and makes plain quads (no textures) for images, or solid ones (blue unless coloured).

#include <map>
#include <memory>
#include <string>

#include "kelmora/render/system/DeckService.h"
#include "kelmora/render/system/DeckServiceSkeletons.h"
#include "platform/gfx/Deck.h"
#include "platform/gfx/Texture.h"

namespace kelmora::spinetest {

struct DataSource : SkeletonPropSource {
  std::map<std::string, std::string> paths;  // bundle name -> path, before the rules below
  std::string pathForBundleFile(const std::string& name) override {
    if (auto it = paths.find(name); it != paths.end()) return it->second;
    if (name.rfind("spine/", 0) == 0) return "tests/kelmora/render/spine/data/" + name.substr(6);
    return "tests/lib/spine/data/" + name;
  }
  std::shared_ptr<platform::gfx::QuadDeck> deckForImage(const std::string& image) override {
    auto deck = std::make_shared<platform::gfx::QuadDeck>();
    auto c = colors.find(image);
    if (solid) deck->setTexture(platform::gfx::Texture::solid(4, 4, c != colors.end() ? c->second : platform::gfx::Color{0, 0, 1, 1}));
    return deck;
  }
  platform::gfx::FontPtr getFont(const std::string&, int, int) override { return nullptr; }
  double multiplier(const std::string&) override { return 1; }
  bool solid = false;
  std::map<std::string, platform::gfx::Color> colors;  // image file -> its solid colour (default blue)
};

inline std::shared_ptr<DataSource> useTestSkeletons(bool solid = false) {
  auto source = std::make_shared<DataSource>();
  source->solid = solid;
  DeckService::instance().skeletons() = SkeletonBuilder(source);
  return source;
}

}  // namespace kelmora::spinetest
