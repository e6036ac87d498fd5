#pragma once
// The local notifications that bring the player back; owned by the game root. Messages are
// queued into time buckets of the local-notification cool-down (bucket ceil(delay / cool-down)),
// one entry per category in a bucket that counts its repeats; scheduling sends, of each bucket,
// the unscheduled entry with the smallest priority number, the first one not before the initial
// cool-down. Until the online services arrive, what would be scheduled is recorded.

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/core/CallLog.h"
#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class ReengagementController : public kelmora::Object, public CallLog {
  KEL_CLASS(ReengagementController, "korvane.ReengagementController", kelmora::Object)
 public:
  static constexpr int DEFAULT_PRIORITY = 1000;

  struct Entry {
    // Of the latest message queued into the entry.
    double delay = 0;
    std::string category;
    int priority = DEFAULT_PRIORITY;
    kelmora::Value message;
    kelmora::Value pluralMessage;
    kelmora::Value singularFormat;
    kelmora::Value pluralFormat;
    int count = 0;
    bool scheduled = false;
  };
  struct Scheduled {
    double delay = 0;
    std::string text;
  };

  // A later message of the same bucket and category replaces the earlier one and counts as a
  // repeat.
  void addToQueue(double delay, const std::string& category, int priority, const kelmora::Value& message,
                  const kelmora::Value& pluralMessage = {}, const kelmora::Value& singularFormat = {},
                  const kelmora::Value& pluralFormat = {}) {
    record("addToQueue", {delay, category, priority, message});
    auto& bucket = _buckets[bucketOf(delay)];
    auto found = std::find_if(bucket.begin(), bucket.end(), [&](const Entry& e) { return e.category == category; });
    if (found == bucket.end()) found = bucket.insert(bucket.end(), Entry{});
    const int count = found->count;
    *found = Entry{delay, category, priority, message, pluralMessage, singularFormat, pluralFormat, count + 1, false};
  }

  void scheduleReengagements() {
    record("scheduleReengagements");
    _scheduled.clear();
    std::vector<Entry*> picked;
    for (auto& [index, bucket] : _buckets) {
      if (Entry* entry = pickNotif(bucket)) picked.push_back(entry);
    }
    if (picked.empty()) return;
    std::stable_sort(picked.begin(), picked.end(), [](const Entry* a, const Entry* b) { return a->delay < b->delay; });
    const double first = std::max(picked.front()->delay, misc("initial_local_notif_cool_down"));
    bool firstMark = true;
    for (Entry* entry : picked) {
      const bool one = entry->count == 1;
      const kelmora::Value message = one || entry->pluralMessage.isNil() ? entry->message : entry->pluralMessage;
      const kelmora::Value format = one || entry->pluralFormat.isNil() ? entry->singularFormat : entry->pluralFormat;
      const double delay = firstMark ? first : entry->delay;
      firstMark = false;
      entry->scheduled = true;
      const std::string text = fill(message.toString(), format);
      logger()->info("schedule notification!", delay, text);
      _scheduled.push_back({delay, text});
      record("scheduleNotification", {delay, text});
    }
  }

  void clearQueue() {
    _buckets.clear();
    _scheduled.clear();
    record("clearQueue");
  }

  // The entries, by bucket and then in the order their categories first came.
  std::vector<Entry> getQueue() const {
    std::vector<Entry> out;
    for (const auto& [index, bucket] : _buckets) out.insert(out.end(), bucket.begin(), bucket.end());
    return out;
  }
  // What the last scheduling sent, earliest first.
  const std::vector<Scheduled>& getScheduled() const { return _scheduled; }

  // The bucket of a delay: ceil(delay / the cool-down).
  static long bucketOf(double delay) {
    const double coolDown = misc("local_notifications_cool_down");
    return static_cast<long>(std::ceil(delay / (coolDown > 0 ? coolDown : 60)));
  }

 private:
  static double misc(const char* key) { return kelmora::config()["misc"][key].asNumber(60); }
  static kelmora::LoggerHandle& logger() {
    static kelmora::LoggerHandle handle("korvane.ReengagementController");
    return handle;
  }
  static Entry* pickNotif(std::vector<Entry>& bucket) {
    Entry* best = nullptr;
    for (Entry& e : bucket) {
      if (!e.scheduled && (!best || e.priority < best->priority)) best = &e;
    }
    return best;
  }
  // "${name}" placeholders filled from the format's values; the text as it is without one.
  static std::string fill(std::string text, const kelmora::Value& format) {
    if (const auto* values = format.tablePtr()) {
      values->forEach([&](const kelmora::Value& key, const kelmora::Value& value) {
        const std::string mark = "${" + key.toString() + "}";
        const std::string with = value.toString();
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size())) {
          text.replace(at, mark.size(), with);
        }
      });
    }
    return text;
  }

  std::map<long, std::vector<Entry>> _buckets;
  std::vector<Scheduled> _scheduled;
};

}  // namespace korvane
