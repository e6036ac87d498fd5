/*
 * Splits a text slot's name into tag, shadow, sizes and alignment, and works out the box and
 * shadow numbers from them. isTextSlot decides whether a name qualifies, parse reads it, and
 * layout and placeShadow turn the result into coordinates. The functions share no state, and a
 * malformed part of a name is left out instead of failing the whole name.
 */
#include "kelmora/render/system/DeckServiceTextSlots.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace kelmora::textslots {

namespace {

// Halves go up for negative values too: -2.5 becomes -2, where std::round would give -3.
double roundHalfUp(double v) { return std::floor(v + 0.5); }

// A lone minus or an empty string is refused, so a caller never converts text without digits.
bool allDigits(std::string_view s, bool allowMinus) {
  if (allowMinus && !s.empty() && s.front() == '-') s.remove_prefix(1);
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The digits of "[KEY_N]" in the metadata, or none.
std::optional<double> bracketNumber(std::string_view meta, std::string_view key, bool allowMinus) {
  std::string open = "[" + std::string(key) + "_";
  std::size_t at = 0;
  while ((at = meta.find(open, at)) != std::string_view::npos) {
    std::size_t start = at + open.size();
    std::size_t close = meta.find(']', start);
    // With no closing bracket after this point, no later match could be complete either.
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view digits = meta.substr(start, close - start);
    if (allDigits(digits, allowMinus)) return std::strtod(std::string(digits).c_str(), nullptr);
    // A bracket with bad contents is passed over, not fatal: "[fs_x][fs_20]" still gives 20.
    at = start;
  }
  return std::nullopt;
}

std::optional<double> number(std::string_view s) {
  // An empty piece has to be refused here, since strtod would stop at its end and the check below
  // would accept it as 0.
  if (s.empty()) return std::nullopt;
  std::string text(s);
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // The whole piece must be a number, so "2px" gives none while "-1" and "1.5" pass.
  if (end != text.c_str() + text.size()) return std::nullopt;
  return v;
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<Shadow> parseShadow(std::string_view meta) {
  std::size_t open = meta.find("[s_");
  if (open == std::string_view::npos) return std::nullopt;
  // The last bracket is taken, so later metadata may be included. In "[s_2_1_-1_000000][fs_20]"
  // the fifth piece is "000000][fs", and only its leading hex pairs count.
  std::size_t close = meta.rfind(']');
  if (close == std::string_view::npos || close < open) return std::nullopt;
  std::string_view bracket = meta.substr(open, close - open + 1);
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    std::size_t at = bracket.find('_', start);
    pieces.push_back(bracket.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  if (pieces.size() < 5) return std::nullopt;
  auto size = number(pieces[1]), x = number(pieces[2]), y = number(pieces[3]);
  if (!size || !x || !y) return std::nullopt;
  Shadow s;
  s.size = *size;
  s.x = *x;
  s.y = *y;
  std::string_view colour = pieces[4].substr(0, 8);
  // Starts as opaque black. The first short or non-hex pair ends the reading and leaves the
  // remaining channels as they are, so "ff8000]" gives 255, 128, 0 and alpha 255.
  double parts[4] = {0, 0, 0, 255};
  for (int i = 0; i < 4; ++i) {
    std::size_t p = static_cast<std::size_t>(i) * 2;
    if (colour.size() < p + 2) break;
    int hi = hex(colour[p]), lo = hex(colour[p + 1]);
    if (hi < 0 || lo < 0) break;
    parts[i] = hi * 16 + lo;
  }
  s.r = parts[0] / 255;
  s.g = parts[1] / 255;
  s.b = parts[2] / 255;
  s.a = parts[3] / 255;
  return s;
}

}  // namespace

bool isTextSlot(std::string_view slotName, const Value& ignoreText) {
  if (slotName.substr(0, kPrefix.size()) != kPrefix) return false;
  if (Table* t = ignoreText.tablePtr()) {
    bool listed = false;
    // The list holds full slot names, prefix included, and must match exactly.
    t->forEach([&](const Value&, const Value& v) { listed = listed || (v.isString() && v.asString() == slotName); });
    if (listed) return false;
  }
  return true;
}

Name parse(std::string_view slotName) {
  Name n;
  // Capping the start keeps substr from throwing on a name shorter than the prefix; the tag is
  // then empty.
  std::string_view rest = slotName.substr(std::min(slotName.size(), kPrefix.size()));
  std::size_t end = rest.find_first_of("[-");
  n.tag = std::string(rest.substr(0, end));
  n.metadata = end == std::string_view::npos ? std::string() : std::string(rest.substr(end));
  std::string_view meta = n.metadata;

  // The last dash may belong to a number: in "[ls_-4]" it is followed by "4]", which is not all
  // letters, so no alignment is taken. A name that ends in a dash gives an empty alignment, which
  // counts as given and means centre.
  std::size_t dash = meta.rfind('-');
  if (dash != std::string_view::npos) {
    std::string_view letters = meta.substr(dash + 1);
    if (std::all_of(letters.begin(), letters.end(), [](unsigned char c) { return std::isalpha(c) != 0; })) {
      n.alignment = std::string(letters);
    }
  }
  n.shadow = parseShadow(meta);
  if (auto fs = bracketNumber(meta, "fs", false)) n.fontSize = *fs * 2;
  n.lineSpacing = bracketNumber(meta, "ls", true);

  std::string_view align = n.alignment ? std::string_view(*n.alignment) : std::string_view();
  auto has = [&](char c) { return align.find(c) != std::string_view::npos; };
  // When letters conflict, l wins over r, and t or b wins over d.
  n.horizontal = has('l') ? Horizontal::Left : has('r') ? Horizontal::Right : Horizontal::Center;
  // "b" counts as top here, "d" (down) is the bottom.
  n.vertical = (has('t') || has('b')) ? Vertical::Top : has('d') ? Vertical::Bottom : Vertical::Center;
  return n;
}

// Worked example: a centred 100 by 40 slot with no options at scale 1 gets text size 54 and a box
// from -300 to 300 across and -7 to 47 down.
Layout layout(const Name& name, const LayoutInput& in) {
  const double w = in.width, h = in.height, s = in.scale;
  double ox = 0, oy = 0;
  if (in.offset) {
    ox = in.offset->first * s;
    oy = in.offset->second * s;
  }
  oy += h / 2;
  double bx = 2, by = 1;
  if (in.boxScale) {
    bx *= in.boxScale->first;
    by *= in.boxScale->second;
  }
  const double maxExtension = 2 * w;
  double extendLeft = 0, extendRight = 0;
  switch (name.horizontal) {
    case Horizontal::Left:
      // The shift holds the aligned edge on the image's edge while the box widens the other way:
      // at width 100 a left-aligned box runs from -50 to 150.
      ox += w / 2 * (bx - 1);
      break;
    case Horizontal::Right:
      ox -= w / 2 * (bx - 1);
      extendLeft = maxExtension;
      break;
    case Horizontal::Center:
      extendLeft = extendRight = maxExtension;
      break;
  }
  double textSize = 1.35 * h;
  double added = 0.35 * h;
  // The size from the options replaces the one in the name; with neither, the size comes from the
  // slot's height.
  std::optional<double> fontSize = in.textSize ? in.textSize : name.fontSize;
  if (fontSize) {
    textSize = *fontSize * s;
    // A negative size adds no height, so the box never becomes lower than the slot on that
    // account.
    added = std::max(0.0, textSize);
  }
  Layout out;
  out.textSize = textSize;
  out.left = roundHalfUp(-(w + extendLeft) / 2 * bx + ox);
  out.top = roundHalfUp(-(h + added) / 2 * by + oy);
  out.right = roundHalfUp((w + extendRight) / 2 * bx + ox);
  out.bottom = roundHalfUp((h + added) / 2 * by + oy);
  return out;
}

ShadowPlacement placeShadow(const Shadow& shadow, double shadowScale) {
  ShadowPlacement p;
  p.outline = shadow.size * shadowScale;
  p.x = shadow.x * shadowScale;
  double y = shadow.y * shadowScale;
  // Rounding away from zero keeps a small offset visible: 0.3 becomes 1 and -1.5 becomes -2. x and
  // the outline keep their fractions here.
  p.y = y < 0 ? std::floor(y) : y > 0 ? std::ceil(y) : 0;
  return p;
}

}  // namespace kelmora::textslots
