#pragma once
// Checksummed documents, stored so that a crash never loses the last good one.
//
// A document "name" is guarded by its sidecar "name.checksum", which holds only the checksum:
// 32 lower-case hexadecimal digits of the MD5 of the stored text with the device's document salt
// (DeviceFacts.h; the "document_salt" setting by default) appended. A document reads as valid when its checksum equals the sidecar.
//
// Replacing a document and its sidecar cannot be one atomic step, so a write leaves the new
// checksum "pending" first:
//   0. recover: a pending checksum that matches the document becomes the sidecar; any other
//      pending checksum is stale and is dropped;
//   1. "name.checksum.new" := new checksum       (durable)
//   2. "name"              := new text           (atomic and durable)
//   3. "name.checksum.new" is renamed to "name.checksum"
// and a reader also accepts the document when its checksum equals the pending one. Before step 2
// the old text still matches the old sidecar; from step 2 on, the new text matches the pending
// checksum until step 3 makes it the sidecar. At every instant, therefore, either the old or the
// new document reads back with a matching checksum. The file names and formats stay those of the
// plain pair: a pending file exists only between steps 1 and 3 of an interrupted write.
//
// Where documents live is a DocumentMedium: files (names are full paths; every store is
// temporary file + fsync + rename) or a key-value store (names are keys; each set is atomic).
// All operations on documents take one process-wide lock, so a write on the background worker
// and one on the game thread never interleave.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/Files.h"
#include "platform/os/KeyValueStore.h"

namespace kelmora::platform {

class DocumentMedium {
 public:
  virtual ~DocumentMedium() = default;
  virtual std::optional<std::string> load(const std::string& name) const = 0;
  // load into the bytes of `out` (reused: a document of megabytes is read at every load); false,
  // with `out` unspecified, when load gives nothing.
  virtual bool loadInto(const std::string& name, std::string& out) const;
  // Replaces the entry whole, atomically and durably.
  virtual bool store(const std::string& name, std::string_view bytes) = 0;
  // Renames an entry over another (atomic for files).
  virtual bool move(const std::string& from, const std::string& to) = 0;
  virtual void erase(const std::string& name) = 0;
  virtual bool exists(const std::string& name) const = 0;
  // True when the entry exists and holds exactly these bytes.
  virtual bool holds(const std::string& name, std::string_view bytes) const;
};

class FileMedium : public DocumentMedium {
 public:
  // Files are written with these permission bits (files::writeAtomic).
  explicit FileMedium(unsigned mode = files::kPublicMode) : mode_(mode) {}
  std::optional<std::string> load(const std::string& name) const override;
  bool loadInto(const std::string& name, std::string& out) const override;
  bool store(const std::string& name, std::string_view bytes) override;
  bool move(const std::string& from, const std::string& to) override;
  void erase(const std::string& name) override;
  bool exists(const std::string& name) const override;
  // A file of another size is told apart without reading it.
  bool holds(const std::string& name, std::string_view bytes) const override;

 private:
  unsigned mode_;
};

class KeyValueMedium : public DocumentMedium {
 public:
  explicit KeyValueMedium(std::shared_ptr<KeyValueStore> store) : store_(std::move(store)) {}
  std::optional<std::string> load(const std::string& name) const override;
  bool store(const std::string& name, std::string_view bytes) override;
  bool move(const std::string& from, const std::string& to) override;
  void erase(const std::string& name) override;
  bool exists(const std::string& name) const override;

 private:
  std::shared_ptr<KeyValueStore> store_;
};

namespace documents {

inline constexpr const char* kChecksumSuffix = ".checksum";
// Appended to the sidecar's name for the checksum of a write in progress.
inline constexpr const char* kPendingSuffix = ".new";

// MD5 (lower-case hex) of the stored text followed by the document salt.
std::string checksum(std::string_view stored);
// checksum(stored) for the document `name`. The text last hashed under that name in this process
// (written or verified) is kept with its salt and checksum: the same bytes under the same salt
// are recognised by comparing them and given that checksum without hashing them again; any other
// text is hashed in full. A few names are kept (one text each), the least recently used dropped.
std::string checksumOf(const std::string& name, std::string_view stored);
std::string sidecarName(const std::string& name);
std::string pendingName(const std::string& name);

// The checksum of the stored text when it matches the sidecar or the pending checksum; nothing
// when the document is missing or matches neither.
std::optional<std::string> verifiedChecksum(const DocumentMedium& medium, const std::string& name);
// The same for a stored text already loaded.
std::optional<std::string> verifiedChecksum(const DocumentMedium& medium, const std::string& name,
                                            std::string_view stored);

// True when verifiedChecksum would give `sum`, the checksum of `stored`: the document holds those
// very bytes and the sidecar or the pending checksum is `sum`. Found without hashing, so a writer
// can tell whether its write changes the document's checksum at the cost of a comparison.
bool holdsVerified(const DocumentMedium& medium, const std::string& name, std::string_view stored,
                   const std::string& sum);

// Writes the stored text with the given checksum by the steps above. False when a step failed;
// the previous document then still reads back.
bool commit(DocumentMedium& medium, const std::string& name, std::string_view stored, const std::string& sum);
// Writes a document that has no sidecar (its sidecar and any pending checksum are removed first).
bool storeUnguarded(DocumentMedium& medium, const std::string& name, std::string_view stored);
// Replaces the sidecar with a checksum given from outside (after recovering an interrupted write).
bool replaceSidecar(DocumentMedium& medium, const std::string& name, const std::string& sum);
// Completes or drops what an interrupted write left behind.
void recover(DocumentMedium& medium, const std::string& name);
// Deletes the sidecar, any pending checksum, then the document.
void remove(DocumentMedium& medium, const std::string& name);

std::mutex& lock();

// Test seam: called after each durable step of commit, with the step's name ("pending",
// "document", "sidecar"); crash tests kill the writer there.
void setStepHook(std::function<void(const char* step)> hook);

}  // namespace documents
}  // namespace kelmora::platform
