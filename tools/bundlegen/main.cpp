// Writes placeholder bundle files from a manifest, so the game runs and can be looked at before
// real art exists. Every picture is a flat colour with a border and its own name written on it,
// so a person can tell on a screenshot which file is showing.
//
// Usage: korvane_bundlegen MANIFEST OUTPUT_DIR FONT_FILE
//
// Manifest (JSON):
//   "images":  [{"file": "loading.png", "w": 1136, "h": 640, "color": "203040", "label": "..."}]
//              "shape": "arrow_down" draws an arrow filling the image, its tip at the middle of the
//              bottom edge, on transparency, instead of a tile: a pointer's way shows on a picture.
//              "stars", "sky", "haze" and "rock" draw the space backdrop's pictures (drawSpace).
//   "atlases": [{"file": "ui/ui_1.atlas", "image": "ui/ui_1.png", "scale": 1,
//                "frames": [{"name": "button.png", "w": 200, "h": 80, "color": "4080c0"}]}]
//   "sounds":  [{"file": "sounds/click.wav", "seconds": 0.2, "hz": 880}]
//   "particles": [{"file": "particles/dust/dust.pex", "color": "c0a080", "max": 40, "life": 1,
//                  "speed": 60, "size": 24, "duration": -1, "additive": false}]
//              Each effect file gets a soft round texture of its colour beside it (same stem,
//              ".png"), 32 × 32.
//   "item_icons": {"catalogue": "config/items.json", "w": 96, "h": 96}
//              One icon for every item of the catalogue (a path beside the manifest): its
//              `texture`, in the item's `color` (grey without one), labelled with the item id.
//   "audio_table": {"table": "config/audio.json", "music_seconds": 4, "sound_seconds": 0.3}
//              A tone for every `filename` of the sound table's `music` and `sounds` (a path
//              beside the manifest), each file once, its pitch drawn from its name.
//   "building_skeletons": {"catalogue": "config/buildings.json", "atlas": "buildings_1.atlas"}
//              A Spine JSON skeleton for every skeleton file the catalogue's layers name and the
//              bundle does not ship, sized to its footprint, with the animations its records
//              play and one slot per construction-shader slot; the slots show frames added to
//              the named atlas of "atlases", labelled with the building and its footprint.
//              "extra_animations" (file -> names) adds what story code plays by name;
//              "more_catalogues" ([{"file", "table"}]) adds the records of a table of another file.
//   "tile_sheets": [{"file": "general/roads.png", "columns": 16, "rows": 2, "w": 128, "h": 96,
//                    "color": "8a7350", "diamond": true}]
//              A sheet of columns x rows tiles of w x h, labelled 1, 2, ... along each row from the
//              top; "diamond" leaves each tile's corners outside its diamond transparent.
//   "colony_map": {"size": N, "border": b, "rim": r, "seed": s, "markup": "map_markup.json",
//                  "background": "map/.../x.json", "walkable": [[x0, y0, x1, y1]],
//                  "ground": [rock, ground, path colours], "decorations": {"each": k, "images":
//                  [{"name", "w", "h", "color"}]}, "grid_textures": [{"file", "alpha", "colors"}]}
//              The colony's markup, N x N isometric tiles: b tiles of no ground (id 0) and r of
//              rock (42) round the edge, unexplored ground (40, some 41) inside, walkable ground
//              (43) on the boxes; the background map of the same tiles with k of each labelled
//              decoration in its layer "ZORDERED"; and grid overlays of one numbered tile per kind.
//   "fog": {"settings": "config/settings/presentation.json", "size": 128, "cutter_size": 512}
//              The images the settings' `exploration_fog` names (a path beside the manifest):
//              the still tile and the animation frames, a tileable haze drifting a little
//              further each frame, and the cutters, opaque black discs on transparency (what
//              a cutter paints into the fog's mask is explored; a hard edge makes a second cut
//              of the same area change nothing).
//   "ui_skeletons": [{"file": "ui/popups/popup.json", "w": 1600, "h": 900,
//                     "boxes": [{"slot": "cancel", "w": 120, "h": 120, "x": 700, "y": 380, "color": "c04040",
//                                "label": "X", "hidden": false, "alpha": 1, "attachment": "name",
//                                "skins": {"red": "c04040", "blue": {"color": "4040c0", "label": "B"},
//                                          "bare": "none"}}],
//                     "texts": [{"tag": "TITLE", "options": "[fs_48]", "w": 900, "h": 100, "x": 0, "y": 300,
//                                "skin": "red"}],
//                     "animations": ["appear", "disappear", "idle",
//                                    {"name": "cancel_hidden", "hide": ["cancel"]}]}]
//              A Spine JSON skeleton of labelled boxes for a screen: one slot per box showing its
//              own image (file stem + "/" + slot + ".png"; "hidden" boxes are see-through until a record
//              shows them, for press highlights and won stars; "alpha" makes the slot see-through; a skin of colour "none" draws nothing
//              there; "attachment" names the box's attachment, the image's path by default), one text slot per tag ("_text_" + tag + options) on the empty image,
//              a skin per name that a box or text names (a box's colour in that skin, a text only
//              in its skin, a text without one in every skin), and each animation named alone a
//              short swell of the whole, so it has an end; one given as a record takes the boxes
//              of its "hide" slots away and puts those of its "show" slots back, and one with
//              "fill": slot grows that box from its left edge over 1 s (a gauge). A text given
//              "hidden" is see-through until a record shows its slot ("_text_" + tag + options).
//   "ship_skeletons": [{"file": "spacecrafts/ship.json", "kind": "hull", "hull": "8c96a0", "look": "ship"},
//                       {"file": "spacecrafts/thrusters.json", "kind": "thrusters", "color": "ffa040"}]
//              Space ship skeletons. A "hull" skeleton points along +x and has the five hull
//              classes' looks (class n drawn n-th larger), each in the slots "hull" (its
//              silhouette in the "hull" colour), "ship_colour" (white markings over it, for the
//              team's tint), "glow" (a halo, see-through until a glow animation), "thrusters" (at
//              the tail, where the thruster skeleton hangs) and "slot_1" (where the parts hang);
//              the animations warp_in, appear, warp_out, hit, hide, idle, the space map's
//              hide_instant, appear_space_map, warp_out_space_map and idle_space_map, the switches
//              ship_0n_switch (that class's look) and the glows player_glow_ship_0n,
//              player_glow_station and player_glow_none. "look": "pirate" draws the raiders'
//              jagged silhouettes. A "thrusters" skeleton is a flame pointing along -x, short
//              in "idle", longer in "fly_50", "idle_space_map" and "fly_100".
// "label" defaults to the file or frame name. Files are rewritten only when their bytes change,
// so the build stays incremental.

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "platform/core/Json.h"
#include "platform/core/Value.h"

namespace fs = std::filesystem;
using kelmora::Value;

namespace {

struct Image {
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  Image(int w_, int h_) : w(w_), h(h_), rgba(static_cast<std::size_t>(w_) * h_ * 4, 0) {}
  void put(int x, int y, unsigned r, unsigned g, unsigned b, unsigned a) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    unsigned char* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
    p[0] = static_cast<unsigned char>(r);
    p[1] = static_cast<unsigned char>(g);
    p[2] = static_cast<unsigned char>(b);
    p[3] = static_cast<unsigned char>(a);
  }
};

void parseColor(const std::string& hex, unsigned& r, unsigned& g, unsigned& b) {
  unsigned v = 0x808080;
  if (hex.size() == 6) v = static_cast<unsigned>(std::stoul(hex, nullptr, 16));
  r = (v >> 16) & 255;
  g = (v >> 8) & 255;
  b = v & 255;
}

void drawLabel(Image& img, int ox, int oy, int w, int h, const std::string& label, TTF_Font* font);

// Draws a labelled tile into `img` at (ox, oy).
void drawTile(Image& img, int ox, int oy, int w, int h, const std::string& color, const std::string& label,
              TTF_Font* font) {
  unsigned r, g, b;
  parseColor(color, r, g, b);
  int border = std::max(1, std::min(w, h) / 40);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      bool edge = x < border || y < border || x >= w - border || y >= h - border;
      if (edge) {
        img.put(ox + x, oy + y, 255, 255, 255, 255);
      } else {
        img.put(ox + x, oy + y, r, g, b, 255);
      }
    }
  }
  drawLabel(img, ox, oy, w, h, label, font);
}

// An arrow pointing down in the whole image: a shaft a third as wide down to the head, which
// takes the lower half and ends in a point at the middle of the bottom edge; a white rim.
void drawArrowDown(Image& img, const std::string& color) {
  unsigned r, g, b;
  parseColor(color, r, g, b);
  const double w = img.w, h = img.h, cx = (w - 1) / 2.0, headTop = h / 2;
  const double rim = std::max(1.0, std::min(w, h) / 30);
  // Inside the arrow drawn `inset` pixels smaller all round.
  auto inside = [&](double x, double y, double inset) {
    const double dx = std::abs(x - cx);
    if (y < inset) return false;
    if (y < headTop) return dx <= w / 6 - inset;
    const double halfWidth = (h - 1 - y) / (h - 1 - headTop) * (w / 2) - inset * 1.5;
    return dx <= halfWidth;
  };
  for (int y = 0; y < img.h; ++y) {
    for (int x = 0; x < img.w; ++x) {
      if (!inside(x, y, 0)) continue;
      if (inside(x, y, rim)) img.put(x, y, r, g, b, 255);
      else img.put(x, y, 255, 255, 255, 255);
    }
  }
}

