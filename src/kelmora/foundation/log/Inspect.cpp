/*
 * Writes a value as one line of text by walking down through its tables. A single path list is
 * shared by the whole descent and holds the tables still open, which serves both to spot cycles
 * and to limit the depth.
 */
#include "kelmora/foundation/log/Inspect.h"

#include <cctype>
#include <vector>

#include "platform/core/Object.h"

namespace kelmora {

namespace {
void quote(const std::string& s, std::string& out) {
  out += '"';
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  out += '"';
}

bool isIdentifier(const std::string& s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  // The casts matter: the character tests are undefined for negative char values.
  for (char c : s) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  }
  return true;
}

void write(const Value& v, std::string& out, std::vector<const void*>& path) {
  switch (v.type()) {
    case Type::String: quote(v.asString(), out); return;
    case Type::Function: out += "<function>"; return;
    case Type::Table: break;
    default: out += v.toString(); return;
  }
  for (auto* p : path) {
    if (p == v.identity()) {
      out += "<cycle>";
      return;
    }
  }
  // This precedes the empty test, so an empty table below 16 open ones also shows as {...}.
  if (path.size() >= 16) {
    out += "{...}";
    return;
  }
  Table* t = v.tablePtr();
  if (t->empty()) {
    out += "{}";
    return;
  }
  path.push_back(v.identity());
  out += "{ ";
  bool first = true;
  std::size_t n = t->length();
  t->forEach([&](const Value& key, const Value& item) {
    if (!first) out += ", ";
    first = false;
    // Array items go without a key. With n = 2, keys 1 and 2 are bare, while 3 and 1.5 are
    // labelled. The range is tested first so that the cast only sees numbers that fit.
    bool inArray = key.isNumber() && key.asNumber() >= 1 && key.asNumber() <= static_cast<double>(n) &&
                   key.asNumber() == static_cast<double>(static_cast<std::size_t>(key.asNumber()));
    if (!inArray) {
      if (key.isString() && isIdentifier(key.asString())) {
        out += key.asString();
      } else {
        out += '[';
        write(key, out, path);
        out += ']';
      }
      out += " = ";
    }
    write(item, out, path);
  });
  out += " }";
  // Closing the table lets it print in full again beside itself; only a table inside itself is a
  // cycle.
  path.pop_back();
}
}  // namespace

std::string inspect(const Value& value) {
  std::string out;
  std::vector<const void*> path;
  write(value, out, path);
  return out;
}

}  // namespace kelmora
