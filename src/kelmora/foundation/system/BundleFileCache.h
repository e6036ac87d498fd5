#pragma once
// What was made from a bundle file (parsed skeleton data, decoded pixels), kept so that the next
// load of the same file skips the work: a map reloaded after a save, or many buildings of one kind,
// read each file once.
//
// - Keys name the file's full path (the bundle lookup's answer, so a resource pack or resolution
//   variant is a key of its own) plus whatever else the result depends on.
// - Each entry remembers the stamp of the file it was made from; an entry whose file has changed
//   (size, change time or file id) or gone is dropped when next asked for, so the caller reads the
//   new file. The owning service also clears the whole cache when it points at another bundle.
// - Bounded: each entry has a cost (1, or its bytes); past the budget the least recently used
//   entries are dropped. An entry costing more than the whole budget is not kept.
//
//   BundleFileCache<SkeletonData> cache(256);
//   auto stamp = platform::files::fileStamp(path);
//   if (auto hit = cache.find(key, *stamp)) return hit;
//   cache.put(key, *stamp, parsed);

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/os/Files.h"

namespace kelmora {

template <class T>
class BundleFileCache {
 public:
  using Stamp = platform::files::FileStamp;

  explicit BundleFileCache(std::size_t budget) : budget_(budget) {}

  // The entry of the key, made from the file as it is stamped now; none (and the entry forgotten)
  // when it was made from another version of the file.
  std::shared_ptr<T> find(const std::string& key, const Stamp& stamp) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    if (!(it->second->stamp == stamp)) {
      erase(it);
      return nullptr;
    }
    entries_.splice(entries_.begin(), entries_, it->second);
    return it->second->value;
  }

  // Keeps the value under the key, made from the file of that stamp (taken before it was read).
  void put(const std::string& key, const Stamp& stamp, std::shared_ptr<T> value, std::size_t cost = 1) {
    if (auto it = index_.find(key); it != index_.end()) erase(it);
    if (!value || cost > budget_) return;
    entries_.push_front(Entry{key, stamp, std::move(value), cost});
    index_[key] = entries_.begin();
    used_ += cost;
    while (used_ > budget_ && !entries_.empty()) erase(index_.find(entries_.back().key));
  }

  void clear() {
    entries_.clear();
    index_.clear();
    used_ = 0;
  }
  std::size_t size() const { return entries_.size(); }
  // The sum of the kept entries' costs.
  std::size_t used() const { return used_; }
  std::size_t budget() const { return budget_; }

 private:
  struct Entry {
    std::string key;
    Stamp stamp;
    std::shared_ptr<T> value;
    std::size_t cost;
  };
  using List = std::list<Entry>;

  void erase(typename std::unordered_map<std::string, typename List::iterator>::iterator it) {
    used_ -= it->second->cost;
    entries_.erase(it->second);
    index_.erase(it);
  }

  std::size_t budget_;
  std::size_t used_ = 0;
  List entries_;  // most recently used first
  std::unordered_map<std::string, typename List::iterator> index_;
};

}  // namespace kelmora
