#pragma once
// The local notifications that bring the player back; owned by the game root, which fills it and
// schedules it whenever the game stops and clears it whenever it starts. Messages are queued into
// time buckets of the local-notification cool-down (bucket ceil(delay / cool-down)), one entry per
// category in a bucket that counts its repeats; scheduling sends, of each bucket, the unscheduled
// entry with the smallest priority number to the platform's local notifications, earliest first,
// the first one not before the initial cool-down.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Value.h"

namespace korvane {

class ReengagementController : public kelmora::Object {
  KEL_CLASS(ReengagementController, "korvane.ReengagementController", kelmora::Object)
 public:
  static constexpr int DEFAULT_PRIORITY = 1000;

  struct Entry {
    std::string category;
    int count = 0;
    int priority = DEFAULT_PRIORITY;
    kelmora::Value singularMessage;
    kelmora::Value pluralMessage;
    kelmora::Value singularFormat;
    kelmora::Value pluralFormat;
    // Delay in seconds of the latest message queued into the entry.
    double time = 0;
    bool scheduled = false;
  };
  // One notification handed to the platform.
  struct Scheduled {
    double delay = 0;
    std::string text;
  };

  // A later message of the same bucket and category replaces the earlier one and counts as a
  // repeat.
  void addToQueue(double time, const std::string& category, int priority, const kelmora::Value& singularMessage,
                  const kelmora::Value& pluralMessage = {}, const kelmora::Value& singularFormat = {},
                  const kelmora::Value& pluralFormat = {});
  // Picks an entry of every bucket and schedules them as local notifications. The queue stays
  // until the next clearQueue.
  void scheduleReengagements();
  void clearQueue();
  // The unscheduled entry of the bucket with the smallest priority (the first queued of equal
  // ones), or null.
  Entry* pickNotif(long bucket);

  // The entries, by bucket and then in the order their categories first came.
  std::vector<Entry> getQueue() const;
  // What the last scheduling sent, earliest first.
  std::vector<Scheduled> getScheduled() const;
  std::optional<double> getFirstDisplayTime() const { return _firstDisplayTime; }

  // The bucket of a delay: ceil(delay / the cool-down).
  static long bucketOf(double delay);

 private:
  void schedule(Entry& entry);

  // Bucket -> category -> entry; the categories also in the order they first came into the
  // bucket, which breaks ties of priority.
  struct Bucket {
    std::map<std::string, Entry> entries;
    std::vector<std::string> arrival;
  };
  std::map<long, Bucket> _queuedReengagements;
  std::vector<Entry> _scheduledReengagements;
  std::vector<Scheduled> _sent;
  std::optional<double> _firstDisplayTime;
  bool _firstNotif = false;
};

}  // namespace korvane