// The space backdrop's pictures, drawn from a seed of the file's name so every run writes the
// same bytes: "stars" (dots on transparency, wrapping round the edges so a tiled band shows no
// seam), "sky" (an opaque vertical gradient with faint stars), "haze" (a soft see-through cloud
// fading to nothing at the edges) and "rock" (a few lumpy, shaded boulders on transparency).
bool drawSpace(Image& img, const std::string& shape, const std::string& color, const std::string& seedText) {
  if (shape != "stars" && shape != "sky" && shape != "haze" && shape != "rock") return false;
  unsigned r, g, b;
  parseColor(color, r, g, b);
  std::uint64_t state = 1469598103934665603ULL;
  for (unsigned char c : seedText) state = (state ^ c) * 1099511628211ULL;
  auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / static_cast<double>(1ULL << 53);
  };
  const int w = img.w, h = img.h;
  auto blend = [&img](int x, int y, double cr, double cg, double cb, double a) {
    x = ((x % img.w) + img.w) % img.w;
    y = ((y % img.h) + img.h) % img.h;
    unsigned char* p = &img.rgba[(static_cast<std::size_t>(y) * img.w + x) * 4];
    const double da = p[3] / 255.0, oa = a + da * (1 - a);
    if (oa <= 0) return;
    auto mix = [&](unsigned char d, double c) { return static_cast<unsigned char>(std::lround((c * a + d * da * (1 - a)) / oa)); };
    p[0] = mix(p[0], cr);
    p[1] = mix(p[1], cg);
    p[2] = mix(p[2], cb);
    p[3] = static_cast<unsigned char>(std::lround(oa * 255));
  };
  auto stars = [&](int count, double brightness) {
    for (int i = 0; i < count; ++i) {
      const double cx = next() * w, cy = next() * h, radius = 0.6 + next() * next() * 2.4, a = brightness * (0.35 + 0.65 * next());
      const int reach = static_cast<int>(std::ceil(radius)) + 1;
      for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
          const double d = std::hypot(dx + 0.5 - (cx - std::floor(cx)), dy + 0.5 - (cy - std::floor(cy))) / radius;
          if (d < 1) blend(static_cast<int>(cx) + dx, static_cast<int>(cy) + dy, r, g, b, a * (1 - d * d));
        }
      }
    }
  };
  if (shape == "stars") {
    stars(std::max(1, w * h / 700), 1);
  } else if (shape == "sky") {
    for (int y = 0; y < h; ++y) {
      const double k = 0.55 + 0.45 * y / std::max(1, h - 1);
      for (int x = 0; x < w; ++x) img.put(x, y, static_cast<unsigned>(r * k), static_cast<unsigned>(g * k), static_cast<unsigned>(b * k), 255);
    }
    r = g = b = 200;
    stars(std::max(1, w * h / 2500), 0.5);
  } else if (shape == "haze") {
    // A few overlapping soft blobs make one cloud.
    std::vector<std::array<double, 4>> blobs;
    for (int i = 0; i < 5; ++i) blobs.push_back({0.3 + 0.4 * next(), 0.3 + 0.4 * next(), 0.25 + 0.2 * next(), 0.25 + 0.2 * next()});
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const double u = (x + 0.5) / w, v = (y + 0.5) / h;
        double a = 0;
        for (const auto& bl : blobs) {
          const double du = (u - bl[0]) / bl[2], dv = (v - bl[1]) / bl[3], d = du * du + dv * dv;
          if (d < 1) a += (1 - d) * (1 - d) * 0.3;
        }
        if (a > 0) img.put(x, y, r, g, b, static_cast<unsigned>(std::lround(std::min(0.75, a) * 255)));
      }
    }
  } else {
    // A few boulders along the picture, the biggest in the middle.
    struct Boulder {
      double cx, cy, rx, ry, lumps[6];
    };
    std::vector<Boulder> boulders;
    const int count = 3 + static_cast<int>(next() * 3);
    for (int i = 0; i < count; ++i) {
      const double size = i == 0 ? 0.42 : 0.14 + 0.16 * next();
      Boulder bo{i == 0 ? 0.5 : 0.1 + 0.8 * next(), 0.3 + 0.4 * next(), size * h / w, size, {}};
      for (double& l : bo.lumps) l = next() * 6.2832;
      boulders.push_back(bo);
    }
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        for (const auto& bo : boulders) {
          const double u = ((x + 0.5) / w - bo.cx) / bo.rx, v = ((y + 0.5) / h - bo.cy) / bo.ry, angle = std::atan2(v, u);
          double edge = 0.9;
          for (int k = 0; k < 6; ++k) edge += 0.03 * std::sin(angle * (k + 2) + bo.lumps[k]);
          const double d = std::hypot(u, v) / edge;
          if (d >= 1) continue;
          // Lit from the upper left.
          const double light = std::clamp(0.8 + 0.35 * (-u - v) * (1 - d * 0.4), 0.35, 1.25);
          const double rim = d > 0.9 ? 0.6 : 1;
          auto c = [&](unsigned ch) { return static_cast<unsigned>(std::clamp(ch * light * rim, 0.0, 255.0)); };
          img.put(x, y, c(r), c(g), c(b), 255);
          break;
        }
      }
    }
  }
  return true;
}

// Writes the label in white, centred in the box at (ox, oy), scaled down to fit it.
void drawLabel(Image& img, int ox, int oy, int w, int h, const std::string& label, TTF_Font* font) {
  if (!font || label.empty() || w < 8 || h < 8) return;
  SDL_Color white{255, 255, 255, 255};
  SDL_Surface* text = TTF_RenderUTF8_Blended(font, label.c_str(), white);
  if (!text) return;
  SDL_Surface* conv = SDL_ConvertSurfaceFormat(text, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(text);
  if (!conv) return;
  // Scale the label to fit the tile with a margin (nearest neighbour is enough for a label).
  double s = std::min({1.0, (w * 0.9) / conv->w, (h * 0.5) / conv->h});
  int tw = std::max(1, static_cast<int>(conv->w * s));
  int th = std::max(1, static_cast<int>(conv->h * s));
  int tx = ox + (w - tw) / 2;
  int ty = oy + (h - th) / 2;
  auto* px = static_cast<unsigned char*>(conv->pixels);
  for (int y = 0; y < th; ++y) {
    for (int x = 0; x < tw; ++x) {
      int sx = std::min(conv->w - 1, static_cast<int>(x / s));
      int sy = std::min(conv->h - 1, static_cast<int>(y / s));
      unsigned char* p = px + sy * conv->pitch + sx * 4;
      unsigned a = p[3];
      if (!a) continue;
      unsigned char* d = &img.rgba[(static_cast<std::size_t>(ty + y) * img.w + (tx + x)) * 4];
      for (int c = 0; c < 3; ++c) d[c] = static_cast<unsigned char>((p[c] * a + d[c] * (255 - a)) / 255);
    }
  }
  SDL_FreeSurface(conv);
}

bool writeIfChanged(const fs::path& path, const std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::stringstream ss;
    ss << in.rdbuf();
    if (ss.str() == bytes) return true;
  }
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string encodePng(const Image& img) {
  std::string out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<char*>(data), size); },
      &out, img.w, img.h, 4, img.rgba.data(), img.w * 4);
  return out;
}

std::string encodeWav(double seconds, double hz) {
  const int rate = 22050;
  int n = std::max(1, static_cast<int>(seconds * rate));
  std::string pcm;
  pcm.reserve(static_cast<std::size_t>(n) * 2);
  for (int i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / rate;
    double env = std::min(1.0, std::min(t * 50, (seconds - t) * 50));  // no clicks
    auto s = static_cast<int16_t>(std::sin(2 * M_PI * hz * t) * env * 8000);
    pcm += static_cast<char>(s & 0xFF);
    pcm += static_cast<char>((s >> 8) & 0xFF);
  }
  auto u32 = [](std::string& s, uint32_t v) {
    for (int k = 0; k < 4; ++k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
  };
  auto u16 = [](std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
  };
  std::string w = "RIFF";
  u32(w, 36 + static_cast<uint32_t>(pcm.size()));
  w += "WAVEfmt ";
  u32(w, 16);
  u16(w, 1);
  u16(w, 1);
  u32(w, rate);
  u32(w, rate * 2);
  u16(w, 2);
  u16(w, 16);
  w += "data";
  u32(w, static_cast<uint32_t>(pcm.size()));
  return w + pcm;
}

// A white-to-transparent disc tinted by the colour: the usual particle sprite.
Image softDot(int size, const std::string& color) {
  unsigned r, g, b;
  parseColor(color, r, g, b);
  Image img(size, size);
  double c = (size - 1) / 2.0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double d = std::hypot(x - c, y - c) / (size / 2.0);
      double a = std::clamp(1 - d, 0.0, 1.0);
      img.put(x, y, r, g, b, static_cast<unsigned>(a * a * 255));
    }
  }
  return img;
}

// A square haze that repeats seamlessly (whole periods across the tile), drifted by `phase`.
Image fogHaze(int size, double phase) {
  Image img(size, size);
  struct Wave {
    int kx, ky;
    double shift, weight;
  };
  const Wave waves[] = {{1, 0, 0.3, 0.5}, {0, 1, 1.7, 0.5}, {1, 1, 2.9, 0.35}, {2, -1, 0.8, 0.25}, {3, 2, 4.1, 0.15}};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double v = 0, total = 0;
      for (const Wave& w : waves) {
        v += w.weight * std::sin(2 * M_PI * (w.kx * x + w.ky * y) / size + w.shift + phase * (w.kx + w.ky + 1));
        total += w.weight;
      }
      double t = 0.5 + 0.5 * v / total;  // 0..1
      img.put(x, y, static_cast<unsigned>(120 + 60 * t), static_cast<unsigned>(128 + 60 * t),
              static_cast<unsigned>(145 + 60 * t), static_cast<unsigned>(200 + 55 * t));
    }
  }
  return img;
}

// An opaque black disc on transparency. The fog stretches its cutter over twice as many grid
// rows as columns, which spans sqrt(2) times the cut's radius in cells, so the disc takes
// 1 / sqrt(2) of the square: what shows cleared is the cut's radius.
Image cutterDisc(int size) {
  Image img(size, size);
  double c = (size - 1) / 2.0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      if (std::hypot(x - c, y - c) <= size / 2.0 / std::sqrt(2.0)) img.put(x, y, 0, 0, 0, 255);
    }
  }
  return img;
}

std::string particleEffect(const Value& rec, const std::string& texture) {
  unsigned r, g, b;
  parseColor(rec["color"].asString("ffffff"), r, g, b);
  auto num = [](double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return std::string(buf);
  };
  auto value = [&](const char* name, double v) { return std::string("  <") + name + " value=\"" + num(v) + "\"/>\n"; };
  auto color = [&](const char* name, double a) {
    return std::string("  <") + name + " red=\"" + num(r / 255.0) + "\" green=\"" + num(g / 255.0) + "\" blue=\"" +
           num(b / 255.0) + "\" alpha=\"" + num(a) + "\"/>\n";
  };
  double size = rec["size"].asNumber(24);
  std::string x = "<?xml version=\"1.0\"?>\n<particleEmitterConfig>\n";
  x += "  <texture name=\"" + texture + "\"/>\n";
  x += "  <sourcePositionVariance x=\"" + num(size / 2) + "\" y=\"" + num(size / 2) + "\"/>\n";
  x += value("speed", rec["speed"].asNumber(60));
  x += value("speedVariance", rec["speed"].asNumber(60) / 3);
  x += value("particleLifeSpan", rec["life"].asNumber(1));
  x += value("particleLifespanVariance", rec["life"].asNumber(1) / 4);
  x += value("angle", 90);
  x += value("angleVariance", 180);
  x += "  <gravity x=\"0\" y=\"0\"/>\n";
  x += color("startColor", 1);
  x += color("finishColor", 0);
  x += value("maxParticles", rec["max"].asNumber(40));
  x += value("startParticleSize", size);
  x += value("startParticleSizeVariance", size / 4);
  x += value("finishParticleSize", size / 2);
  x += value("duration", rec["duration"].asNumber(-1));
  x += value("emitterType", 0);
  x += value("blendFuncSource", 1);
  x += value("blendFuncDestination", rec["additive"].truthy() ? 1 : 771);
  x += "</particleEmitterConfig>\n";
  return x;
}

std::string hexColor(const Value& rgb) {
  if (rgb.len() != 3) return "808080";
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02x%02x%02x", std::clamp(rgb[1].asInt(), 0, 255), std::clamp(rgb[2].asInt(), 0, 255),
                std::clamp(rgb[3].asInt(), 0, 255));
  return buf;
}

Value readJson(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return kelmora::json::decode(ss.str());
}

std::string labelOf(const Value& rec, const std::string& fallback) {
  return rec["label"].isString() ? rec["label"].asString() : fs::path(fallback).stem().string();
}

