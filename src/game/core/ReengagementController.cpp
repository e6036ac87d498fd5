/*
 * Collects messages into buckets by delay and hands at most one per bucket to the platform at each
 * scheduling. addToQueue files a message, scheduleReengagements lets pickNotif choose from each
 * bucket, sorts the choices by delay and passes them to schedule, which builds the text and calls
 * the bridge. The entries stay in the queue with their scheduled mark, so scheduling again without
 * clearQueue takes the next best of each bucket. The list of sent notifications is separate and
 * outlives clearQueue until the next scheduling.
 */
#include "game/core/ReengagementController.h"

#include <algorithm>
#include <cmath>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/startup/PlatformBridges.h"

namespace korvane {

using kelmora::PlatformBridges;
using kelmora::Value;

namespace {

kelmora::LoggerHandle log("korvane.ReengagementController");

// Both cool-downs read through here fall back to 60 when the setting is no number.
double misc(const char* key) { return kelmora::config()["misc"][key].asNumber(60); }

// "${name}" placeholders filled from the format's values; the text as it is without one.
std::string fill(std::string text, const Value& format) {
  if (const auto* values = format.tablePtr()) {
    values->forEach([&](const Value& key, const Value& value) {
      const std::string mark = "${" + key.toString() + "}";
      const std::string with = value.toString();
      // The search goes on behind the inserted text. A value that contains its own placeholder
      // would otherwise be replaced without end.
      for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size())) {
        text.replace(at, mark.size(), with);
      }
    });
  }
  return text;
}

}  // namespace

long ReengagementController::bucketOf(double delay) {
  const double coolDown = misc("local_notifications_cool_down");
  // With a cool-down of 60, delays above 0 and up to 60 fall into bucket 1, and 61 into bucket 2.
  // A setting of 0 or less is read as 60, which avoids dividing by zero.
  return static_cast<long>(std::ceil(delay / (coolDown > 0 ? coolDown : 60)));
}

void ReengagementController::addToQueue(double time, const std::string& category, int priority,
                                        const Value& singularMessage, const Value& pluralMessage,
                                        const Value& singularFormat, const Value& pluralFormat) {
  Bucket& bucket = _queuedReengagements[bucketOf(time)];
  auto [found, fresh] = bucket.entries.try_emplace(category);
  // Only a new category is added to the arrival order, so a repeat keeps its first place and is
  // listed once.
  if (fresh) bucket.arrival.push_back(category);
  Entry& entry = found->second;
  entry.category = category;
  entry.singularMessage = singularMessage;
  entry.pluralMessage = pluralMessage;
  entry.singularFormat = singularFormat;
  entry.pluralFormat = pluralFormat;
  entry.priority = priority;
  // A repeat makes an entry that was already sent eligible again, with its count still growing.
  entry.scheduled = false;
  entry.time = time;
  entry.count += 1;
}

ReengagementController::Entry* ReengagementController::pickNotif(long index) {
  auto bucket = _queuedReengagements.find(index);
  if (bucket == _queuedReengagements.end()) return nullptr;
  Entry* best = nullptr;
  for (const auto& category : bucket->second.arrival) {
    Entry& entry = bucket->second.entries.at(category);
    // The strict comparison leaves the earlier arrival in place when priorities are equal.
    if (!entry.scheduled && (!best || entry.priority < best->priority)) best = &entry;
  }
  return best;
}

void ReengagementController::scheduleReengagements() {
  _scheduledReengagements.clear();
  _sent.clear();
  // Points into the queue itself, so that schedule can mark the entries there. The map must not
  // lose entries while these are in use.
  std::vector<Entry*> picked;
  for (auto& [index, bucket] : _queuedReengagements) {
    if (Entry* entry = pickNotif(index)) picked.push_back(entry);
  }
  if (picked.empty()) return;
  double earliest = picked.front()->time;
  for (const Entry* entry : picked) earliest = std::min(earliest, entry->time);
  // With an earliest delay of 30 and an initial cool-down of 300, the first notification is moved
  // to 300; with an earliest of 500 it stays at 500.
  _firstDisplayTime = std::max(earliest, misc("initial_local_notif_cool_down"));
  _firstNotif = true;
  // Must precede the calls to schedule, because the first entry passed there takes the first
  // display time.
  std::stable_sort(picked.begin(), picked.end(), [](const Entry* a, const Entry* b) { return a->time < b->time; });
  for (Entry* entry : picked) schedule(*entry);
}

void ReengagementController::schedule(Entry& entry) {
  const bool one = entry.count == 1;
  // The singular serves a count of one and also stands in for a missing plural. Message and format
  // are chosen separately, so a plural message may use the singular's values.
  const Value message = one || entry.pluralMessage.isNil() ? entry.singularMessage : entry.pluralMessage;
  const Value format = one || entry.pluralFormat.isNil() ? entry.singularFormat : entry.pluralFormat;
  const std::string text = fill(message.toString(), format);
  double delay = entry.time;
  if (_firstNotif) {
    delay = _firstDisplayTime.value_or(delay);
    _firstNotif = false;
  }
  entry.scheduled = true;
  _scheduledReengagements.push_back(entry);
  _sent.push_back({delay, text});
  log->info("schedule notification!", delay, text);
  // The first bridge present takes the notification and ends the search. With neither present, the
  // entry still counts as scheduled and appears in the sent list.
  for (const char* bridge : {PlatformBridges::NOTIFICATIONS_IOS, PlatformBridges::NOTIFICATIONS_ANDROID}) {
    if (PlatformBridges::has(bridge)) {
      PlatformBridges::call(bridge, "scheduleLocalNotification", {Value(text), Value(delay)});
      return;
    }
  }
}

void ReengagementController::clearQueue() {
  _queuedReengagements.clear();
  _firstDisplayTime.reset();
  _firstNotif = false;
}

std::vector<ReengagementController::Entry> ReengagementController::getQueue() const {
  std::vector<Entry> out;
  for (const auto& [index, bucket] : _queuedReengagements) {
    for (const auto& category : bucket.arrival) out.push_back(bucket.entries.at(category));
  }
  return out;
}

std::vector<ReengagementController::Scheduled> ReengagementController::getScheduled() const { return _sent; }

}  // namespace korvane
