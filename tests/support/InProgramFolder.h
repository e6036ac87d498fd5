#pragma once
// Runs a test from a program folder ("bin"), where the development environment's relative bundle
// path "../resources/Bundle" finds a bundle, as when the desktop program runs:
// - InProgramFolder: the build's own folder with the whole assembled bundle;
// - InConfigOnlyProgramFolder: a folder whose bundle holds only the checkout's configuration data
//   (no art, so no splash), for tests of the start-up's configuration.

#include <filesystem>

#include "support/TestFolders.h"

namespace kelmora::test {

class InProgramFolder {
 public:
  InProgramFolder() : InProgramFolder(binaryDir() / "bin") {}
  ~InProgramFolder() { std::filesystem::current_path(previous_); }
  InProgramFolder(const InProgramFolder&) = delete;
  InProgramFolder& operator=(const InProgramFolder&) = delete;

 protected:
  explicit InProgramFolder(const std::filesystem::path& folder) { std::filesystem::current_path(folder); }

 private:
  std::filesystem::path previous_ = std::filesystem::current_path();
};

class InConfigOnlyProgramFolder : public InProgramFolder {
 public:
  InConfigOnlyProgramFolder() : InProgramFolder(prepare()) {}

 private:
  static std::filesystem::path prepare() {
    namespace fs = std::filesystem;
    fs::path root = binaryDir() / "config-only-program";
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    fs::create_directories(root / "resources" / "Bundle");
    fs::copy(fs::path(sourceDir()) / "bundle" / "config", root / "resources" / "Bundle" / "config",
             fs::copy_options::recursive);
    return root / "bin";
  }
};

}  // namespace kelmora::test