// One texture atlas: its frames shelf-packed one pixel apart in record order, the picture and
// its frame table. False when a file cannot be written.
bool writeAtlas(const fs::path& out, const Value& rec, TTF_Font* font, int& written) {
  std::string file = rec["file"].asString();
  std::string imageName = rec["image"].asString();
  Value frames = rec["frames"];
  if (file.empty() || imageName.empty() || !frames.isTable()) return true;
  // Shelf packing, one pixel apart, in manifest order.
  const int maxWidth = 2048;
  struct Placed {
    int x, y, w, h;
  };
  std::vector<Placed> placed;
  int x = 0, y = 0, shelf = 0, width = 0;
  for (std::size_t f = 1; f <= frames.len(); ++f) {
    Value fr = frames[static_cast<int>(f)];
    int w = std::clamp(fr["w"].asInt(64), 1, maxWidth), h = std::clamp(fr["h"].asInt(64), 1, 4096);
    if (x + w > maxWidth) {
      x = 0;
      y += shelf + 1;
      shelf = 0;
    }
    placed.push_back({x, y, w, h});
    x += w + 1;
    shelf = std::max(shelf, h);
    width = std::max(width, x);
  }
  int height = y + shelf;
  if (placed.empty() || height <= 0) return true;
  Image img(width, height);
  Value framesOut = Value::table();
  for (std::size_t f = 1; f <= frames.len(); ++f) {
    Value fr = frames[static_cast<int>(f)];
    const Placed& p = placed[f - 1];
    std::string name = fr["name"].asString();
    drawTile(img, p.x, p.y, p.w, p.h, fr["color"].asString("808080"), labelOf(fr, name), font);
    framesOut.set(name, Value::record({
                            {"frame", Value::record({{"x", p.x}, {"y", p.y}, {"w", p.w}, {"h", p.h}})},
                            {"rotated", false},
                            {"trimmed", false},
                            {"spriteSourceSize", Value::record({{"x", 0}, {"y", 0}, {"w", p.w}, {"h", p.h}})},
                            {"sourceSize", Value::record({{"w", p.w}, {"h", p.h}})},
                        }));
  }
  Value meta = Value::record({{"image", imageName},
                              {"size", Value::record({{"w", width}, {"h", height}})},
                              {"scale", rec["scale"].isNil() ? Value(1) : rec["scale"]},
                              {"format", "RGBA8888"}});
  Value doc = Value::record({{"frames", framesOut}, {"meta", meta}});
  if (!writeIfChanged(out / imageName, encodePng(img))) return false;
  if (!writeIfChanged(out / file, kelmora::json::encode(doc, {.pretty = true}))) return false;
  written += 2;
  return true;
}

// --- building skeletons ---------------------------------------------------------------------

// What the catalogue asks of one skeleton file: the footprint it stands on, its animations and
// the slots its construction shader works in.
struct SkeletonNeeds {
  std::string label;
  int w = 1, h = 1;
  int verticalSize = 5;
  std::string color = "8090a0";
  std::set<std::string> animations;
  std::set<std::string> slots;
};

// The kinds whose buildings switch to "work" while they work.
bool works(const std::string& type) {
  static const std::set<std::string> kinds = {"production", "car_factory", "extension", "powerplant", "oxygenplant",
                                              "space_food_factory", "fusion_cells_factory", "jump_drive",
                                              "expedition", "logistics", "main_warehouse", "shipyard"};
  return kinds.count(type) > 0;
}

std::string kindColor(const std::string& type) {
  if (type == "production" || type == "car_factory") return "a07840";
  if (type == "extension") return "70a050";
  if (type == "residence") return "c09070";
  if (type == "wonder") return "8060c0";
  if (type == "alien_hive") return "8a3a7a";
  if (type.empty()) return "607080";
  return "5080b0";
}

template <typename F>
void eachEntry(const Value& list, F&& f) {
  for (std::size_t i = 1; i <= list.len(); ++i) f(list[static_cast<int>(i)]);
}

void addAnimationNames(const Value& names, std::set<std::string>& into) {
  if (names.isString()) into.insert(names.asString());
  // A mapping record names its animation.
  if (names["animation"].isString()) into.insert(names["animation"].asString());
  eachEntry(names, [&](const Value& n) {
    if (n.isString()) into.insert(n.asString());
  });
}

// Every skeleton file that the catalogue's layers name, with what its records ask of it.
std::map<std::string, SkeletonNeeds> skeletonNeeds(const Value& catalogue) {
  std::map<std::string, SkeletonNeeds> needs;
  catalogue.tablePtr()->forEach([&](const Value& id, const Value& record) {
    const std::string type = record["type"].asString("");
    const bool buildable = !type.empty() && type != "road";
    std::vector<Value> rotations;
    if (record["variations"].isTable()) {
      eachEntry(record["variations"], [&](const Value& v) { eachEntry(v["rotations"], [&](const Value& r) { rotations.push_back(r); }); });
    } else {
      eachEntry(record["rotations"], [&](const Value& r) { rotations.push_back(r); });
    }
    for (const Value& rotation : rotations) {
      std::string shaderSlot = rotation["construction_shader"]["building_slot"].asString("building");
      bool first = true;
      eachEntry(rotation["layers"], [&](const Value& layer) {
        const std::string file = layer["spine"]["file"].asString("");
        if (file.empty()) return;
        SkeletonNeeds& n = needs[file];
        if (n.label.empty()) {
          n.label = id.toString();
          n.color = kindColor(type);
        }
        n.w = std::max(n.w, rotation["size"][1].asInt(1));
        n.h = std::max(n.h, rotation["size"][2].asInt(1));
        n.verticalSize = record["vertical_size"].asInt(5);
        n.animations.insert("idle");
        Value mapped = layer["spine"]["animations"];
        if (auto t = mapped.tablePtr()) t->forEach([&](const Value&, const Value& names) { addAnimationNames(names, n.animations); });
        // The main warehouse's charging bays: each bay skeleton shows its exoskeleton coming and
        // going, and the main skeleton has a progress and an empty animation per bay.
        if (type == "main_warehouse") {
          if (first) {
            for (int bay = 1; bay <= 3; ++bay) {
              const std::string station = "charging_station_" + std::to_string(bay);
              n.animations.insert({station + "_progress", station + "_void"});
            }
          } else {
            n.animations.insert({"charging", "state_hidden", "teleport_in", "teleport_out"});
          }
        }
        // The bays, shadows and other extra layers keep to their own animations.
        if (!first) return;
        first = false;
        n.slots.insert(buildable ? shaderSlot : std::string("building"));
        if (buildable) {
          n.animations.insert({"construction", "location"});
          if (!record["mine"].truthy()) n.animations.insert("placing");
        }
        if (works(type)) n.animations.insert("work");
        if (record["shop_animation"].truthy()) n.animations.insert("shop");
        if (type == "garage") n.animations.insert("charging");
        if (type == "jump_drive") n.animations.insert("incoming");
        if (type == "wonder") {
          for (int s = 0; s <= 10; ++s) n.animations.insert("stage_" + std::string(s < 10 ? "0" : "") + std::to_string(s));
        }
      });
    }
  });
  return needs;
}

// A Spine JSON skeleton standing on a footprint of w by h cells: its root is the footprint's
// lowest corner, one slot per shader slot shows an atlas frame sized to the footprint and its
// height, and every animation gently breathes for one second, so it has a length.
std::string skeletonDocument(const SkeletonNeeds& n, const std::string& framePrefix, int& width, int& height) {
  width = (n.w + n.h) * 64;
  height = (n.w + n.h) * 48 + n.verticalSize * 24;
  Value bones = Value::list({Value::record({{"name", "root"}}),
                             Value::record({{"name", "body"}, {"parent", "root"}, {"x", 32 * (n.h - n.w)},
                                            {"y", height / 2}})});
  Value slots = Value::table();
  Value skin = Value::table();
  for (const std::string& slot : n.slots) {
    const std::string attachment = framePrefix + "_" + slot;
    slots.append(Value::record({{"name", slot}, {"bone", "body"}, {"attachment", attachment}}));
    skin.set(slot, Value::record({{attachment, Value::record({{"width", width}, {"height", height}})}}));
  }
  Value animations = Value::table();
  for (const std::string& name : n.animations) {
    Value scale = Value::list({Value::record({{"time", 0}, {"x", 1}, {"y", 1}}),
                               Value::record({{"time", 0.5}, {"x", 1}, {"y", 1.02}}),
                               Value::record({{"time", 1}, {"x", 1}, {"y", 1}})});
    animations.set(name, Value::record({{"bones", Value::record({{"body", Value::record({{"scale", scale}})}})}}));
  }
  Value doc = Value::record({{"skeleton", Value::record({{"spine", "2.1.27"}, {"width", width}, {"height", height}})},
                             {"bones", bones},
                             {"slots", slots},
                             {"skins", Value::record({{"default", skin}})},
                             {"animations", animations}});
  return kelmora::json::encode(doc, {.pretty = true});
}

