#pragma once
// The one place where the program reads and writes files.
//
// A file name is resolved against a path type (PATH_TYPE): the bundle (through the bundle-file
// lookup, with resolution variants), the documents, cache and downloaded-resources folders of the
// configuration, the local-configuration folder ("../localconfig", only in an environment with
// local configuration; elsewhere such a name has no path and every operation on it does nothing),
// or an absolute path. Options (ARGS) are bits added together: NoChecksum, Async, Base64.
//
// Documents (PATH_TYPE::Documents) are guarded by a sidecar "<name>.checksum" holding the
// lower-case hex MD5 of the stored text with the platform's salt appended; a document whose
// sidecar does not match reads as missing ("Incorrect checksum when reading from file"). With
// Base64 the stored text is the Base64 form: the checksum covers it, encoding comes before the
// checksum on writing and decoding after the check on reading. Where the platform offers
// key-value local storage, documents and sidecars live there under their bare names; otherwise
// they are files in the documents folder. Other path types never have sidecars.
//
// A save never loses the last good document: the new checksum is stored as pending
// ("<name>.checksum.new") before the document is replaced and becomes the sidecar after it, and a
// read accepts either (platform/os/Documents.h). At every instant, even across a crash or a kill,
// either the old or the new document reads back with a matching checksum; an asynchronous save
// leaves the old document readable until the new one is in place.
//
// A write gives back the stored text (the Base64 text for a Base64 document), or nothing when
// the name has no path or the text could not be stored (logged). With Async the save runs on the
// platform's background worker and the callback follows on the game thread, in a frame after it
// finished; documents in key-value storage are stored at once and called back before returning.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Object.h"
#include "platform/core/Singleton.h"
#include "platform/core/Value.h"

namespace kelmora {

namespace platform {
class KeyValueStore;
class DocumentMedium;
}  // namespace platform

class Logger;

class FileHandler : public Object, public Singleton<FileHandler> {
  KEL_CLASS(FileHandler, "kelmora.tools.FileHandler", Object)
 public:
  struct PATH_TYPE {
    static constexpr int Bundle = 0;
    static constexpr int Documents = 1;
    static constexpr int Cache = 2;
    static constexpr int Absolute = 3;
    static constexpr int LocalConfig = 4;
    static constexpr int Resources = 5;
  };
  struct ARGS {
    static constexpr int NoChecksum = 1;
    static constexpr int Async = 2;
    static constexpr int Base64 = 4;
  };
  static constexpr const char* CHECKSUM_SUFFIX = ".checksum";
  static constexpr const char* LOCALCONFIG = "localconfig";

  // Called on the game thread with the stored text, or nothing when the save failed.
  using AsyncCallback = std::function<void(const std::optional<std::string>& stored)>;

  FileHandler();
  ~FileHandler() override;

  // Read into the bytes of `buffer` when given (the text of a previous read, given back).
  std::optional<std::string> readFile(const std::string& filename, int pathType = PATH_TYPE::Bundle, int args = 0,
                                      std::string buffer = {});
  std::optional<std::string> writeFile(const std::string& filename, std::string_view data,
                                       int pathType = PATH_TYPE::Bundle, int args = 0, AsyncCallback asyncCallback = {});
  // A document's write as writeFile makes it without Async (args: Base64 or nothing), telling also
  // what getChecksum gives after it and whether that differs from what it gave before, without
  // hashing the old or the new document again. The stored text is made in the bytes of `buffer`
  // (a previous write's stored text, given back), so a save of megabytes reuses its memory.
  struct DocumentWrite {
    std::string stored;    // what writeFile gives
    std::string checksum;  // getChecksum after the write
    bool changed = false;  // getChecksum before the write gave something else
  };
  std::optional<DocumentWrite> writeDocument(const std::string& filename, std::string_view data, int args = 0,
                                            std::string buffer = {});
  // The same write made ready on the game thread (the name resolved, the place chosen) for
  // DocumentWriter to run: `run` encodes, checksums and commits, without logging, and when
  // `anyThread` it touches nothing but the files and may run on the background worker; a document
  // in key-value storage is written on the game thread. Nothing when the name has no path.
  struct PreparedDocumentWrite {
    std::function<std::optional<DocumentWrite>(std::string_view data, std::string buffer)> run;
    bool anyThread = false;
  };
  std::optional<PreparedDocumentWrite> prepareDocumentWrite(const std::string& filename, int args = 0);
  // readFile without options, JSON-decoded; nil when the read gives nothing or is not JSON.
  Value readJsonFile(const std::string& filename, int pathType = PATH_TYPE::Bundle);
  // JSON-encodes the value and writes it without options (a document therefore gets a sidecar).
  void writeJsonFile(const std::string& filename, const Value& data, int pathType = PATH_TYPE::Bundle);

