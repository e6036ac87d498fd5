/*
 * Keeps a document and its checksum consistent on a medium that can load, store, move and erase
 * entries. The medium classes turn those calls into file or key-value operations, and the
 * documents functions reach storage only through them. A write goes through commit, which calls
 * recover and then leaves a pending checksum until the new text is in place; verifiedChecksum
 * accepts the sidecar or the pending one. Hashes pass through a small process-wide cache with its
 * own mutex.
 */
#include "platform/os/Documents.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/os/Crypto.h"
#include "platform/os/Files.h"
#include "platform/os/DeviceFacts.h"

namespace kelmora::platform {

std::optional<std::string> FileMedium::load(const std::string& name) const { return files::readText(name); }
bool FileMedium::loadInto(const std::string& name, std::string& out) const { return files::readTextInto(name, out); }
bool FileMedium::store(const std::string& name, std::string_view bytes) { return files::writeAtomic(name, bytes, mode_); }
bool FileMedium::move(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return false;
  // The pending entry and its sidecar share a folder, so flushing the target's folder covers both
  // ends of the rename.
  files::syncFolder(to);
  return true;
}
void FileMedium::erase(const std::string& name) { files::removeFile(name); }
bool FileMedium::exists(const std::string& name) const { return files::fileExists(name); }
bool FileMedium::holds(const std::string& name, std::string_view bytes) const { return files::holdsBytes(name, bytes); }

bool DocumentMedium::loadInto(const std::string& name, std::string& out) const {
  auto loaded = load(name);
  if (!loaded) return false;
  out = std::move(*loaded);
  return true;
}

bool DocumentMedium::holds(const std::string& name, std::string_view bytes) const {
  auto held = load(name);
  return held && *held == bytes;
}

std::optional<std::string> KeyValueMedium::load(const std::string& name) const { return store_->get(name); }
bool KeyValueMedium::store(const std::string& name, std::string_view bytes) {
  return store_->set(name, std::string(bytes));
}
bool KeyValueMedium::move(const std::string& from, const std::string& to) {
  auto v = store_->get(from);
  // The copy is made before the source is removed, so an interruption between the two leaves both
  // entries; recover then finds the sidecar equal to the pending checksum and erases the pending
  // one.
  if (!v || !store_->set(to, *v)) return false;
  store_->remove(from);
  return true;
}
void KeyValueMedium::erase(const std::string& name) { store_->remove(name); }
bool KeyValueMedium::exists(const std::string& name) const { return store_->has(name); }

namespace documents {

namespace {
std::function<void(const char*)>& stepHook() {
  static std::function<void(const char*)> hook;
  return hook;
}
void step(const char* name) {
  if (stepHook()) stepHook()(name);
}
}  // namespace

std::string checksum(std::string_view stored) {
  return md5Hex(stored, device().documentSalt());
}

namespace {
// A save document is megabytes and is read back right after it is written: its hash is the
// largest cost of both, and comparing the bytes costs a fraction of it.
struct KnownText {
  std::string name;
  std::string salt;
  std::string text;
  std::string sum;
};
constexpr std::size_t kKnownNames = 4;
std::mutex& knownLock() {
  static std::mutex m;
  return m;
}
// Most recently used first.
std::vector<KnownText>& knownTexts() {
  static std::vector<KnownText> texts;
  return texts;
}
}  // namespace

std::string checksumOf(const std::string& name, std::string_view stored) {
  std::string salt = device().documentSalt();
  {
    std::lock_guard<std::mutex> guard(knownLock());
    auto& texts = knownTexts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
      KnownText& known = texts[i];
      if (known.name != name) continue;
      if (known.salt == salt && known.text.size() == stored.size() &&
          std::memcmp(known.text.data(), stored.data(), stored.size()) == 0) {
        // Moves entry i to the front and keeps the others in order: with i = 2, A B C D becomes C
        // A B D.
        std::rotate(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(i),
                    texts.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return texts.front().sum;
      }
      break;
    }
  }
  std::string sum = md5Hex(stored, salt);
  // The mutex was free during the hashing, so another thread may have changed the list; the name
  // is searched afresh.
  std::lock_guard<std::mutex> guard(knownLock());
  auto& texts = knownTexts();
  auto it = std::find_if(texts.begin(), texts.end(), [&](const KnownText& k) { return k.name == name; });
  if (it == texts.end()) {
    if (texts.size() >= kKnownNames) texts.pop_back();
    texts.insert(texts.begin(), KnownText{name, {}, {}, {}});
  } else {
    std::rotate(texts.begin(), it, it + 1);
  }
  KnownText& known = texts.front();
  known.salt = std::move(salt);
  known.text.assign(stored.data(), stored.size());
  known.sum = sum;
  return sum;
}

std::string sidecarName(const std::string& name) { return name + kChecksumSuffix; }
// For "save" the sidecar is "save.checksum" and the pending entry "save.checksum.new".
std::string pendingName(const std::string& name) { return name + kChecksumSuffix + kPendingSuffix; }

std::optional<std::string> verifiedChecksum(const DocumentMedium& medium, const std::string& name,
                                            std::string_view stored) {
  std::string sum = checksumOf(name, stored);
  // An absent entry loads as an empty optional, which never equals a string, so a missing sidecar
  // counts as a mismatch.
  if (medium.load(sidecarName(name)) == sum) return sum;
  if (medium.load(pendingName(name)) == sum) return sum;
  return std::nullopt;
}

std::optional<std::string> verifiedChecksum(const DocumentMedium& medium, const std::string& name) {
  auto stored = medium.load(name);
  if (!stored) return std::nullopt;
  return verifiedChecksum(medium, name, *stored);
}

bool holdsVerified(const DocumentMedium& medium, const std::string& name, std::string_view stored,
                   const std::string& sum) {
  // The small sidecars first: a changed document rarely keeps its checksum there.
  if (medium.load(sidecarName(name)) != sum && medium.load(pendingName(name)) != sum) return false;
  return medium.holds(name, stored);
}

void recover(DocumentMedium& medium, const std::string& name) {
  const std::string pending = pendingName(name);
  auto pendingSum = medium.load(pending);
  if (!pendingSum) return;
  auto stored = medium.load(name);
  // A match shows that the earlier write got as far as its new text, so only the rename is left to
  // finish.
  if (stored && checksumOf(name, *stored) == *pendingSum && medium.load(sidecarName(name)) != *pendingSum) {
    if (medium.move(pending, sidecarName(name))) return;
  }
  medium.erase(pending);
}

bool commit(DocumentMedium& medium, const std::string& name, std::string_view stored, const std::string& sum) {
  // Has to come before the pending entry is overwritten: after an interrupted write that entry may
  // hold the only checksum matching the current text, which would no longer verify if this write
  // also stopped early.
  recover(medium, name);
  const std::string pending = pendingName(name);
  if (!medium.store(pending, sum)) return false;
  step("pending");
  if (!medium.store(name, stored)) {
    medium.erase(pending);
    return false;
  }
  step("document");
  if (!medium.move(pending, sidecarName(name))) return false;
  step("sidecar");
  return true;
}

bool storeUnguarded(DocumentMedium& medium, const std::string& name, std::string_view stored) {
  // Both checksums go before the new text arrives, since one left behind would belong to the old
  // text.
  medium.erase(pendingName(name));
  medium.erase(sidecarName(name));
  return medium.store(name, stored);
}

bool replaceSidecar(DocumentMedium& medium, const std::string& name, const std::string& sum) {
  // A leftover pending checksum could otherwise still verify the document, or replace the given
  // sidecar at the next recover.
  recover(medium, name);
  return medium.store(sidecarName(name), sum);
}

void remove(DocumentMedium& medium, const std::string& name) {
  medium.erase(sidecarName(name));
  medium.erase(pendingName(name));
  medium.erase(name);
}

// No function above locks this mutex, and it is not recursive; the caller holds it around a whole
// call such as commit, since two interleaved writers would overwrite each other's pending entry.
std::mutex& lock() {
  static std::mutex m;
  return m;
}

void setStepHook(std::function<void(const char* step)> hook) { stepHook() = std::move(hook); }

}  // namespace documents
}  // namespace kelmora::platform