// One screen skeleton of the "ui_skeletons" list: writes its document and its box images.
bool writeUiSkeleton(const fs::path& source, const fs::path& out, const Value& rec, TTF_Font* font, int& written) {
  const std::string file = rec["file"].asString("");
  // A skeleton the bundle ships is the real one.
  if (file.empty() || fs::exists(source / file)) return true;
  const std::string prefix = fs::path(file).replace_extension().generic_string();
  const int width = std::clamp(rec["w"].asInt(200), 1, 4096), height = std::clamp(rec["h"].asInt(200), 1, 4096);
  Value slots = Value::table();
  Value skins = Value::record({{"default", Value::table()}});
  auto skinTable = [&](const std::string& name) {
    if (!skins[name].isTable()) skins.set(name, Value::table());
    return skins[name];
  };
  auto image = [&](const std::string& name, int w, int h, const std::string& color, const std::string& label,
                   bool hidden) {
    Image img(w, h);
    if (!hidden || color != "none") drawTile(img, 0, 0, w, h, color, label, font);
    ++written;
    return writeIfChanged(out / (name + ".png"), encodePng(img));
  };
  bool ok = true;
  std::set<std::string> hiddenBoxes;
  // Boxes that a "fill" animation grows hang on bones of their own at their left edges.
  std::set<std::string> filled;
  eachEntry(rec["animations"], [&](const Value& entry) {
    if (entry["fill"].isString()) filled.insert(entry["fill"].asString());
  });
  Value bones = Value::list({Value::record({{"name", "root"}}), Value::record({{"name", "main"}, {"parent", "root"}})});
  eachEntry(rec["boxes"], [&](const Value& box) {
    const std::string slot = box["slot"].asString("");
    if (slot.empty()) return;
    const int w = std::clamp(box["w"].asInt(64), 1, 4096), h = std::clamp(box["h"].asInt(64), 1, 4096);
    const std::string name = prefix + "/" + slot;
    // The attachment's own name where the screen's code sets an attachment by name.
    const std::string attachment = box["attachment"].asString(name);
    const bool hidden = box["hidden"].truthy();
    const std::string label = box["label"].asString(slot);
    ok = ok && image(name, w, h, box["color"].asString("808080"), label, hidden);
    const bool fills = filled.count(slot) > 0;
    if (fills) {
      bones.append(Value::record({{"name", "fill_" + slot}, {"parent", "main"},
                                  {"x", box["x"].asNumber(0) - w / 2.0}, {"y", box["y"].asNumber(0)}}));
    }
    Value slotRecord = Value::record({{"name", slot}, {"bone", fills ? "fill_" + slot : std::string("main")}, {"attachment", attachment}});
    if (hidden) {
      // See-through until an animation shows it (a press highlight, a star won).
      slotRecord.set("color", "ffffff00");
      hiddenBoxes.insert(slot);
    } else if (box["alpha"].isNumber()) {
      const int a = static_cast<int>(std::lround(std::clamp(box["alpha"].asNumber(), 0.0, 1.0) * 255));
      char hex[9];
      std::snprintf(hex, sizeof hex, "ffffff%02x", a);
      slotRecord.set("color", std::string(hex));
    }
    slots.append(slotRecord);
    auto region = [&](const std::string& imageName) {
      if (fills) return Value::record({{"name", imageName}, {"x", w / 2.0}, {"y", 0}, {"width", w}, {"height", h}});
      return Value::record({{"name", imageName}, {"x", box["x"].asNumber(0)}, {"y", box["y"].asNumber(0)},
                            {"width", w}, {"height", h}});
    };
    skinTable("default").set(slot, Value::record({{attachment, region(name)}}));
    if (auto t = box["skins"].tablePtr()) {
      t->forEach([&](const Value& skin, const Value& color) {
        const std::string skinned = name + "_" + skin.toString();
        // A skin's entry is a colour, {"color", "label"}, or "none" for nothing drawn.
        const Value c = color.isTable() ? color["color"] : color;
        ok = ok && image(skinned, w, h, c.asString("808080"), color["label"].asString(label),
                         hidden || c == Value("none"));
        skinTable(skin.toString()).set(slot, Value::record({{attachment, region(skinned)}}));
      });
    }
  });
  // Texts of one skin show only in it; the others show in every skin.
  std::set<std::string> skinnedTexts, hiddenTexts;
  eachEntry(rec["texts"], [&](const Value& text) {
    const std::string tag = text["tag"].asString("");
    if (tag.empty()) return;
    const std::string slot = "_text_" + tag + text["options"].asString("");
    if (text["skin"].isString()) skinnedTexts.insert(slot);
    Value slotRecord = Value::record({{"name", slot}, {"bone", "main"}, {"attachment", "empty"}});
    // A hidden text is see-through until an animation shows it.
    if (text["hidden"].truthy()) {
      slotRecord.set("color", "ffffff00");
      hiddenTexts.insert(slot);
    }
    slots.append(slotRecord);
    Value region = Value::record({{"x", text["x"].asNumber(0)}, {"y", text["y"].asNumber(0)},
                                  {"width", text["w"].asNumber(200)}, {"height", text["h"].asNumber(60)}});
    skinTable(text["skin"].asString("default")).set(slot, Value::record({{"empty", region}}));
  });
  // Every skin shows the default's boxes unless it has its own.
  skins.tablePtr()->forEach([&](const Value& name, const Value& skin) {
    if (name == Value("default")) return;
    skins["default"].tablePtr()->forEach([&](const Value& slot, const Value& attachments) {
      if (skin[slot].isNil() && !skinnedTexts.count(slot.toString())) skin.set(slot, attachments);
    });
  });
  Value animations = Value::table();
  eachEntry(rec["animations"], [&](const Value& entry) {
    // {"name", "hide": [slots], "show": [slots]}: takes those slots' boxes away or puts them back
    // (a box taken away draws nothing and takes no touch), and nothing else.
    // {"name", "fill": slot}: the slot's box grows from its left edge to its full width in 1 s.
    if (entry.isTable() && entry["fill"].isString()) {
      Value scale = Value::list({Value::record({{"time", 0}, {"x", 0.001}, {"y", 1}}), Value::record({{"time", 1}, {"x", 1}, {"y", 1}})});
      animations.set(entry["name"].toString(),
                     Value::record({{"bones", Value::record({{"fill_" + entry["fill"].asString(), Value::record({{"scale", scale}})}})}}));
      return;
    }
    if (entry.isTable()) {
      Value timelines = Value::table();
      auto key = [&](const Value& list, bool show) {
        eachEntry(list, [&](const Value& slot) {
          Value frame = Value::record({{"time", 0}});
          // Put back: the slot's own attachment, a box's image or a text's empty one.
          eachEntry(slots, [&](const Value& own) {
            if (show && own["name"] == slot) frame.set("name", own["attachment"]);
          });
          Value timeline = Value::record({{"attachment", Value::list({frame})}});
          if (show && (hiddenTexts.count(slot.toString()) || hiddenBoxes.count(slot.toString())))
            timeline.set("color", Value::list({Value::record({{"time", 0}, {"color", "ffffffff"}})}));
          timelines.set(slot, timeline);
        });
      };
      key(entry["hide"], false);
      key(entry["show"], true);
      animations.set(entry["name"].toString(), Value::record({{"slots", timelines}}));
      return;
    }
    const Value& name = entry;
    const bool out = name == Value("disappear") || name == Value("hide");
    Value scale = Value::list({Value::record({{"time", 0}, {"x", out ? 1 : 0.9}, {"y", out ? 1 : 0.9}}),
                               Value::record({{"time", 0.3}, {"x", out ? 0.9 : 1}, {"y", out ? 0.9 : 1}})});
    animations.set(name.toString(), Value::record({{"bones", Value::record({{"main", Value::record({{"scale", scale}})}})}}));
  });
  Value doc = Value::record({{"skeleton", Value::record({{"spine", "2.1.27"}, {"width", width}, {"height", height}})},
                             {"bones", bones},
                             {"slots", slots},
                             {"skins", skins},
                             {"animations", animations}});
  ++written;
  return ok && writeIfChanged(out / file, kelmora::json::encode(doc, {.pretty = true}));
}


// --- ship skeletons ---------------------------------------------------------------------------

