/*
 * Rasterises glyphs with SDL_ttf and packs them into square pages that become textures. glyph()
 * looks in its caches first, then renders the fill and the optional outline, asks place() for
 * room, blends both into the page's pixels and marks the page dirty. page() uploads a dirty page
 * when its texture is asked for, so a texture fetched before new glyphs were rasterised is brought
 * up to date only by calling page() again.
 */
#include "platform/gfx/Font.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cstring>

#include "platform/core/CoreLog.h"

namespace kelmora::platform::gfx {

namespace {
constexpr const char* kLog = "kelmora.platform.gfx";
constexpr int kPadding = 1;

bool ttfReady() {
  // The static runs the start-up once per process, so a failure is logged a single time and every
  // later load is refused without another try.
  static bool ok = [] {
    if (TTF_WasInit() || TTF_Init() == 0) return true;
    coreLog(LogLevel::Error, kLog, std::string("Cannot start the font engine: ") + TTF_GetError());
    return false;
  }();
  return ok;
}

// Coverage (alpha) of a rendered glyph surface, row-major.
std::vector<std::uint8_t> coverage(SDL_Surface* s) {
  std::vector<std::uint8_t> a(std::size_t(s->w) * s->h);
  SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  if (!conv) return a;
  SDL_LockSurface(conv);
  for (int y = 0; y < conv->h; ++y) {
    // Rows are stepped by pitch because a surface may pad them beyond w * 4 bytes. RGBA32 fixes
    // the byte order on any platform, so alpha is byte 3.
    const auto* row = static_cast<const std::uint8_t*>(conv->pixels) + std::size_t(y) * conv->pitch;
    for (int x = 0; x < conv->w; ++x) a[std::size_t(y) * s->w + x] = row[x * 4 + 3];
  }
  SDL_UnlockSurface(conv);
  SDL_FreeSurface(conv);
  return a;
}
}  // namespace

std::u32string decodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    char32_t cp = 0xFFFD;
    int len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 6) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c >> 4) == 14) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c >> 3) == 30) {
      len = 4;
      cp = c & 0x07;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    if (i + len > s.size()) {
      out.push_back(0xFFFD);
      break;
    }
    bool ok = true;
    // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
    for (int k = 1; k < len; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 2) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      // Only the lead byte is given up, so the byte that broke the sequence is decoded afresh: C3
      // 41 gives U+FFFD and then 'A'.
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += std::size_t(len);
  }
  return out;
}

Font::~Font() {
  // Once SDL_ttf has been shut down its fonts must not be closed any more, so a font that outlives
  // it skips this.
  if (TTF_WasInit()) {
    if (fill_) TTF_CloseFont(static_cast<TTF_Font*>(fill_));
    if (stroke_) TTF_CloseFont(static_cast<TTF_Font*>(stroke_));
  }
}

FontPtr Font::open(const std::string& path, int size, int outline) {
  auto f = std::make_shared<Font>();
  f->load(path, size, outline);
  return f;
}

bool Font::load(const std::string& path, int size, int outline) {
  path_ = path;
  size_ = std::max(1, size);
  outline_ = std::max(0, outline);
  if (!ttfReady()) return false;
  TTF_Font* f = TTF_OpenFont(path.c_str(), size_);
  if (!f) {
    coreLog(LogLevel::Error, kLog, "Cannot open font " + path + ": " + TTF_GetError());
    return false;
  }
  fill_ = f;
  if (outline_ > 0) {
    // The outline width is a setting of the opened font, so the stroke needs a second handle
    // beside the fill. If this open fails the font still loads, just without an outline.
    TTF_Font* s = TTF_OpenFont(path.c_str(), size_);
    if (s) {
      TTF_SetFontOutline(s, outline_);
      stroke_ = s;
    }
  }
  // Read after the stroke is opened, because the outline adds to the line height above and below
  // only when there is a stroke font.
  lineSkip_ = TTF_FontLineSkip(f) + 2 * (stroke_ ? outline_ : 0);
  ascent_ = TTF_FontAscent(f);
  return true;
}

bool Font::place(int w, int h, int& page, int& x, int& y) {
  // With the padding, a bitmap of more than 511 pixels either way fits on no page; glyph() then
  // records the character as missing.
  if (w + kPadding > kPageSize || h + kPadding > kPageSize) return false;
  if (pages_.empty()) pages_.emplace_back();
  Page* p = &pages_.back();
  // Glyphs stand side by side on shelves as tall as their tallest glyph. Five glyphs 100 wide
  // bring shelfX to 505, so a sixth opens a new shelf. Only the last page is filled; room left on
  // earlier pages is not used again.
  if (p->shelfX + w + kPadding > kPageSize) {
    p->shelfY += p->shelfH + kPadding;
    p->shelfX = 0;
    p->shelfH = 0;
  }
  // Checked for every glyph and not just for a new shelf, since a taller glyph can overrun the
  // page on a shelf where lower ones fitted.
  if (p->shelfY + h + kPadding > kPageSize) {
    pages_.emplace_back();
    p = &pages_.back();
  }
  if (p->pixels.empty()) p->pixels.assign(std::size_t(kPageSize) * kPageSize * 4, 0);
  page = int(pages_.size()) - 1;
  x = p->shelfX;
  y = p->shelfY;
  p->shelfX += w + kPadding;
  p->shelfH = std::max(p->shelfH, h);
  return true;
}

