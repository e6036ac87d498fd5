/*
 * Answers questions about Spine skeletons and their text atlases from the texts alone, and keeps
 * nothing between calls, so they may come in any order. The skeleton query decodes the JSON and
 * walks the slots list until a name matches. Both atlas queries first cut the text into named
 * sections, then turn a section's lines into a record of number pairs: one does so for a single
 * region, the other for every section to find the farthest right and bottom edges.
 */
#include "kelmora/render/system/SpineParser.h"

#include <cmath>
#include <regex>

#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Json.h"

namespace kelmora {

namespace {

LoggerHandle& log() {
  static LoggerHandle l("kelmora.system.SpineParser");
  return l;
}

// The smallest power of two not below v (0 stays 0).
double roundUpToPowerOfTwo(double v) {
  // log2 has no finite result for zero, so that leaves early. 300 has a log2 of about 8.23, which
  // ceil lifts to 9, giving 512; an exact 256 stays 256.
  if (v <= 0) return 0;
  return std::pow(2.0, std::ceil(std::log2(v)));
}

}  // namespace

Value SpineParser::spineGetImageFilenameBySlot(std::string_view spineJson, const std::string& slot) {
  std::string error;
  Value doc = json::decode(spineJson, &error);
  if (!doc.isTable()) {
    log()->error("Could not parse Spine JSON", std::string(spineJson));
    return {};
  }
  Value slots = doc["slots"];
  if (!slots.isTable()) {
    log()->error("Could not find slots section", doc);
    return {};
  }
  for (std::size_t i = 1; i <= slots.len(); ++i) {
    Value entry = slots[static_cast<int>(i)];
    if (entry["name"] == Value(slot)) {
      Value attachment = entry["attachment"];
      return attachment.isString() ? attachment : Value();
    }
  }
  log()->error("Could not find specified slot", slots);
  return {};
}

Value SpineParser::_atlasGetSections(std::string_view atlasJson) {
  Value sections = Value::table();
  std::string current = "default";
  std::size_t start = 0;
  // A last line without a newline sets end to the text's size, so start moves one past it and the
  // loop stops. After a closing newline, one empty line is seen and skipped.
  while (start <= atlasJson.size()) {
    std::size_t end = atlasJson.find('\n', start);
    if (end == std::string_view::npos) end = atlasJson.size();
    std::string_view line = atlasJson.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (line.front() != ' ' && line.front() != '\t') {
      current = std::string(line);
      continue;
    }
    // The table is made with the first indented line. A heading that appears again adds to the
    // lines already gathered under that name.
    Value lines = sections[Value(current)];
    if (!lines.isTable()) {
      lines = Value::table();
      sections.set(Value(current), lines);
    }
    lines.append(Value(std::string(line)));
  }
  return sections;
}

Value SpineParser::_atlasParseSection(const Value& lines) {
  // Needs exactly two leading spaces but is open at the end: "  xy: 2, 4" gives "xy" with "2" and
  // "4", "  rotate: false" gives nothing, and of four numbers the first two are kept.
  static const std::regex pair(R"(^  ([A-Za-z]+): (-?[0-9]+), (-?[0-9]+))");
  Value record = Value::table();
  for (std::size_t i = 1; i <= lines.len(); ++i) {
    std::string line = lines[static_cast<int>(i)].asString("");
    std::smatch m;
    if (!std::regex_search(line, m, pair)) continue;
    record.set(Value(m[1].str()), Value::list({Value(m[2].str()), Value(m[3].str())}));
  }
  return record;
}

Value SpineParser::atlasGetRectInfoByFilename(std::string_view atlasJson, const std::string& filename) {
  Value sections = _atlasGetSections(atlasJson);
  Value section = sections[Value(filename)];
  log()->debug("Atlas sections: ", sections);
  log()->debug("Expected filename: ", filename);
  log()->debug("Found section: ", section);
  log()->debug("Parsing section: ", section);
  return _atlasParseSection(section);
}

Value SpineParser::atlasGuessAtlasSize(std::string_view atlasJson) {
  Value sections = _atlasGetSections(atlasJson);
  double width = 0;
  double height = 0;
  Table* t = sections.tablePtr();
  t->forEach([&](const Value&, const Value& lines) {
    Value rect = _atlasParseSection(lines);
    Value xy = rect["xy"];
    Value size = rect["size"];
    if (!xy.isTable() || !size.isTable()) return;
    auto num = [](const Value& v) { return toNumber(v).asNumber(); };
    // The record holds texts, hence the conversion. A single region with xy 2, 4 and size 30, 40
    // reaches 32 and 44, so the guess is 32 by 64.
    width = std::max(width, num(xy[1]) + num(size[1]));
    height = std::max(height, num(xy[2]) + num(size[2]));
  });
  return Value::list({Value(roundUpToPowerOfTwo(width)), Value(roundUpToPowerOfTwo(height))});
}

}  // namespace kelmora