// Whether (x, y) lies inside the polygon (even-odd rule).
bool insidePolygon(const std::vector<std::pair<double, double>>& poly, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const auto [xi, yi] = poly[i];
    const auto [xj, yj] = poly[j];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

// Fills polygons given in hull units (u from the tail 0 to the nose 1, v across from -1 to 1)
// into the image, with a darker rim `rim` pixels wide when rim > 0.
void fillHull(Image& img, const std::vector<std::vector<std::pair<double, double>>>& polys, const std::string& color,
              int rim) {
  unsigned r, g, b;
  parseColor(color, r, g, b);
  std::vector<std::vector<std::pair<double, double>>> pixels;
  for (const auto& poly : polys) {
    std::vector<std::pair<double, double>> p;
    for (const auto& [u, v] : poly) p.emplace_back(u * (img.w - 1), (1 - (v + 1) / 2) * (img.h - 1));
    pixels.push_back(p);
  }
  auto in = [&](double x, double y) {
    for (const auto& p : pixels) {
      if (insidePolygon(p, x, y)) return true;
    }
    return false;
  };
  for (int y = 0; y < img.h; ++y) {
    for (int x = 0; x < img.w; ++x) {
      if (!in(x + 0.5, y + 0.5)) continue;
      const bool edge = rim > 0 && (!in(x + 0.5 - rim, y + 0.5) || !in(x + 0.5 + rim, y + 0.5) ||
                                    !in(x + 0.5, y + 0.5 - rim) || !in(x + 0.5, y + 0.5 + rim));
      if (edge) img.put(x, y, r * 3 / 5, g * 3 / 5, b * 3 / 5, 255);
      else img.put(x, y, r, g, b, 255);
    }
  }
}

using Polygon = std::vector<std::pair<double, double>>;

Polygon mirrored(const Polygon& half) {
  Polygon all = half;
  for (auto it = half.rbegin(); it != half.rend(); ++it) {
    if (it->second != 0) all.emplace_back(it->first, -it->second);
  }
  return all;
}

// The silhouette of a hull class (1 to 5): a nose, a body and swept wings; raiders' are jagged.
Polygon hullShape(int hullClass, bool pirate) {
  const double sweep = 0.05 * (hullClass - 1);
  if (pirate) {
    return mirrored({{1.0, 0}, {0.75, 0.3}, {0.6, 0.25}, {0.45, 1.0 - sweep}, {0.35, 0.55}, {0.12, 0.95}, {0.18, 0.35},
                     {0.0, 0.45}, {0.05, 0}});
  }
  return mirrored({{1.0, 0}, {0.7, 0.25}, {0.45, 0.3}, {0.35 - sweep, 1.0}, {0.15 - sweep, 1.0}, {0.2, 0.35},
                   {0.0, 0.3}, {0.0, 0}});
}

// The team's markings over a hull: a stripe on each wing and one down the spine.
std::vector<Polygon> markings(int hullClass, bool pirate) {
  const double sweep = pirate ? 0 : 0.05 * (hullClass - 1);
  Polygon wing = {{0.2 - sweep / 2, 0.5}, {0.36 - sweep / 2, 0.5}, {0.34 - sweep, 0.9}, {0.18 - sweep, 0.9}};
  Polygon other;
  for (const auto& [u, v] : wing) other.emplace_back(u, -v);
  Polygon spine = {{0.45, 0.07}, {0.88, 0.03}, {0.88, -0.03}, {0.45, -0.07}};
  return {wing, other, spine};
}

Value keyColor(double time, const char* color) { return Value::record({{"time", time}, {"color", color}}); }
Value keyScale(double time, double x, double y) { return Value::record({{"time", time}, {"x", x}, {"y", y}}); }

bool writeShipSkeleton(const fs::path& source, const fs::path& out, const Value& rec, TTF_Font* font, int& written) {
  const std::string file = rec["file"].asString("");
  // A skeleton the bundle ships is the real one.
  if (file.empty() || fs::exists(source / file)) return true;
  const std::string prefix = fs::path(file).replace_extension().generic_string();
  auto region = [](const std::string& name, double x, double y, int w, int h) {
    return Value::record({{"name", name}, {"x", x}, {"y", y}, {"width", w}, {"height", h}});
  };
  bool ok = true;
  auto image = [&](const std::string& name, const Image& img) {
    ++written;
    ok = ok && writeIfChanged(out / (name + ".png"), encodePng(img));
  };
  Value animations = Value::table();
  Value doc;
  if (rec["kind"] == Value("thrusters")) {
    const int w = 140, h = 56;
    Image flame(w, h);
    unsigned r, g, b;
    parseColor(rec["color"].asString("ffa040"), r, g, b);
    // Bright at the nozzle (the right edge), thinning to a tip on the left.
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const double t = static_cast<double>(x) / (w - 1);
        const double half = (h / 2.0) * (0.25 + 0.75 * t);
        const double dy = std::abs(y + 0.5 - h / 2.0);
        if (dy > half) continue;
        const double core = 1 - dy / half;
        const unsigned a = static_cast<unsigned>(255 * std::min(1.0, t * 1.6) * (0.35 + 0.65 * core));
        flame.put(x, y, std::min(255u, r + static_cast<unsigned>(80 * core)), std::min(255u, g + static_cast<unsigned>(90 * core)),
                  std::min(255u, b + static_cast<unsigned>(60 * core)), a);
      }
    }
    image(prefix + "/flame", flame);
    struct Length {
      const char* name;
      double scale;
    };
    for (const Length l : {Length{"idle", 0.25}, Length{"fly_50", 0.6}, Length{"fly_100", 1.0}, Length{"idle_space_map", 0.45}}) {
      Value scale = Value::list({keyScale(0, l.scale, 1), keyScale(0.15, l.scale * 0.9, 0.95), keyScale(0.3, l.scale, 1)});
      animations.set(l.name, Value::record({{"bones", Value::record({{"root", Value::record({{"scale", scale}})}})}}));
    }
    doc = Value::record(
        {{"skeleton", Value::record({{"spine", "2.1.27"}, {"width", w}, {"height", h}})},
         {"bones", Value::list({Value::record({{"name", "root"}})})},
         {"slots", Value::list({Value::record({{"name", "flame"}, {"bone", "root"}, {"attachment", "flame"}})})},
         {"skins", Value::record({{"default", Value::record({{"flame", Value::record({{"flame", region(prefix + "/flame", -w / 2.0, 0, w, h)}})}})}})},
         {"animations", animations}});
  } else {
    const bool pirate = rec["look"] == Value("pirate");
    const std::string hullColor = rec["hull"].asString(pirate ? "5c4a44" : "8c96a0");
    const int lengths[] = {220, 270, 290, 340, 400};
    const int widths[] = {130, 150, 170, 190, 210};
    Value hullSkin = Value::table(), colourSkin = Value::table();
    for (int c = 1; c <= 5; ++c) {
      const int w = lengths[c - 1], h = widths[c - 1];
      const std::string n = std::string(pirate ? "pirate_0" : "ship_0") + std::to_string(c);
      Image hull(w, h);
      fillHull(hull, {hullShape(c, pirate)}, hullColor, 2);
      drawLabel(hull, w / 2, h / 3, w / 3, h / 3, n, font);
      image(prefix + "/" + n, hull);
      Image colour(w, h);
      fillHull(colour, markings(c, pirate), "ffffff", 0);
      image(prefix + "/" + n + "_colour", colour);
      hullSkin.set(n, region(prefix + "/" + n, 0, 0, w, h));
      colourSkin.set(n + "_colour", region(prefix + "/" + n + "_colour", 0, 0, w, h));
      // The class's look: its hull, its markings and the thrusters at its tail.
      const std::string sw = "ship_0" + std::to_string(c) + "_switch";
      Value slots = Value::record(
          {{"hull", Value::record({{"attachment", Value::list({Value::record({{"time", 0}, {"name", n}})})}})},
           {"ship_colour", Value::record({{"attachment", Value::list({Value::record({{"time", 0}, {"name", n + "_colour"}})})}})}});
      Value engine = Value::list({Value::record({{"time", 0}, {"x", -(w - lengths[0]) / 2.0}, {"y", 0}}),
                                  Value::record({{"time", 0.1}, {"x", -(w - lengths[0]) / 2.0}, {"y", 0}})});
      animations.set(sw, Value::record({{"slots", slots}, {"bones", Value::record({{"engine", Value::record({{"translate", engine}})}})}}));
      animations.set("player_glow_ship_0" + std::to_string(c),
                     Value::record({{"slots", Value::record({{"glow", Value::record({{"color", Value::list({keyColor(0, "7fdcff30"), keyColor(0.75, "7fdcff90"), keyColor(1.5, "7fdcff30")})}})}})}}));
    }
    animations.set("player_glow_station",
                   Value::record({{"slots", Value::record({{"glow", Value::record({{"color", Value::list({keyColor(0, "7fdcff30"), keyColor(0.75, "7fdcff90"), keyColor(1.5, "7fdcff30")})}})}})}}));
    animations.set("player_glow_none",
                   Value::record({{"slots", Value::record({{"glow", Value::record({{"color", Value::list({keyColor(0, "ffffff00"), keyColor(0.1, "ffffff00")})}})}})}}));
    // The halo: soft white, brightest at the middle.
    const int gw = 520, gh = 300;
    Image glow(gw, gh);
    for (int y = 0; y < gh; ++y) {
      for (int x = 0; x < gw; ++x) {
        const double dx = (x + 0.5 - gw / 2.0) / (gw / 2.0), dy = (y + 0.5 - gh / 2.0) / (gh / 2.0);
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d < 1) glow.put(x, y, 255, 255, 255, static_cast<unsigned>(255 * (1 - d) * (1 - d)));
      }
    }
    image(prefix + "/glow", glow);
    Image marker(8, 8);
    image(prefix + "/empty", marker);
    auto fade = [&](std::initializer_list<std::pair<double, const char*>> keys) {
      Value list = Value::table();
      for (const auto& [t, c] : keys) list.append(keyColor(t, c));
      return Value::record({{"hull", Value::record({{"color", list}})}, {"ship_colour", Value::record({{"color", list}})}});
    };
    auto rootScale = [&](Value keys) { return Value::record({{"root", Value::record({{"scale", keys}})}}); };
    animations.set("warp_in", Value::record({{"bones", rootScale(Value::list({keyScale(0, 0.05, 0.05), keyScale(0.6, 1.15, 1.15), keyScale(1, 1, 1)}))},
                                             {"slots", fade({{0, "ffffff00"}, {0.5, "ffffffff"}})}}));
    animations.set("appear", Value::record({{"bones", rootScale(Value::list({keyScale(0, 1, 1), keyScale(0.1, 1, 1)}))},
                                            {"slots", fade({{0, "ffffffff"}, {0.1, "ffffffff"}})}}));
    animations.set("warp_out", Value::record({{"bones", rootScale(Value::list({keyScale(0, 1, 1), keyScale(0.3, 0.9, 0.9), keyScale(1, 3, 0.02)}))},
                                              {"slots", fade({{0, "ffffffff"}, {0.5, "ffffffff"}, {1, "ffffff00"}})}}));
    animations.set("hide", Value::record({{"slots", fade({{0, "ffffffff"}, {0.5, "ffffff00"}})}}));
    // The space map's looks: hidden at once, shown as in a battle, bobbing, and a warp out.
    animations.set("hide_instant", Value::record({{"slots", fade({{0, "ffffff00"}, {0.05, "ffffff00"}})}}));
    animations.set("appear_space_map", animations["appear"]);
    animations.set("warp_out_space_map", animations["warp_out"]);
    animations.set("hit", Value::record({{"slots", Value::record({{"hull", Value::record({{"color", Value::list({keyColor(0, "ffffffff"), keyColor(0.1, "ff9090ff"), keyColor(0.3, "ffffffff")})}})}})}}));
    Value bob = Value::list({Value::record({{"time", 0}, {"x", 0}, {"y", 0}}), Value::record({{"time", 1}, {"x", 0}, {"y", 3}}),
                             Value::record({{"time", 2}, {"x", 0}, {"y", 0}})});
    animations.set("idle", Value::record({{"bones", Value::record({{"hull", Value::record({{"translate", bob}})}})}}));
    animations.set("idle_space_map", animations["idle"]);
    const std::string first = pirate ? "pirate_01" : "ship_01";
    Value skin = Value::record({{"glow", Value::record({{"glow", region(prefix + "/glow", 0, 0, gw, gh)}})},
                                {"thrusters", Value::record({{"thrusters", region(prefix + "/empty", 0, 0, 8, 8)}})},
                                {"hull", hullSkin},
                                {"ship_colour", colourSkin},
                                {"slot_1", Value::record({{"slot_1", region(prefix + "/empty", 0, 0, 8, 8)}})}});
    doc = Value::record(
        {{"skeleton", Value::record({{"spine", "2.1.27"}, {"width", lengths[4]}, {"height", widths[4]}})},
         {"bones", Value::list({Value::record({{"name", "root"}}), Value::record({{"name", "hull"}, {"parent", "root"}}),
                                Value::record({{"name", "engine"}, {"parent", "hull"}, {"x", -lengths[0] / 2.0 + 8}})})},
         {"slots", Value::list({Value::record({{"name", "glow"}, {"bone", "root"}, {"attachment", "glow"}, {"color", "ffffff00"}}),
                                Value::record({{"name", "thrusters"}, {"bone", "engine"}, {"attachment", "thrusters"}}),
                                Value::record({{"name", "hull"}, {"bone", "hull"}, {"attachment", first}}),
                                Value::record({{"name", "ship_colour"}, {"bone", "hull"}, {"attachment", first + "_colour"}}),
                                Value::record({{"name", "slot_1"}, {"bone", "hull"}, {"attachment", "slot_1"}})})},
         {"skins", Value::record({{"default", skin}})},
         {"animations", animations}});
  }
  ++written;
  return ok && writeIfChanged(out / file, kelmora::json::encode(doc, {.pretty = true}));
}
}  // namespace

// A diamond filling a w x h box at (ox, oy), with an edge a shade darker.
void drawDiamond(Image& img, int ox, int oy, int w, int h, const std::string& color, unsigned alpha, int edge) {
  unsigned r, g, b;
  parseColor(color, r, g, b);
  const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double d = std::abs(x - cx) / (w / 2.0) + std::abs(y - cy) / (h / 2.0);
      if (d > 1) continue;
      const bool rim = d > 1 - edge * 2.0 / h;
      img.put(ox + x, oy + y, rim ? r * 3 / 5 : r, rim ? g * 3 / 5 : g, rim ? b * 3 / 5 : b, rim ? 255 : alpha);
    }
  }
}

// The same stream of draws on every build.
struct Lcg {
  std::uint64_t state;
  std::uint32_t next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33);
  }
  int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

