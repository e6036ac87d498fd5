/*
 * Reads and writes files through two interchangeable media, plain files and key-value storage, so
 * that the same load, checksum and commit steps serve both. An operation usually resolves its name
 * with _getFilePath, lets placeOf turn it into a medium and a name there, and then works under
 * docs::lock(), which the game thread and the background worker share. Where a name has no path,
 * nothing is read or stored. Protected documents take a parallel route through protectedPlaceOf
 * and fall back on the ordinary documents only when those live somewhere else.
 */
#include "kelmora/foundation/tools/FileHandler.h"

#include <mutex>
#include <utility>

#include "kelmora/foundation/config/Config.h"
#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/startup/PlatformBridges.h"
#include "kelmora/foundation/system/BundleFiles.h"
#include "kelmora/foundation/tools/MathHelpers.h"
#include "platform/core/Engine.h"
#include "platform/core/Json.h"
#include "platform/os/BackgroundWorker.h"
#include "platform/os/Crypto.h"
#include "platform/os/DeviceFacts.h"
#include "platform/os/Documents.h"
#include "platform/os/Files.h"
#include "platform/os/KeyValueStore.h"

namespace kelmora {

namespace docs = platform::documents;
namespace files = platform::files;

namespace {
LoggerHandle log("kelmora.tools.FileHandler");

bool has(int args, int flag) { return math::hasbit(args, flag); }

// The store itself, the same on the game thread and on the worker.
bool storeOn(platform::DocumentMedium& medium, const std::string& name, int pathType, bool guarded,
             const std::string& stored, const std::string& sum) {
  // Taken here and not by the callers: the mutex is not recursive, so a caller that already held
  // it would block itself.
  std::lock_guard<std::mutex> lock(docs::lock());
  if (guarded) return docs::commit(medium, name, stored, sum);
  // Reached for a document written with NoChecksum; guarded writes have left on the line before.
  if (pathType == FileHandler::PATH_TYPE::Documents) return docs::storeUnguarded(medium, name, stored);
  // Files of other path types have no sidecar; a stale one beside them is dropped.
  medium.erase(docs::sidecarName(name));
  return medium.store(name, stored);
}
}  // namespace

Logger& FileHandler::logger() { return log.get(); }

FileHandler::FileHandler()
    : _files(std::make_unique<platform::FileMedium>()),
      _ownerOnlyFiles(std::make_unique<platform::FileMedium>(platform::files::kOwnerOnlyMode)) {
  setKeyValueStorage(platform::platformKeyValueStore());
}

FileHandler::~FileHandler() = default;

// Both members change together: inKeyValueStorage() looks at _storage alone, and its callers then
// use _keyValue without a null check.
void FileHandler::setKeyValueStorage(std::shared_ptr<platform::KeyValueStore> storage) {
  _storage = std::move(storage);
  _keyValue = _storage ? std::make_unique<platform::KeyValueMedium>(_storage) : nullptr;
}

// The medium is borrowed from this service, so a Place is for use within the call and must not be
// kept across setKeyValueStorage(). Key-value storage knows a document by its bare name, the file
// medium by its full path.
FileHandler::Place FileHandler::placeOf(const std::string& fullPath, const std::string& filename, int pathType) {
  if (inKeyValueStorage(pathType)) return {_keyValue.get(), filename};
  return {_files.get(), fullPath};
}

// Folder and name are joined as they are, so each folder has to bring its own trailing separator.
// Absolute and any unknown path type give the name back unchanged.
std::optional<std::string> FileHandler::_getFilePath(const std::string& filename, int pathType) {
  switch (pathType) {
    case PATH_TYPE::Bundle:
      return BundleFiles::instance().pathForBundleFile(filename);
    case PATH_TYPE::Documents:
      return Config::getDocumentsPath() + filename;
    case PATH_TYPE::Cache:
      return Config::getCachePath() + filename;
    case PATH_TYPE::Resources:
      return Config::getResourcesPath() + filename;
    case PATH_TYPE::LocalConfig:
      if (!Config::hasLocalConfig()) return std::nullopt;
      return platform::absoluteDirectory(std::string("../") + LOCALCONFIG) + filename;
    default:
      return filename;
  }
}

std::optional<std::string> FileHandler::getFullPath(const std::string& filename, int pathType) {
  return _getFilePath(filename, pathType);
}

std::optional<std::string> FileHandler::readFile(const std::string& filename, int pathType, int args,
                                                 std::string buffer) {
  auto full = _getFilePath(filename, pathType);
  if (!full) return std::nullopt;
  Place place = placeOf(*full, filename, pathType);
  // The caller's buffer is moved in rather than copied, so that loadInto can work in memory that
  // is already allocated.
  std::optional<std::string> stored(std::move(buffer));
  // A document reads as the writes handed to the background worker before the read leave it.
  if (pathType == PATH_TYPE::Documents) platform::BackgroundWorker::shared().waitIdle();
  {
    // Locked only after the wait above: a queued write needs this same lock in storeOn, so waiting
    // for the worker while holding it would never end. Load and check share one locking, so no
    // commit can come between the text and its checksum.
    std::lock_guard<std::mutex> lock(docs::lock());
    if (!place.medium->loadInto(place.name, *stored)) return std::nullopt;
    // The check sees the text as stored, before any decoding. With args 5 (NoChecksum 1 + Base64
    // 4) the check is skipped and the text is still decoded.
    if (pathType == PATH_TYPE::Documents && !has(args, ARGS::NoChecksum) &&
        !docs::verifiedChecksum(*place.medium, place.name, *stored)) {
      log->error("Incorrect checksum when reading from file", filename);
      return std::nullopt;
    }
  }
  // Decoded into the bytes just read: a document is megabytes, and its text is wanted only once.
  if (has(args, ARGS::Base64) && !platform::base64DecodeInPlace(*stored)) {
    log->error("Invalid Base64 text in file", filename);
    return std::nullopt;
  }
  return stored;
}

std::optional<std::string> FileHandler::writeFile(const std::string& filename, std::string_view data, int pathType,
                                                  int args, AsyncCallback asyncCallback) {
  auto full = _getFilePath(filename, pathType);
  if (!full) return std::nullopt;
  // An owned copy in either case, because `data` is only a view and an asynchronous job runs after
  // the caller may have let go of its bytes.
  std::string stored = has(args, ARGS::Base64) ? platform::base64Encode(data) : std::string(data);
  const bool guarded = pathType == PATH_TYPE::Documents && !has(args, ARGS::NoChecksum);
  const bool keyValue = inKeyValueStorage(pathType);
  Place place = placeOf(*full, filename, pathType);
  // Hashed before the lock is taken, so a large document does not hold up other users of the
  // documents while its checksum is worked out.
  const std::string sum = guarded ? docs::checksumOf(place.name, stored) : std::string();

  // Key-value documents are stored here even with Async. That is why the flag is asked for again
  // below: in this branch it can only be set for such a document, and its callback still has to be
  // called.
  if (!has(args, ARGS::Async) || keyValue) {
    if (!storeOn(*place.medium, place.name, pathType, guarded, stored, sum)) {
      log->error("Could not write file", filename);
      if (has(args, ARGS::Async) && asyncCallback) asyncCallback(std::nullopt);
      return std::nullopt;
    }
    if (has(args, ARGS::Async) && asyncCallback) asyncCallback(stored);
    return stored;
  }

  // The worker gets its own file medium (it holds no state), so the job outlives this service.
  auto job = platform::BackgroundWorker::shared().submit([name = place.name, pathType, guarded, stored, sum]() {
    platform::FileMedium medium;
    return storeOn(medium, name, pathType, guarded, stored, sum);
  });
  // The worker only stores; this task waits on the job and then logs and calls back, which keeps
  // both off the worker thread. The job is held by the closure, so its flags stay valid while the
  // task waits.
  Engine::startTask(
      [job, stored, filename, callback = std::move(asyncCallback)]() {
        Scheduler::waitUntil([&] { return job->done.load(); });
        // Read only once `done` is set; before that, `ok` says nothing about the outcome.
        if (!job->ok.load()) {
          log->error("Could not write file", filename);
          if (callback) callback(std::nullopt);
          return;
        }
        if (callback) callback(stored);
      },
      "FileHandler.asyncWrite");
  // Returned while the job may still be running, so with Async a text here means only that the
  // name had a path. Whether it was stored is told to the callback and, on failure, the log.
  return stored;
}

namespace {
// A document's write on the medium: encoded, checksummed, compared with what is stored and
// committed, all of it under the documents' lock.
std::optional<FileHandler::DocumentWrite> writeDocumentOn(platform::DocumentMedium& medium, const std::string& name,
                                                          std::string_view data, bool base64, std::string buffer) {
  FileHandler::DocumentWrite out;
  // Taking over the buffer keeps its allocation, so a stored text that fits in it needs no new
  // memory.
  out.stored = std::move(buffer);
  if (base64) {
    platform::base64EncodeInto(data, out.stored);
  } else {
    out.stored.assign(data.data(), data.size());
  }
  // Encoding and hashing come before the lock, which then covers only the comparison and the
  // commit.
  out.checksum = docs::checksumOf(name, out.stored);
  bool ok;
  {
    std::lock_guard<std::mutex> lock(docs::lock());
    // Must be asked before the commit, which puts the new text and checksum in place and so
    // removes what they are compared with. Both steps share one locking, so no other write can
    // slip between them. The commit follows even when nothing changed.
    out.changed = !docs::holdsVerified(medium, name, out.stored, out.checksum);
    ok = docs::commit(medium, name, out.stored, out.checksum);
  }
  if (!ok) return std::nullopt;
  return out;
}
}  // namespace

std::optional<FileHandler::DocumentWrite> FileHandler::writeDocument(const std::string& filename, std::string_view data,
                                                                     int args, std::string buffer) {
  auto full = _getFilePath(filename, PATH_TYPE::Documents);
  if (!full) return std::nullopt;
  Place place = placeOf(*full, filename, PATH_TYPE::Documents);
  auto out = writeDocumentOn(*place.medium, place.name, data, has(args, ARGS::Base64), std::move(buffer));
  // Logged here rather than in writeDocumentOn, which the closures of prepareDocumentWrite also
  // run, possibly on the worker.
  if (!out) log->error("Could not write file", filename);
  return out;
}

std::optional<FileHandler::PreparedDocumentWrite> FileHandler::prepareDocumentWrite(const std::string& filename, int args) {
  auto full = _getFilePath(filename, PATH_TYPE::Documents);
  if (!full) return std::nullopt;
  const bool base64 = has(args, ARGS::Base64);
  Place place = placeOf(*full, filename, PATH_TYPE::Documents);
  PreparedDocumentWrite prepared;
  if (inKeyValueStorage(PATH_TYPE::Documents)) {
    // This closure goes through the service's own medium, so it needs the service alive and the
    // key-value storage still set when it runs. anyThread therefore stays false.
    prepared.run = [this, name = place.name, base64](std::string_view data, std::string buffer) {
      return writeDocumentOn(*_keyValue, name, data, base64, std::move(buffer));
    };
    return prepared;
  }
  // Its own file medium (it holds no state), so the write outlives this service if need be.
  prepared.run = [name = place.name, base64](std::string_view data, std::string buffer) {
    platform::FileMedium medium;
    return writeDocumentOn(medium, name, data, base64, std::move(buffer));
  };
  prepared.anyThread = true;
  return prepared;
}

// --- documents that hold secrets -------------------------------------------------------------

namespace {
// The platform's protected storage, reached through its bridge.
class SecureStorageBridgeStore : public platform::KeyValueStore {
 public:
  std::optional<std::string> get(const std::string& key) const override {
    Value v = PlatformBridges::call(PlatformBridges::SECURE_STORAGE, "get", {Value(key)});
    // Any answer that is not a string, nil included, counts as a missing key.
    if (!v.isString()) return std::nullopt;
    return v.asString();
  }
  bool set(const std::string& key, const std::string& value) override {
    return PlatformBridges::call(PlatformBridges::SECURE_STORAGE, "set", {Value(key), Value(value)}).asBool();
  }
  void remove(const std::string& key) override { PlatformBridges::call(PlatformBridges::SECURE_STORAGE, "remove", {Value(key)}); }
};
}  // namespace

// Choices in order: the storage set by setProtectedStorage, the bridge, then owner-only files. A
// null medium in the result means the document has no place, and callers test for it first.
FileHandler::ProtectedPlace FileHandler::protectedPlaceOf(const std::string& filename) {
  ProtectedPlace place;
  place.store = _protectedStorage;
  if (!place.store && PlatformBridges::has(PlatformBridges::SECURE_STORAGE)) {
    place.store = std::make_shared<SecureStorageBridgeStore>();
  }
  if (place.store) {
    place.keyValue = std::make_unique<platform::KeyValueMedium>(place.store);
    // Points into the object owned by place.keyValue. Moving the ProtectedPlace moves only the
    // owning pointer, so this one stays valid for as long as the result lives.
    place.medium = place.keyValue.get();
    place.name = filename;
    return place;
  }
  auto full = _getFilePath(filename, PATH_TYPE::Documents);
  if (!full) return place;
  place.medium = _ownerOnlyFiles.get();
  place.name = *full;
  // True when ordinary documents are files too, since both then have the same path. Callers must
  // then neither fall back on the ordinary document nor remove it: removing it after a write would
  // delete what was just written.
  place.ordinaryPlace = !inKeyValueStorage(PATH_TYPE::Documents);
  return place;
}

std::optional<std::string> FileHandler::readProtectedDocument(const std::string& filename) {
  ProtectedPlace place = protectedPlaceOf(filename);
  if (!place.medium) return std::nullopt;
  {
    std::lock_guard<std::mutex> lock(docs::lock());
    auto stored = place.medium->load(place.name);
    if (stored) {
      // A protected document that fails its check ends the read here; an ordinary copy is not used
      // in its place.
      if (!docs::verifiedChecksum(*place.medium, place.name, *stored)) {
        log->error("Incorrect checksum when reading from file", filename);
        return std::nullopt;
      }
      if (place.medium == _ownerOnlyFiles.get()) {
        // An older document of this place may have been readable by others.
        platform::files::restrictToOwner(place.name);
        platform::files::restrictToOwner(docs::sidecarName(place.name));
      }
      return stored;
    }
  }
  if (place.ordinaryPlace) return std::nullopt;
  // The lock was released with the block above, as readFile takes it itself. readFile also checks
  // the checksum, so a damaged ordinary document is not moved.
  auto ordinary = readFile(filename, PATH_TYPE::Documents);
  if (!ordinary) return std::nullopt;
  // A failed move does not fail the read. The ordinary document is removed only after a successful
  // commit, so it is still there for the next attempt.
  if (writeProtectedDocument(filename, *ordinary)) {
    log->info("Moved", filename, "to the protected storage");
  } else {
    log->warn("Could not move", filename, "to the protected storage; it stays where it is");
  }
  return ordinary;
}

bool FileHandler::writeProtectedDocument(const std::string& filename, std::string_view data) {
  ProtectedPlace place = protectedPlaceOf(filename);
  if (!place.medium) return false;
  bool ok;
  {
    std::lock_guard<std::mutex> lock(docs::lock());
    ok = docs::commit(*place.medium, place.name, data, docs::checksum(data));
  }
  if (!ok) {
    log->error("Could not write file", filename);
    return false;
  }
  // Comes after the commit and outside its lock, which removeOrdinaryDocument takes itself. A stop
  // between the two steps leaves both copies, and the next read finds the protected one first.
  if (!place.ordinaryPlace) removeOrdinaryDocument(filename);
  return true;
}

void FileHandler::removeOrdinaryDocument(const std::string& filename) {
  auto full = _getFilePath(filename, PATH_TYPE::Documents);
  if (!full) return;
  Place place = placeOf(*full, filename, PATH_TYPE::Documents);
  std::lock_guard<std::mutex> lock(docs::lock());
  // The sidecar and any pending checksum go with it, in key-value storage too.
  docs::remove(*place.medium, place.name);
}

void FileHandler::deleteProtectedDocument(const std::string& filename) {
  ProtectedPlace place = protectedPlaceOf(filename);
  if (place.medium) {
    std::lock_guard<std::mutex> lock(docs::lock());
    docs::remove(*place.medium, place.name);
  }
  // Skipped when both places are the same file, which the step above has already removed.
  if (!place.ordinaryPlace) removeOrdinaryDocument(filename);
}

Value FileHandler::readJsonFile(const std::string& filename, int pathType) {
  auto text = readFile(filename, pathType);
  if (!text) return {};
  std::string error;
  Value decoded = json::decode(*text, &error);
  // JSON null also decodes to nil, so the error text is what tells invalid JSON from a valid null.
  if (decoded.isNil() && !error.empty()) log->error("Invalid JSON in file", filename, error);
  return decoded;
}

void FileHandler::writeJsonFile(const std::string& filename, const Value& data, int pathType) {
  // The result is dropped, so a caller learns of a failed write only from the log.
  writeFile(filename, json::encode(data), pathType);
}

std::optional<std::string> FileHandler::getChecksum(const std::string& filename, int pathType) {
  auto full = _getFilePath(filename, pathType);
  if (!full) return std::nullopt;
  Place place = placeOf(*full, filename, pathType);
  // Keeps a commit on the worker from changing document and sidecar while they are compared.
  std::lock_guard<std::mutex> lock(docs::lock());
  return docs::verifiedChecksum(*place.medium, place.name);
}

void FileHandler::setChecksum(const std::string& filename, const std::string& checksum, int pathType) {
  auto full = _getFilePath(filename, pathType);
  if (!full) return;
  Place place = placeOf(*full, filename, pathType);
  std::lock_guard<std::mutex> lock(docs::lock());
  // Only the sidecar is replaced. The document is neither read nor compared, so a checksum that
  // does not fit it goes unnoticed until a later check.
  if (!docs::replaceSidecar(*place.medium, place.name, checksum)) log->error("Could not write file", filename + CHECKSUM_SUFFIX);
}

void FileHandler::_writeChecksum(const std::string& fullPath, std::string_view data, const std::string& originalFilename,
                                 int pathType) {
  Place place = placeOf(fullPath, originalFilename, pathType);
  std::lock_guard<std::mutex> lock(docs::lock());
  if (!docs::replaceSidecar(*place.medium, place.name, docs::checksum(data))) {
    log->error("Could not write file", originalFilename + CHECKSUM_SUFFIX);
  }
}

void FileHandler::deleteFile(const std::string& filename, int pathType) {
  std::lock_guard<std::mutex> lock(docs::lock());
  if (inKeyValueStorage(pathType)) {
    log->info("Deleting " + filename + " via LocalStorage");
    _keyValue->erase(docs::pendingName(filename));
    _keyValue->erase(filename);
    return;
  }
  auto full = _getFilePath(filename, pathType);
  if (!full) return;
  docs::remove(*_files, *full);
}

bool FileHandler::fileExists(const std::string& filename, int pathType) {
  if (inKeyValueStorage(pathType)) return _keyValue->exists(filename);
  auto full = _getFilePath(filename, pathType);
  // Tells only that the file is there. A document whose checksum does not match exists here, yet
  // readFile gives nothing for it.
  return full && files::fileExists(*full);
}

bool FileHandler::dirExists(const std::string& filename, int pathType) {
  auto full = _getFilePath(filename, pathType);
  return full && files::dirExists(*full);
}

std::optional<std::string> FileHandler::getPath(const std::string& filename) {
  // With '/' as the separator, "a/b.txt" has it at index 1, so the first two characters, "a/", are
  // returned.
  std::size_t at = filename.rfind(files::separator());
  if (at == std::string::npos) return std::nullopt;
  return filename.substr(0, at + 1);
}

Value FileHandler::getFiles(const std::string& path, Value fileList, const std::string& relPath) {
  // The recursion below ignores its result and relies on `list` sharing one table with the Value
  // passed down.
  Value list = fileList.isTable() ? fileList : Value::table();
  std::string folder = path;
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  auto entries = files::listDirectory(folder);
  for (const auto& e : entries) {
    // relPath starts empty, so names begin with a slash: "a.txt" in the top folder becomes
    // "/a.txt", and "b.txt" in its folder "sub" becomes "/sub/b.txt".
    if (!e.isDirectory) list.append(relPath + "/" + e.name);
  }
  for (const auto& e : entries) {
    if (e.isDirectory) getFiles(folder + "/" + e.name, list, relPath + "/" + e.name);
  }
  return list;
}

}  // namespace kelmora
