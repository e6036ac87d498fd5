/*
 * Turns the entries of a shared display list into list-view cells. An index passes through entry,
 * which checks the range, and the entry's kind then picks a player row, a separator or a spinner.
 * Rows are created with empty texts and filled by _updateItem, so new and reused cells take the
 * same path, while markers get their content once at creation. The static checks stand apart from
 * the list: they turn loose values into a usable rank, name or figure. The adapter only reads the
 * list.
 */
#include "game/ui/popups/adapters/LeaderboardsPopupAdapter.h"

#include <cmath>

#include "kelmora/foundation/localization/Localization.h"
#include "kelmora/render/spine/SpineObject.h"
#include "kelmora/render/system/Unpacker.h"
#include "kelmora/ui/nui/NUI.h"
#include "kelmora/ui/nui/visuals/SkeletonAdapter.h"
#include "platform/core/Utf8.h"

namespace korvane {

using kelmora::Value;
using kelmora::nui::NUI;
using kelmora::nui::PanelPtr;

namespace {

std::shared_ptr<kelmora::spine::SpineObject> skeleton(const PanelPtr& panel) {
  return panel ? kelmora::nui::extendedSkeleton(panel->getSpine()) : nullptr;
}

// Called once per tag, so each gets a record of its own.
Value emptyTag() { return Value::record({{"string", ""}}); }

}  // namespace

// Expects a rank that has passed checkedRank. The 0 for "none" is what _updateItem draws as
// dashes.
long long LeaderboardEntry::rank() const {
  return isRow() && row["rank"].isNumber() ? static_cast<long long>(row["rank"].asNumber()) : 0;
}

// Each "<" adds three bytes: "a<b" grows from 3 to 6. Going byte by byte is enough, because in
// UTF-8 no byte of a longer character equals "<".
std::string LeaderboardsPopupAdapter::plainText(const std::string& text) {
  // The text box reads "<...>" as markup; a zero-width space after each "<" keeps it from being
  // one and shows nothing of its own.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out.push_back(c);
    if (c == '<') out += "\xE2\x80\x8B";
  }
  return out;
}

// A whole number below 2^53 is passed on as an integer, so 12.0 becomes 12, while 12.5 stays as it
// is. Larger values keep their floating form.
Value LeaderboardsPopupAdapter::figure(const Value& v) {
  if (!v.isNumber() || !std::isfinite(v.asNumber())) return Value("");
  const double n = v.asNumber();
  if (std::floor(n) == n && std::fabs(n) < 9007199254740992.0) return Value(static_cast<long long>(n));
  return v;
}

std::optional<long long> LeaderboardsPopupAdapter::checkedRank(const Value& rank) {
  if (!rank.isNumber()) return std::nullopt;
  const double r = rank.asNumber();
  // Whole numbers only, and small enough to be one exactly.
  if (!std::isfinite(r) || r < 0 || std::floor(r) != r || r > 9007199254740992.0) return std::nullopt;
  return static_cast<long long>(r);
}

// Markup is not handled here but in _updateItem, so the characters plainText inserts do not count
// towards the byte limit.
std::string LeaderboardsPopupAdapter::checkedName(const Value& name) {
  return name.isString() ? kelmora::shownText(name.asString(), MAX_NAME_BYTES) : std::string();
}

// Gives an empty value for a bad figure, where figure gives an empty text; a good one is returned
// unchanged, fraction included.
Value LeaderboardsPopupAdapter::checkedFigure(const Value& v) {
  return v.isNumber() && std::isfinite(v.asNumber()) ? v : Value();
}

// The pointer leads into the shared vector, so it holds only until the list changes: use it at
// once and do not keep it. Index 1 is element 0.
const LeaderboardEntry* LeaderboardsPopupAdapter::entry(int index) const {
  if (!_list || index < 1 || index > static_cast<int>(_list->size())) return nullptr;
  return &(*_list)[static_cast<std::size_t>(index - 1)];
}