// The colony map: its markup (isometric Tiled JSON, layer "TILES"), the background map drawn
// from the same tiles, its ground tiles, its decorations and the grid overlay textures.
bool writeColonyMap(const fs::path& out, const Value& rec, TTF_Font* font, int& written) {
  const int n = rec["size"].asInt(0);
  if (n < 8 || n > 1024) {
    std::fprintf(stderr, "bundlegen: colony map size %d out of range\n", n);
    return false;
  }
  const int rim = rec["rim"].asInt(2), border = rec["border"].asInt(2);
  // Markup ids: 0 and 42 no ground, 40 and 41 unexplored buildable ground, 43 walkable ground.
  std::vector<int> markup(static_cast<std::size_t>(n) * n, 40);
  Lcg lcg{static_cast<std::uint64_t>(rec["seed"].asInt(1))};
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const int edge = std::min({x, y, n - 1 - x, n - 1 - y});
      int& id = markup[static_cast<std::size_t>(y) * n + x];
      if (edge < border) id = 0;
      else if (edge < border + rim) id = 42;
      else if (lcg.below(7) == 0) id = 41;
    }
  }
  eachEntry(rec["walkable"], [&](const Value& box) {
    const int x0 = std::max(0, box[1].asInt()), y0 = std::max(0, box[2].asInt());
    const int x1 = std::min(n - 1, box[3].asInt()), y1 = std::min(n - 1, box[4].asInt());
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        int& id = markup[static_cast<std::size_t>(y) * n + x];
        if (id == 40 || id == 41) id = 43;
      }
    }
  });
  Value markupData = Value::table();
  for (int id : markup) markupData.append(id);
  Value markupDoc = Value::record({{"orientation", "isometric"}, {"width", n}, {"height", n}, {"tilewidth", 128},
                                   {"tileheight", 96},
                                   {"layers", Value::list({Value::record({{"type", "tilelayer"}, {"name", "TILES"},
                                                                          {"width", n}, {"height", n},
                                                                          {"data", markupData}})})}});
  if (!writeIfChanged(out / rec["markup"].asString("map_markup.json"), kelmora::json::encode(markupDoc))) return false;
  ++written;

  // Ground tiles, one per kind of markup ground: rock, ground, path.
  const fs::path background = rec["background"].asString("map/map_huge/map_huge_isometric.json");
  const fs::path folder = background.parent_path();
  const Value ground = rec["ground"];
  const int tw = 128, th = 96;
  {
    Image tiles(3 * tw, th);
    for (int k = 0; k < 3; ++k) drawDiamond(tiles, k * tw, 0, tw, th, ground[k + 1].asString("606060"), 255, 2);
    if (!writeIfChanged(out / folder / "ground.png", encodePng(tiles))) return false;
    ++written;
  }
  Value groundData = Value::table();
  for (int id : markup) groundData.append(id == 43 ? 3 : (id == 40 || id == 41) ? 2 : 1);

  // Decorations: labelled images scattered over the ground, in the layer ordered with the map.
  Value decorTiles = Value::table();
  std::vector<std::string> names;
  const Value decorations = rec["decorations"];
  eachEntry(decorations["images"], [&](const Value& d) {
    const std::string name = d["name"].asString();
    const int w = d["w"].asInt(48), h = d["h"].asInt(64);
    if (name.empty() || w <= 0 || h <= 0 || w > 1024 || h > 1024) return;
    Image img(w, h);
    drawTile(img, 0, 0, w, h, d["color"].asString("40a040"), fs::path(name).stem().string(), font);
    if (!writeIfChanged(out / folder / name, encodePng(img))) return;
    ++written;
    decorTiles.set(std::to_string(names.size()), Value::record({{"image", name}, {"imagewidth", w}, {"imageheight", h}}));
    names.push_back(name);
  });
  const int decorFirst = 10;
  Value objects = Value::table();
  const int each = decorations["each"].asInt(0);
  for (std::size_t k = 0; k < names.size(); ++k) {
    for (int i = 0; i < each; ++i) {
      // A tile of ground, not the rim: Tiled's isometric object positions count tile heights.
      const int x = border + rim + lcg.below(n - 2 * (border + rim)), y = border + rim + lcg.below(n - 2 * (border + rim));
      if (markup[static_cast<std::size_t>(y) * n + x] == 43) continue;
      objects.append(Value::record({{"gid", decorFirst + static_cast<int>(k)}, {"x", (x + 0.5) * th}, {"y", (y + 0.5) * th},
                                    {"width", 0}, {"height", 0}}));
    }
  }
  Value doc = Value::record(
      {{"orientation", "isometric"}, {"renderorder", "right-down"}, {"width", n}, {"height", n}, {"tilewidth", tw},
       {"tileheight", th},
       {"tilesets", Value::list({Value::record({{"firstgid", 1}, {"name", "ground"}, {"image", "ground.png"},
                                                {"imagewidth", 3 * tw}, {"imageheight", th}, {"tilewidth", tw},
                                                {"tileheight", th}}),
                                 Value::record({{"firstgid", decorFirst}, {"name", "decorations"}, {"tilewidth", tw},
                                                {"tileheight", th}, {"tiles", decorTiles}})})},
       {"layers", Value::list({Value::record({{"type", "tilelayer"}, {"name", "ground"}, {"width", n}, {"height", n},
                                              {"x", 0}, {"y", 0}, {"data", groundData}}),
                               Value::record({{"type", "objectgroup"}, {"name", "ZORDERED"}, {"objects", objects}})})}});
  if (!writeIfChanged(out / background, kelmora::json::encode(doc))) return false;
  ++written;

  // Grid overlays: one tile per kind from 1 on, in one row, numbered.
  bool ok = true;
  eachEntry(rec["grid_textures"], [&](const Value& g) {
    const std::string file = g["file"].asString();
    const Value colors = g["colors"];
    if (file.empty() || !ok) return;
    const int count = static_cast<int>(colors.len());
    Image img(std::max(1, count) * tw, th);
    for (int k = 0; k < count; ++k) {
      drawDiamond(img, k * tw, 0, tw, th, colors[k + 1].asString("ffffff"), static_cast<unsigned>(g["alpha"].asInt(96)), 3);
      drawLabel(img, k * tw + tw / 3, th / 3, tw / 3, th / 3, std::to_string(k + 1), font);
    }
    ok = writeIfChanged(out / file, encodePng(img));
    ++written;
  });
  return ok;
}

// --- the fight's looks ------------------------------------------------------------------------------
//   "fight_looks": {"qualities": "config/settings/collectables.json",
//                   "parts": [{"file": "spacecrafts/weapons.json", "look": "turret", "catalogue": "config/space_items.json"}],
//                   "station": {"file": "spacecrafts/station.json", "hull": "8c96a0"},
//                   "laser": {"file": "spacecrafts/animations/laser.json", "frames": 4, "color": "9fe8ff"},
//                   "images": [{"file": "...png", "w": 64, "h": 43, "shape": "ball", "color": "ffffff", "alpha": 1}]}
//              Ship part skeletons (one skin per quality of `space_qualities`, its colour on the
//              part; every animation the catalogue's records of that file name, and show, fire, hit
//              and idle: a "turret" points its barrel along +x and recoils when it fires, a "module"
//              is a square box), the station's skeleton (a ring with the slots station_colour_1 to
//              _4 and module_1_colour to module_7_colour for the team's tint, glow and slot_1), the
//              beam's frame animation "shoot" and images of the shapes ball (a soft-edged ellipse),
//              glow (a radial haze), beam (bright along its middle row, for stretching along x), bar
//              (a rounded bar, with a darker rim when "rim"), emblem (a pennant with a label) and
//              arc (a crescent along the right edge, the shield's flash), each at "alpha".

Image shapeImage(const Value& rec, TTF_Font* font) {
  const int w = std::clamp(rec["w"].asInt(64), 1, 2048), h = std::clamp(rec["h"].asInt(64), 1, 2048);
  unsigned r, g, b;
  parseColor(rec["color"].asString("ffffff"), r, g, b);
  Image img(w, h);
  const std::string shape = rec["shape"].asString("bar");
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double u = (x + 0.5) / w * 2 - 1, v = (y + 0.5) / h * 2 - 1;  // -1 to 1 across
      double a = 0;
      unsigned pr = r, pg = g, pb = b;
      if (shape == "ball") {
        const double d = std::hypot(u, v);
        a = std::clamp((1 - d) * 6, 0.0, 1.0);
        const double shine = std::clamp(1 - std::hypot(u - 0.3, v + 0.3) * 1.6, 0.0, 1.0);
        pr = std::min(255u, r + static_cast<unsigned>(90 * shine));
        pg = std::min(255u, g + static_cast<unsigned>(90 * shine));
        pb = std::min(255u, b + static_cast<unsigned>(90 * shine));
      } else if (shape == "glow") {
        const double d = std::clamp(1 - std::hypot(u, v), 0.0, 1.0);
        a = d * d;
      } else if (shape == "beam") {
        const double d = std::clamp(1 - std::abs(v), 0.0, 1.0);
        a = std::pow(d, 1.5);
        const double core = std::pow(d, 8);
        pr = std::min(255u, r + static_cast<unsigned>(255 * core));
        pg = std::min(255u, g + static_cast<unsigned>(255 * core));
        pb = std::min(255u, b + static_cast<unsigned>(255 * core));
      } else if (shape == "arc") {
        // A crescent hugging the right edge: bright at the rim, fading inward and to the tips.
        const double rx = (x + 0.5 - w * 0.15) / (w * 0.85), ry = v;
        const double d = std::hypot(rx, ry);
        a = std::clamp(1 - std::abs(d - 0.95) * 8, 0.0, 1.0) * std::clamp(1 - std::abs(ry), 0.0, 1.0) * (rx > 0);
      } else if (shape == "emblem") {
        // A pennant: a square top and a point below.
        const bool in = std::abs(u) < 0.9 && (v < 0.3 || std::abs(u) < 0.9 * (1 - (v - 0.3) / 0.7));
        const bool rim = in && !(std::abs(u) < 0.75 && (v < 0.25 || std::abs(u) < 0.75 * (1 - (v - 0.25) / 0.6)) && v > -0.85);
        a = in ? 1 : 0;
        if (rim) pr = pg = pb = 240;
      } else {
        const double ex = std::max(0.0, std::abs(u) * w / 2 - (w / 2.0 - h / 2.0)) / (h / 2.0);
        const double d = std::hypot(ex, v);
        a = d <= 1 ? 1 : 0;
        if (d > 0.7 && rec["rim"].truthy()) pr = r * 3 / 5, pg = g * 3 / 5, pb = b * 3 / 5;
      }
      a *= rec["alpha"].asNumber(1);
      if (a > 0) img.put(x, y, pr, pg, pb, static_cast<unsigned>(std::clamp(a, 0.0, 1.0) * 255));
    }
  }
  if (shape == "emblem") drawLabel(img, w / 6, h / 8, w * 2 / 3, h / 2, rec["label"].asString(""), font);
  return img;
}