const Font::Glyph* Font::glyph(char32_t cp) {
  auto it = glyphs_.find(cp);
  if (it != glyphs_.end()) return &it->second;
  // Characters that failed before are remembered, so they are not tried again on each call.
  if (!fill_ || missing_.count(cp)) return nullptr;
  auto* f = static_cast<TTF_Font*>(fill_);
  int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
  if (!TTF_GlyphIsProvided32(f, Uint32(cp)) || TTF_GlyphMetrics32(f, Uint32(cp), &minx, &maxx, &miny, &maxy, &adv) != 0) {
    missing_[cp] = true;
    return nullptr;
  }
  Glyph g;
  g.advance = adv;
  SDL_Color white{255, 255, 255, 255};
  SDL_Surface* fs = TTF_RenderGlyph32_Blended(f, Uint32(cp), white);
  if (!fs) {
    // Blank glyphs (spaces) have no bitmap; they still advance.
    return &(glyphs_[cp] = g);
  }
  std::vector<std::uint8_t> fillA = coverage(fs);
  int fw = fs->w, fh = fs->h;
  SDL_FreeSurface(fs);
  int o = stroke_ ? outline_ : 0;
  // The outline adds its width on every side: a 10 by 20 fill with outline 2 needs 14 by 24, and
  // the fill's first pixel lands at (2, 2).
  int w = fw + 2 * o, h = fh + 2 * o;
  std::vector<std::uint8_t> strokeA;
  int sw = 0, sh = 0;
  if (stroke_) {
    if (SDL_Surface* ss = TTF_RenderGlyph32_Blended(static_cast<TTF_Font*>(stroke_), Uint32(cp), white)) {
      strokeA = coverage(ss);
      sw = ss->w;
      sh = ss->h;
      SDL_FreeSurface(ss);
      w = std::max(w, sw);
      h = std::max(h, sh);
    }
  }
  int page = 0, x = 0, y = 0;
  if (!place(w, h, page, x, y)) {
    missing_[cp] = true;
    return nullptr;
  }
  // Taken only after place(), which may add a page and so move the others in memory.
  Page& p = pages_[std::size_t(page)];
  for (int yy = 0; yy < h; ++yy) {
    for (int xx = 0; xx < w; ++xx) {
      int fx = xx - o, fy = yy - o;
      float fa = (fx >= 0 && fy >= 0 && fx < fw && fy < fh) ? fillA[std::size_t(fy) * fw + fx] / 255.0f : 0;
      float sa = (xx < sw && yy < sh) ? strokeA[std::size_t(yy) * sw + xx] / 255.0f : 0;
      // White fill over a black outline, premultiplied.
      float a = fa + sa * (1 - fa);
      std::uint8_t* d = &p.pixels[(std::size_t(y + yy) * kPageSize + std::size_t(x + xx)) * 4];
      // The outline is black and adds to alpha only. Fill coverage 51 of 255 over a full outline
      // gives colour 51 and alpha 255.
      auto v = std::uint8_t(fa * 255 + 0.5f);
      d[0] = d[1] = d[2] = v;
      d[3] = std::uint8_t(a * 255 + 0.5f);
    }
  }
  p.dirty = true;
  g.page = page;
  g.x = x;
  g.y = y;
  g.w = w;
  g.h = h;
  // Only a bearing left of the pen counts: with outline 2, minx -1 gives -3, while minx 3 gives
  // -2.
  g.offsetX = std::min(0, minx) - o;
  g.offsetY = 0;
  // References into an unordered_map survive later insertions, so the returned pointer stays valid
  // while the font lives.
  return &(glyphs_[cp] = g);
}

int Font::kerning(char32_t previous, char32_t cp) {
  // A previous of 0 means no character came before, as at the start of a line.
  if (!fill_ || !previous) return 0;
  return TTF_GetFontKerningSizeGlyphs32(static_cast<TTF_Font*>(fill_), Uint32(previous), Uint32(cp));
}

void Font::preload(std::string_view utf8) {
  for (char32_t c : decodeUtf8(utf8)) glyph(c);
}

TexturePtr Font::page(int index) {
  if (index < 0 || std::size_t(index) >= pages_.size()) return nullptr;
  Page& p = pages_[std::size_t(index)];
  if (!p.texture) {
    p.texture = std::make_shared<Texture>();
    p.texture->setName(path_ + " glyphs");
  }
  if (p.dirty) {
    p.texture->setPixels(kPageSize, kPageSize, p.pixels.data(), true);
    p.dirty = false;
  }
  return p.texture;
}

}  // namespace kelmora::platform::gfx
