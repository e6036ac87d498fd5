#pragma once
// Fonts: a TrueType file opened at a pixel size and outline width (SDL2_ttf / FreeType), with a
// glyph cache on texture pages. Glyphs are rasterised white on first use (or by preload); an
// outlined font draws a dark outline around the white fill, so a text box's colour tints the
// fill and leaves the outline. A font whose file cannot be opened logs once, lays out nothing
// and draws nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Object.h"
#include "platform/gfx/Texture.h"

namespace kelmora::platform::gfx {

class Font;
using FontPtr = std::shared_ptr<Font>;

// Decodes UTF-8; malformed bytes become U+FFFD.
std::u32string decodeUtf8(std::string_view text);

class Font : public Object {
  KEL_CLASS(Font, "kelmora.platform.gfx.Font", Object)
 public:
  struct Glyph {
    int page = 0;
    int x = 0, y = 0, w = 0, h = 0;  // region on the page, pixels
    int offsetX = 0;                 // left of the bitmap from the pen position
    int offsetY = 0;                 // top of the bitmap below the line top
    int advance = 0;
  };

  // Glyph pages are square textures of this many pixels a side.
  static constexpr int kPageSize = 512;

  Font() = default;
  ~Font() override;

  // Opens `path` at `size` pixels with an outline of `outline` pixels (0: none).
  static FontPtr open(const std::string& path, int size, int outline = 0);
  bool load(const std::string& path, int size, int outline = 0);
  bool isLoaded() const { return fill_ != nullptr; }
  const std::string& path() const { return path_; }
  int size() const { return size_; }
  int outline() const { return outline_; }

  // Line metrics in pixels at the font's size.
  int lineHeight() const { return lineSkip_; }
  int ascent() const { return ascent_; }

  // The glyph of a code point (rasterised on first use); null when the font cannot draw it.
  const Glyph* glyph(char32_t cp);
  int kerning(char32_t previous, char32_t cp);
  // Rasterises these characters now.
  void preload(std::string_view utf8);
  // The texture of a page, its pixels up to date.
  TexturePtr page(int index);
  std::size_t pageCount() const { return pages_.size(); }

 private:
  struct Page {
    TexturePtr texture;
    std::vector<std::uint8_t> pixels;  // premultiplied RGBA
    int shelfX = 0, shelfY = 0, shelfH = 0;
    bool dirty = false;
  };
  bool place(int w, int h, int& page, int& x, int& y);

  void* fill_ = nullptr;     // TTF_Font*
  void* stroke_ = nullptr;   // TTF_Font* with the outline set
  std::string path_;
  int size_ = 0;
  int outline_ = 0;
  int lineSkip_ = 0;
  int ascent_ = 0;
  std::unordered_map<char32_t, Glyph> glyphs_;
  std::unordered_map<char32_t, bool> missing_;
  std::vector<Page> pages_;
};

}  // namespace kelmora::platform::gfx
