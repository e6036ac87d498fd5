/*
 * Parses a text atlas in one pass over its lines, gathering raw keys into Entry records, and then
 * converts the ones it needs into the page and its regions. Parsing reports no errors: malformed
 * numbers become 0 and unknown filter names become linear.
 */
#include "lib/spine/Atlas.h"

#include <charconv>
#include <map>
#include <optional>
#include <utility>

#include "platform/os/Files.h"

namespace spine {

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A value: its comma-separated pieces, each trimmed ("true" and "false" stay texts here; no
// entry this reader keeps is a boolean).
std::vector<std::string> pieces(std::string_view value) {
  // "2, 2" gives {"2", "2"}. An empty value still gives one empty piece, since the loop stores a
  // piece before it looks for the end.
  std::vector<std::string> out;
  value = trim(value);
  for (;;) {
    std::size_t comma = value.find(',');
    out.emplace_back(trim(value.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return out;
}

// The whole piece must parse, so "12px" gives 0, as does a missing piece.
double number(const std::vector<std::string>& list, std::size_t i) {
  if (i >= list.size()) return 0;
  double d = 0;
  const std::string& s = list[i];
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
  return ec == std::errc() && end == s.data() + s.size() ? d : 0;
}

// size() counts the name as one entry, which is how fromText knows when the page is full. A
// repeated key overwrites its old value and counts once.
struct Entry {
  std::string name;
  std::map<std::string, std::vector<std::string>, std::less<>> keys;
  std::size_t size() const { return keys.size() + (name.empty() ? 0 : 1); }
};

}  // namespace

int AtlasFilter::byName(std::string_view name) {
  static const std::pair<std::string_view, int> table[] = {
      {"Nearest", NEAREST},
      {"Linear", LINEAR},
      {"MipMapNearestNearest", NEAREST_MIPMAP_NEAREST},
      {"MipMapLinearNearest", LINEAR_MIPMAP_NEAREST},
      {"MipMapNearestLinear", NEAREST_MIPMAP_LINEAR},
      {"MipMapLinearLinear", LINEAR_MIPMAP_LINEAR},
  };
  for (const auto& [n, f] : table) {
    if (n == name) return f;
  }
  return LINEAR;
}

AtlasPtr Atlas::create(const std::string& filename) {
  return fromText(kelmora::platform::files::readText(filename).value_or(""));
}

AtlasPtr Atlas::fromText(std::string_view text) {
  auto atlas = std::make_shared<Atlas>();
  Entry page;
  std::vector<Entry> regions;
  bool pageDone = false;
  std::size_t start = 0;
  while (start < text.size()) {
    // Either line-break character ends a line, so "\r\n" leaves an empty line in between, which
    // the trim check below skips.
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (trim(line).empty()) continue;

    std::size_t colon = line.find(':');
    bool isName = colon == std::string_view::npos;
    // A second name ends a short page early (one without "filter", say).
    if (isName && !page.name.empty()) pageDone = true;
    // In the header's sample, hero.png, format, filter and repeat make four entries, so "head"
    // goes to the regions. Without the repeat line the page would hold three, and "head" would end
    // it as a second name.
    if (!pageDone && page.size() < 4) {
      if (isName) {
        page.name = std::string(trim(line));
      } else {
        page.keys[std::string(trim(line.substr(0, colon)))] = pieces(line.substr(colon + 1));
      }
      pageDone = page.size() >= 4;
      continue;
    }
    pageDone = true;
    if (isName) {
      // A new region starts only once the last one has keys, so of two names in a row the later
      // replaces the earlier.
      if (regions.empty() || !regions.back().keys.empty()) regions.emplace_back();
      regions.back().name = std::string(trim(line));
    } else {
      if (regions.empty()) regions.emplace_back();
      regions.back().keys[std::string(trim(line.substr(0, colon)))] = pieces(line.substr(colon + 1));
    }
  }

  atlas->page.name = page.name;
  if (auto f = page.keys.find("filter"); f != page.keys.end()) {
    if (!f->second.empty()) atlas->page.minFilter = AtlasFilter::byName(f->second[0]);
    if (f->second.size() > 1) atlas->page.maxFilter = AtlasFilter::byName(f->second[1]);
  }
  for (const auto& e : regions) {
    if (e.name.empty()) continue;
    AtlasRegion r;
    r.name = e.name;
    if (auto xy = e.keys.find("xy"); xy != e.keys.end()) {
      r.x = number(xy->second, 0);
      r.y = number(xy->second, 1);
    }
    if (auto size = e.keys.find("size"); size != e.keys.end()) {
      r.width = number(size->second, 0);
      r.height = number(size->second, 1);
    }
    atlas->regions.push_back(std::move(r));
  }
  return atlas;
}

// The pointer refers into the regions vector, so it is valid only until that vector is changed or
// the atlas is destroyed.
const AtlasRegion* Atlas::findRegion(std::string_view name) const {
  for (const auto& r : regions) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

}  // namespace spine