bool writeFightLooks(const fs::path& source, const fs::path& out, const Value& rec, TTF_Font* font, int& written) {
  bool ok = true;
  auto save = [&](const std::string& name, const Image& img) {
    ++written;
    ok = ok && writeIfChanged(out / name, encodePng(img));
  };
  auto region = [](const std::string& name, double x, double y, int w, int h) {
    return Value::record({{"name", name}, {"x", x}, {"y", y}, {"width", w}, {"height", h}});
  };
  auto keys = [](const char* what, std::initializer_list<std::array<double, 3>> list) {
    Value out = Value::table();
    for (const auto& k : list) out.append(Value::record({{"time", k[0]}, {"x", k[1]}, {"y", k[2]}}));
    return Value::record({{what, out}});
  };
  auto colourKeys = [](std::initializer_list<std::pair<double, const char*>> list) {
    Value out = Value::table();
    for (const auto& [t, c] : list) out.append(Value::record({{"time", t}, {"color", c}}));
    return Value::record({{"color", out}});
  };

  for (std::size_t i = 1; i <= rec["images"].len(); ++i) {
    const Value image = rec["images"][static_cast<int>(i)];
    if (image["file"].isString()) save(image["file"].asString(), shapeImage(image, font));
  }

  // The qualities' colours, in the table's order of sort values.
  std::vector<std::pair<std::string, std::string>> qualities;
  const Value table = readJson(source / rec["qualities"].asString("config/settings/collectables.json"))["space_qualities"];
  if (auto t = table.tablePtr()) {
    std::vector<std::tuple<double, std::string, std::string>> sorted;
    t->forEach([&](const Value& name, const Value& q) {
      sorted.emplace_back(q["sort_value"].asNumber(0), name.toString(), hexColor(q["color"]));
    });
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [order, name, colour] : sorted) qualities.emplace_back(name, colour);
  }
  if (qualities.empty()) qualities.emplace_back("common", "50f1ff");

  for (std::size_t i = 1; i <= rec["parts"].len(); ++i) {
    const Value part = rec["parts"][static_cast<int>(i)];
    const std::string file = part["file"].asString("");
    if (file.empty() || fs::exists(source / file)) continue;
    const std::string prefix = fs::path(file).replace_extension().generic_string();
    const bool turret = part["look"] == Value("turret");
    std::set<std::string> names = {"show", "fire", "hit", "idle"};
    const Value catalogue = readJson(source / part["catalogue"].asString("config/space_items.json"));
    if (auto c = catalogue.tablePtr()) {
      c->forEach([&](const Value&, const Value& record) {
        eachEntry(record["layers"], [&](const Value& layer) {
          if (layer["spine"]["file"] != Value(file)) return;
          // A map from the game's keys to the animations it plays.
          if (auto m = layer["spine"]["animations"].tablePtr()) {
            m->forEach([&](const Value&, const Value& played) { addAnimationNames(played, names); });
          }
        });
      });
    }
    const int w = turret ? 64 : 44, h = turret ? 28 : 44;
    Value skins = Value::table();
    for (const auto& [quality, colour] : qualities) {
      Image img(w, h);
      unsigned r, g, b;
      parseColor(colour, r, g, b);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const double px = x + 0.5, py = y + 0.5;
          bool in = false, dark = false;
          if (turret) {
            const bool base = std::hypot(px - h / 2.0, py - h / 2.0) < h / 2.0;
            const bool barrel = px > h / 2.0 && std::abs(py - h / 2.0) < h / 5.0;
            in = base || barrel;
            dark = base && std::hypot(px - h / 2.0, py - h / 2.0) > h / 2.0 - 3;
          } else {
            in = std::abs(px - w / 2.0) < w / 2.0 - 1 && std::abs(py - h / 2.0) < h / 2.0 - 1;
            dark = std::abs(px - w / 2.0) > w / 2.0 - 5 || std::abs(py - h / 2.0) > h / 2.0 - 5;
          }
          if (!in) continue;
          if (dark) img.put(x, y, r * 2 / 5, g * 2 / 5, b * 2 / 5, 255);
          else img.put(x, y, 90 + r / 2, 95 + g / 2, 100 + b / 2, 255);
        }
      }
      save(prefix + "/" + quality + ".png", img);
      // The base's centre on the bone: a turret turns about it.
      skins.set(quality, Value::record({{"body", Value::record({{"body", region(prefix + "/" + quality, turret ? w / 2.0 - h / 2.0 : 0, 0, w, h)}})}}));
    }
    skins.set("default", skins[qualities.front().first]);
    Value animations = Value::table();
    for (const std::string& name : names) {
      Value a;
      if (name.find("fire") != std::string::npos) {
        a = Value::record({{"bones", Value::record({{"body", keys("translate", {{0, -10, 0}, {0.4, 0, 0}})}})}});
      } else if (name.find("hit") != std::string::npos) {
        a = Value::record({{"slots", Value::record({{"body", colourKeys({{0, "ffffffff"}, {0.1, "ff8080ff"}, {0.3, "ffffffff"}})}})}});
      } else if (name.find("idle") != std::string::npos) {
        a = Value::record({{"bones", Value::record({{"body", keys("scale", {{0, 1, 1}, {1, 1, 1}})}})}});
      } else {
        a = Value::record({{"bones", Value::record({{"body", keys("scale", {{0, 0.2, 0.2}, {0.2, 1.15, 1.15}, {0.3, 1, 1}})}})}});
      }
      animations.set(name, a);
    }
    Value doc = Value::record(
        {{"skeleton", Value::record({{"spine", "2.1.27"}, {"width", w}, {"height", h}})},
         {"bones", Value::list({Value::record({{"name", "root"}}), Value::record({{"name", "body"}, {"parent", "root"}})})},
         {"slots", Value::list({Value::record({{"name", "body"}, {"bone", "body"}, {"attachment", "body"}})})},
         {"skins", skins},
         {"animations", animations}});
    ++written;
    ok = ok && writeIfChanged(out / file, kelmora::json::encode(doc, {.pretty = true}));
  }

  if (const Value station = rec["station"]; station["file"].isString() && !fs::exists(source / station["file"].asString())) {
    const std::string file = station["file"].asString();
    const std::string prefix = fs::path(file).replace_extension().generic_string();
    const int size = 640;
    const double c = size / 2.0;
    unsigned r, g, b;
    parseColor(station["hull"].asString("8c96a0"), r, g, b);
    Image hull(size, size);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
        const bool ring = d > 220 && d < 300, hub = d < 90, spoke = d < 220 && (std::abs(x + 0.5 - c) < 18 || std::abs(y + 0.5 - c) < 18);
        if (!(ring || hub || spoke)) continue;
        const bool rim = std::abs(d - 300) < 5 || std::abs(d - 220) < 4 || std::abs(d - 90) < 4;
        if (rim) hull.put(x, y, r * 3 / 5, g * 3 / 5, b * 3 / 5, 255);
        else hull.put(x, y, r, g, b, 255);
      }
    }
    save(prefix + "/hull.png", hull);
    // Four white arcs on the ring and seven modules about it, for the team's tint.
    Image arc(size, size);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
        const double angle = std::atan2(y + 0.5 - c, x + 0.5 - c) * 180 / M_PI;
        if (d > 250 && d < 275 && std::fmod(angle + 360 + 45, 90) > 15 && std::fmod(angle + 360 + 45, 90) < 75 && x > c && y < c) {
          arc.put(x, y, 255, 255, 255, 255);
        }
      }
    }
    save(prefix + "/arc.png", arc);
    Image module(56, 56);
    for (int y = 0; y < 56; ++y) {
      for (int x = 0; x < 56; ++x) {
        const bool rim = x < 4 || y < 4 || x > 51 || y > 51;
        module.put(x, y, rim ? 150 : 255, rim ? 150 : 255, rim ? 150 : 255, 255);
      }
    }
    save(prefix + "/module.png", module);
    Image glow(size + 80, size + 80);
    const double gc = (size + 80) / 2.0;
    for (int y = 0; y < size + 80; ++y) {
      for (int x = 0; x < size + 80; ++x) {
        const double d = std::hypot(x + 0.5 - gc, y + 0.5 - gc) / gc;
        if (d < 1) glow.put(x, y, 255, 255, 255, static_cast<unsigned>(255 * (1 - d) * (1 - d)));
      }
    }
    save(prefix + "/glow.png", glow);
    Image empty(8, 8);
    save(prefix + "/empty.png", empty);
    Value slots = Value::list({Value::record({{"name", "glow"}, {"bone", "root"}, {"attachment", "glow"}, {"color", "ffffff00"}}),
                               Value::record({{"name", "hull"}, {"bone", "hull"}, {"attachment", "hull"}})});
    Value skin = Value::record({{"glow", Value::record({{"glow", region(prefix + "/glow", 0, 0, size + 80, size + 80)}})},
                                {"hull", Value::record({{"hull", region(prefix + "/hull", 0, 0, size, size)}})}});
    for (int i = 1; i <= 4; ++i) {
      const std::string name = "station_colour_" + std::to_string(i);
      slots.append(Value::record({{"name", name}, {"bone", "hull"}, {"attachment", name}}));
      Value a = region(prefix + "/arc", 0, 0, size, size);
      a.set("rotation", 90.0 * (i - 1));
      skin.set(name, Value::record({{name, a}}));
    }
    for (int i = 1; i <= 7; ++i) {
      const std::string name = "module_" + std::to_string(i) + "_colour";
      slots.append(Value::record({{"name", name}, {"bone", "hull"}, {"attachment", name}}));
      const double angle = 2 * M_PI * (i - 1) / 7 + 0.4;
      Value a = region(prefix + "/module", 160 * std::cos(angle), 160 * std::sin(angle), 56, 56);
      a.set("rotation", angle * 180 / M_PI);
      skin.set(name, Value::record({{name, a}}));
    }
    slots.append(Value::record({{"name", "slot_1"}, {"bone", "hull"}, {"attachment", "slot_1"}}));
    skin.set("slot_1", Value::record({{"slot_1", region(prefix + "/empty", 0, 0, 8, 8)}}));
    Value fadeAll = Value::table();
    Value hitAll = Value::table();
    for (std::size_t i = 2; i <= slots.len(); ++i) {
      const Value name = slots[static_cast<int>(i)]["name"];
      fadeAll.set(name, colourKeys({{0, "ffffffff"}, {0.6, "ffffff00"}}));
      hitAll.set(name, colourKeys({{0, "ffffffff"}, {0.1, "ffb0b0ff"}, {0.3, "ffffffff"}}));
    }
    Value animations = Value::record(
        {{"appear", Value::record({{"bones", Value::record({{"root", keys("scale", {{0, 0.3, 0.3}, {0.6, 1.05, 1.05}, {0.8, 1, 1}})}})}})},
         {"idle", Value::record({{"bones", Value::record({{"root", keys("scale", {{0, 1, 1}, {2, 1, 1}})}})}})},
         // The designer's display of the station plays these two beside "idle".
         {"idle_rotation_center", Value::record({{"bones", Value::record({{"root", keys("scale", {{0, 1, 1}, {2, 1, 1}})}})}})},
         // The space map's HUD plays these.
         {"appear_space_map", Value::record({{"bones", Value::record({{"root", keys("scale", {{0, 0.3, 0.3}, {0.6, 1.05, 1.05}, {0.8, 1, 1}})}})}})},
         {"idle_rotation", Value::record({{"bones", Value::record({{"root", keys("scale", {{0, 1, 1}, {2, 1, 1}})}})}})},
         {"idle_ship_designer", Value::record({{"bones", Value::record({{"root", keys("scale", {{0, 1, 1}, {2, 1, 1}})}})}})},
         {"hide", Value::record({{"slots", fadeAll}})},
         {"hit", Value::record({{"slots", hitAll}})},
         {"warp_out", Value::record({{"slots", fadeAll}})},
         {"player_glow_station", Value::record({{"slots", Value::record({{"glow", colourKeys({{0, "7fdcff30"}, {0.75, "7fdcff90"}, {1.5, "7fdcff30"}})}})}})}});
    Value doc = Value::record(
        {{"skeleton", Value::record({{"spine", "2.1.27"}, {"width", size}, {"height", size}})},
         {"bones", Value::list({Value::record({{"name", "root"}}), Value::record({{"name", "hull"}, {"parent", "root"}})})},
         {"slots", slots},
         {"skins", Value::record({{"default", skin}})},
         {"animations", animations}});
    ++written;
    ok = ok && writeIfChanged(out / file, kelmora::json::encode(doc, {.pretty = true}));
  }

  if (const Value laser = rec["laser"]; laser["file"].isString()) {
    const std::string file = laser["file"].asString();
    const std::string prefix = fs::path(file).replace_extension().generic_string();
    const int n = std::clamp(laser["frames"].asInt(4), 1, 16);
    Value frames = Value::table();
    for (int i = 1; i <= n; ++i) {
      // The beam's core flickers from frame to frame.
      Value shape = Value::record({{"w", 8}, {"h", 100}, {"shape", "beam"}, {"color", laser["color"].asString("9fe8ff")}});
      Image img = shapeImage(shape, font);
      const double pulse = 0.6 + 0.4 * std::sin(M_PI * i / n);
      for (std::size_t p = 3; p < img.rgba.size(); p += 4) img.rgba[p] = static_cast<unsigned char>(img.rgba[p] * pulse);
      const std::string name = prefix + "/frame_" + std::to_string(i) + ".png";
      save(name, img);
      frames.append(Value::record({{"texture", name}}));
    }
    Value doc = Value::list({Value::record({{"animation", Value::record({{"default", Value::record({{"length", 0.05}})}, {"frames", frames}})},
                                            {"meta", Value::record({{"name", "shoot"}, {"direction", 0}})}})});
    ++written;
    ok = ok && writeIfChanged(out / file, kelmora::json::encode(doc, {.pretty = true}));
  }
  return ok;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s MANIFEST OUTPUT_DIR FONT_FILE\n", argv[0]);
    return 2;
  }
  Value manifest = readJson(argv[1]);
  if (!manifest.isTable()) {
    std::fprintf(stderr, "bundlegen: %s is not a JSON object\n", argv[1]);
    return 1;
  }
  fs::path out = argv[2];
  if (TTF_Init() != 0) {
    std::fprintf(stderr, "bundlegen: TTF_Init failed: %s\n", TTF_GetError());
    return 1;
  }
  TTF_Font* font = TTF_OpenFont(argv[3], 48);
  if (!font) std::fprintf(stderr, "bundlegen: no font %s; labels left out\n", argv[3]);
  int written = 0;

  Value images = manifest["images"];
  for (std::size_t i = 1; i <= images.len(); ++i) {
    Value rec = images[static_cast<int>(i)];
    std::string file = rec["file"].asString();
    int w = rec["w"].asInt(64), h = rec["h"].asInt(64);
    if (file.empty() || w <= 0 || h <= 0 || w > 8192 || h > 8192) continue;
    Image img(w, h);
    if (rec["shape"] == Value("arrow_down")) {
      drawArrowDown(img, rec["color"].asString("808080"));
    } else if (!drawSpace(img, rec["shape"].asString(""), rec["color"].asString("808080"), file)) {
      drawTile(img, 0, 0, w, h, rec["color"].asString("808080"), labelOf(rec, file), font);
    }
    if (!writeIfChanged(out / file, encodePng(img))) return 1;
    ++written;
  }

  Value sheets = manifest["tile_sheets"];
  for (std::size_t i = 1; i <= sheets.len(); ++i) {
    Value rec = sheets[static_cast<int>(i)];
    const std::string file = rec["file"].asString();
    const int columns = rec["columns"].asInt(1), rows = rec["rows"].asInt(1);
    const int w = rec["w"].asInt(64), h = rec["h"].asInt(64);
    if (file.empty() || columns <= 0 || rows <= 0 || w <= 0 || h <= 0 || columns * w > 8192 || rows * h > 8192) continue;
    Image img(columns * w, rows * h);
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        const int ox = column * w, oy = row * h;
        drawTile(img, ox, oy, w, h, rec["color"].asString("808080"), std::to_string(row * columns + column + 1), font);
        if (!rec["diamond"].truthy()) continue;
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) {
            if (std::abs(x + 0.5 - w / 2.0) / (w / 2.0) + std::abs(y + 0.5 - h / 2.0) / (h / 2.0) > 1) {
              img.put(ox + x, oy + y, 0, 0, 0, 0);
            }
          }
        }
      }
    }
    if (!writeIfChanged(out / file, encodePng(img))) return 1;
    ++written;
  }

  Value atlases = manifest["atlases"];
  Value skeletons = manifest["building_skeletons"];
  if (skeletons.isTable()) {
    const fs::path source = fs::path(argv[1]).parent_path();
    Value catalogue = readJson(source / skeletons["catalogue"].asString("config/buildings.json"));
    if (!catalogue.isTable()) {
      std::fprintf(stderr, "bundlegen: no building catalogue\n");
      return 1;
    }
    // Map objects of other tables drawn the same way (the hives).
    eachEntry(skeletons["more_catalogues"], [&](const Value& more) {
      Value records = readJson(source / more["file"].asString(""))[more["table"]];
      if (auto t = records.tablePtr()) t->forEach([&](const Value& id, const Value& record) { catalogue.set(id, record); });
    });
    Value frames = Value::table();
    for (auto& [file, needs] : skeletonNeeds(catalogue)) {
      // A skeleton the bundle ships is the real one.
      if (fs::exists(source / file)) continue;
      addAnimationNames(skeletons["extra_animations"][file], needs.animations);
      // A skeleton that no shader works on (bays, extra layers) still shows itself.
      if (needs.slots.empty()) needs.slots.insert("body");
      const std::string prefix = fs::path(file).replace_extension().generic_string();
      int width = 0, height = 0;
      if (!writeIfChanged(out / file, skeletonDocument(needs, prefix, width, height))) return 1;
      ++written;
      for (const std::string& slot : needs.slots) {
        // Frames at a quarter of the drawn size: the slot stretches them over the footprint.
        frames.append(Value::record({{"name", prefix + "_" + slot + ".png"}, {"w", std::max(16, width / 4)},
                                     {"h", std::max(16, height / 4)}, {"color", needs.color},
                                     {"label", needs.label + " " + std::to_string(needs.w) + "x" +
                                                   std::to_string(needs.h)}}));
      }
    }
    // The frames go into the manifest's atlas of that name, which the game loads at start-up.
    Value atlas;
    for (std::size_t i = 1; i <= atlases.len(); ++i) {
      if (atlases[static_cast<int>(i)]["file"] == skeletons["atlas"]) atlas = atlases[static_cast<int>(i)];
    }
    if (!atlas.isTable()) {
      std::fprintf(stderr, "bundlegen: no atlas %s for the building skeletons\n", skeletons["atlas"].toString().c_str());
      return 1;
    }
    for (std::size_t i = 1; i <= frames.len(); ++i) atlas["frames"].append(frames[static_cast<int>(i)]);
  }

  for (std::size_t i = 1; i <= atlases.len(); ++i) {
    if (!writeAtlas(out, atlases[static_cast<int>(i)], font, written)) return 1;
  }

  Value uiSkeletons = manifest["ui_skeletons"];
  for (std::size_t i = 1; i <= uiSkeletons.len(); ++i) {
    if (!writeUiSkeleton(fs::path(argv[1]).parent_path(), out, uiSkeletons[static_cast<int>(i)], font, written)) return 1;
  }

  Value shipSkeletons = manifest["ship_skeletons"];
  for (std::size_t i = 1; i <= shipSkeletons.len(); ++i) {
    if (!writeShipSkeleton(fs::path(argv[1]).parent_path(), out, shipSkeletons[static_cast<int>(i)], font, written)) return 1;
  }
  Value sounds = manifest["sounds"];
  for (std::size_t i = 1; i <= sounds.len(); ++i) {
    Value rec = sounds[static_cast<int>(i)];
    std::string file = rec["file"].asString();
    if (file.empty()) continue;
    double seconds = std::clamp(rec["seconds"].asNumber(0.2), 0.01, 30.0);
    if (!writeIfChanged(out / file, encodeWav(seconds, rec["hz"].asNumber(440)))) return 1;
    ++written;
  }

  Value particles = manifest["particles"];
  for (std::size_t i = 1; i <= particles.len(); ++i) {
    Value rec = particles[static_cast<int>(i)];
    std::string file = rec["file"].asString();
    if (file.empty()) continue;
    fs::path texture = fs::path(file).stem().string() + ".png";
    if (!writeIfChanged(out / fs::path(file).parent_path() / texture,
                        encodePng(softDot(32, rec["color"].asString("ffffff")))))
      return 1;
    if (!writeIfChanged(out / file, particleEffect(rec, texture.string()))) return 1;
    written += 2;
  }

  Value icons = manifest["item_icons"];
  if (icons.isTable()) {
    fs::path catalogue = fs::path(argv[1]).parent_path() / icons["catalogue"].asString("config/items.json");
    Value items = readJson(catalogue);
    if (!items.isTable()) {
      std::fprintf(stderr, "bundlegen: no item catalogue %s\n", catalogue.string().c_str());
      return 1;
    }
    int w = std::clamp(icons["w"].asInt(96), 1, 1024), h = std::clamp(icons["h"].asInt(96), 1, 1024);
    bool failed = false;
    items.tablePtr()->forEach([&](const Value& id, const Value& item) {
      std::string file = item["texture"].asString("");
      if (file.empty() || failed) return;
      Image img(w, h);
      drawTile(img, 0, 0, w, h, hexColor(item["color"]), id.toString(), font);
      if (!writeIfChanged(out / file, encodePng(img))) failed = true;
      ++written;
    });
    if (failed) return 1;
  }

  Value audio = manifest["audio_table"];
  if (audio.isTable()) {
    fs::path tablePath = fs::path(argv[1]).parent_path() / audio["table"].asString("config/audio.json");
    Value table = readJson(tablePath);
    if (!table.isTable()) {
      std::fprintf(stderr, "bundlegen: no sound table %s\n", tablePath.string().c_str());
      return 1;
    }
    std::set<std::string> done;
    bool failed = false;
    auto tones = [&](const Value& records, double seconds) {
      auto t = records.tablePtr();
      if (!t) return;
      t->forEach([&](const Value&, const Value& record) {
        std::string file = record["filename"].asString("");
        if (file.empty() || failed || !done.insert(file).second) return;
        std::uint32_t h = 2166136261u;  // FNV-1a: the same pitch on every build
        for (unsigned char c : file) h = (h ^ c) * 16777619u;
        double hz = 300 + static_cast<double>(h % 600);
        if (!writeIfChanged(out / file, encodeWav(std::clamp(seconds, 0.01, 30.0), hz))) failed = true;
        ++written;
      });
    };
    tones(table["music"], audio["music_seconds"].asNumber(4));
    tones(table["sounds"], audio["sound_seconds"].asNumber(0.3));
    if (failed) return 1;
  }

  if (manifest["colony_map"].isTable() && !writeColonyMap(out, manifest["colony_map"], font, written)) return 1;
  Value fog = manifest["fog"];
  if (fog.isTable()) {
    fs::path settingsPath = fs::path(argv[1]).parent_path() / fog["settings"].asString("config/settings/presentation.json");
    Value settings = readJson(settingsPath)["exploration_fog"];
    if (!settings.isTable()) {
      std::fprintf(stderr, "bundlegen: no exploration_fog in %s\n", settingsPath.string().c_str());
      return 1;
    }
    const int size = std::clamp(fog["size"].asInt(128), 8, 1024);
    // Large enough that a wide cut shrinks it into the mask rather than stretching its pixels.
    const int cutterSize = std::clamp(fog["cutter_size"].asInt(512), 8, 2048);
    std::vector<std::pair<std::string, Image>> files;
    if (settings["tile"].isString()) files.emplace_back(settings["tile"].asString(), fogHaze(size, 0));
    for (std::size_t i = 1; i <= settings["tiles"].len(); ++i) {
      Value name = settings["tiles"][static_cast<int>(i)];
      if (name.isString()) files.emplace_back(name.asString(), fogHaze(size, 2 * M_PI * static_cast<double>(i) / 15));
    }
    for (const char* key : {"cutter", "mine_cutter"}) {
      if (settings[key].isString()) files.emplace_back(settings[key].asString(), cutterDisc(cutterSize));
    }
    for (const auto& [file, img] : files) {
      if (!writeIfChanged(out / file, encodePng(img))) return 1;
      ++written;
    }
  }

  if (manifest["fight_looks"].isTable() && !writeFightLooks(fs::path(argv[1]).parent_path(), out, manifest["fight_looks"], font, written)) return 1;
  if (font) TTF_CloseFont(font);
  TTF_Quit();
  std::printf("bundlegen: %d files in %s\n", written, out.string().c_str());
  return 0;
}