// The player's own row has a type of its own, which getPanel passes on to _updateItem to choose
// the animation.
Value LeaderboardsPopupAdapter::getType(int index) {
  const auto* e = entry(index);
  if (!e) return Value();
  switch (e->kind) {
    case LeaderboardEntry::Kind::Missing:
      return Value(TYPES::MISSING);
    case LeaderboardEntry::Kind::Spinner:
      return Value(TYPES::SPINNER);
    case LeaderboardEntry::Kind::Row:
      break;
  }
  return Value(e->isMe() ? TYPES::MY_ITEM : TYPES::PLAYER_ITEM);
}

// Rows and markers are equally large, so the type plays no part.
std::pair<double, double> LeaderboardsPopupAdapter::getSize(const Value&) {
  const double m = kelmora::Unpacker::instance().multiplier(Value(NUI::Scaler::Popups));
  return {WIDTH * m, HEIGHT * m};
}

// A row is refilled on each call, new or reused; a reused marker comes back as it is, since its
// content does not depend on the entry. An index outside the list gives null.
PanelPtr LeaderboardsPopupAdapter::getPanel(int index, const PanelPtr& panel) {
  const auto* e = entry(index);
  if (!e) return nullptr;
  PanelPtr cell = panel;
  if (e->isRow()) {
    const std::string kind = getType(index).asString();
    if (!cell) cell = _createItem(e->row, index);
    _updateItem(cell, e->row, kind);
  } else if (!cell) {
    cell = e->kind == LeaderboardEntry::Kind::Missing ? _createSeparator() : _createSpinner();
  }
  if (auto s = skeleton(cell)) s->update(0);
  return cell;
}

// Sets up the empty tags and a first animation; the texts come from the _updateItem call that
// follows in getPanel.
PanelPtr LeaderboardsPopupAdapter::_createItem(const Value& row, int) {
  const bool me = row["me"].truthy();
  return NUI::create(Value::record(
      {{"size", Value::list({WIDTH, HEIGHT})},
       {"scaler", NUI::Scaler::Popups},
       {"spine", Value::record({{"file", ITEM_SKELETON},
                                {"animations", Value::record({{"idle", me ? "state_player" : "state_other"}})},
                                {"tags", Value::record({{"POSITION", emptyTag()},
                                                        {"USERNAME", emptyTag()},
                                                        {"WINS", emptyTag()},
                                                        {"LOSSES", emptyTag()}})}})}}));
}

void LeaderboardsPopupAdapter::_updateItem(const PanelPtr& panel, const Value& row, const std::string& kind) {
  auto s = skeleton(panel);
  if (!s) return;
  // A parked panel may come back for the other kind.
  s->setAnimation(kind == TYPES::MY_ITEM ? "state_player" : "state_other", true, 1);
  const long long rank = row["rank"].isNumber() ? static_cast<long long>(row["rank"].asNumber()) : 0;
  // Rank 7 reads "7."; rank 0 or a missing one reads "---".
  s->setString("POSITION", Value(rank != 0 ? std::to_string(rank) + "." : std::string("---")));
  const Value name = row["name"];
  s->setString("USERNAME", name.isString() && !name.asString().empty()
                               ? Value(plainText(name.asString()))
                               : Value(kelmora::_T("UNNAMED", "Unnamed")->get()));
  s->setString("WINS", figure(row["wins"]));
  s->setString("LOSSES", figure(row["rating"]));
}

// The dots are given at creation because getPanel does not refill a separator.
PanelPtr LeaderboardsPopupAdapter::_createSeparator() {
  return NUI::create(Value::record(
      {{"size", Value::list({WIDTH, HEIGHT})},
       {"scaler", NUI::Scaler::Popups},
       {"spine", Value::record({{"file", SEPARATOR_SKELETON},
                                {"tags", Value::record({{"DOTS", Value::record({{"string", "..."}})}})}})}}));
}

// The spinner is drawn at half scale in a cell of full row size, so the list keeps even steps.
PanelPtr LeaderboardsPopupAdapter::_createSpinner() {
  return NUI::create(Value::record({{"size", Value::list({WIDTH, HEIGHT})},
                                    {"scaler", NUI::Scaler::Popups},
                                    {"spine", Value::record({{"file", SPINNER_SKELETON}, {"scale", 0.5}})}}));
}

}  // namespace korvane