  // The document's checksum when it matches its sidecar; nothing when missing or not matching.
  std::optional<std::string> getChecksum(const std::string& filename, int pathType = PATH_TYPE::Bundle);
  // Replaces the sidecar with a checksum given from outside (the server's, for its configuration).
  void setChecksum(const std::string& filename, const std::string& checksum, int pathType = PATH_TYPE::Bundle);

  void deleteFile(const std::string& filename, int pathType = PATH_TYPE::Bundle);
  bool fileExists(const std::string& filename, int pathType = PATH_TYPE::Bundle);
  bool dirExists(const std::string& filename, int pathType = PATH_TYPE::Bundle);
  std::optional<std::string> getFullPath(const std::string& filename, int pathType = PATH_TYPE::Bundle);
  // The folder part of a path, up to and including the last separator; nothing without one.
  static std::optional<std::string> getPath(const std::string& filename);
  // Every file below the folder as relPath + "/" + name, a folder's own files (in listing order)
  // before those of its sub-folders. Appends to fileList when it is a table and gives it;
  // otherwise gives a new list.
  Value getFiles(const std::string& path, Value fileList = {}, const std::string& relPath = "");

  std::optional<std::string> _getFilePath(const std::string& filename, int pathType);
  // Writes the checksum of the stored text as the sidecar of the document at fullPath
  // (originalFilename is its bare name, for key-value storage).
  void _writeChecksum(const std::string& fullPath, std::string_view data, const std::string& originalFilename,
                      int pathType);

  // The key-value storage documents live in; null for files. Starts as the platform's own.
  void setKeyValueStorage(std::shared_ptr<platform::KeyValueStore> storage);
  bool usesKeyValueStorage() const { return static_cast<bool>(_storage); }

  // --- documents that hold secrets ---
  // A protected document has the text and the sidecar of an ordinary document, but lives in the
  // platform's protected storage for secrets (the bridge PlatformBridges::SECURE_STORAGE: the
  // keychain or the keystore) where the platform has one, and otherwise in a file of the
  // documents folder that only its owner may read or write. A protected document that is not
  // there yet but is among the ordinary documents is still read, and moved: written to the
  // protected storage, then deleted from the ordinary one (a file that already is in the place is
  // narrowed to its owner). Nothing about a protected document's text is logged.
  std::optional<std::string> readProtectedDocument(const std::string& filename);
  bool writeProtectedDocument(const std::string& filename, std::string_view data);
  // Removes it from the protected and from the ordinary storage.
  void deleteProtectedDocument(const std::string& filename);
  // Test seam: the protected storage to use in place of the bridge; null goes back to the bridge
  // (or the owner-only files without one).
  void setProtectedStorage(std::shared_ptr<platform::KeyValueStore> storage) { _protectedStorage = std::move(storage); }

  static Logger& logger();

 private:
  // Where a name of a path type lives, and the name it has there.
  struct Place {
    platform::DocumentMedium* medium;
    std::string name;
  };
  Place placeOf(const std::string& fullPath, const std::string& filename, int pathType);
  // Where a protected document lives: its storage (kept alive by `store` or the owner-only file
  // medium), its name there, and whether that is the very place of the ordinary document.
  struct ProtectedPlace {
    std::shared_ptr<platform::KeyValueStore> store;
    std::unique_ptr<platform::DocumentMedium> keyValue;
    platform::DocumentMedium* medium = nullptr;
    std::string name;
    bool ordinaryPlace = false;
  };
  ProtectedPlace protectedPlaceOf(const std::string& filename);
  void removeOrdinaryDocument(const std::string& filename);
  bool inKeyValueStorage(int pathType) const { return pathType == PATH_TYPE::Documents && _storage; }

  std::shared_ptr<platform::KeyValueStore> _storage;
  std::unique_ptr<platform::DocumentMedium> _files;
  std::unique_ptr<platform::DocumentMedium> _keyValue;
  std::shared_ptr<platform::KeyValueStore> _protectedStorage;
  std::unique_ptr<platform::DocumentMedium> _ownerOnlyFiles;
};

}  // namespace kelmora
