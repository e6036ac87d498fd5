/*
 * Keeps one process-wide table of programs keyed by their pair of file names: a hit returns the
 * stored program, a miss reads both files, builds the program and stores it. A failed read stores
 * nothing, so the next request tries the files again. Clearing drops only the table's own
 * references.
 */
#include "kelmora/render/shaders/BundleShaders.h"

#include <map>
#include <utility>

#include "kelmora/foundation/log/Logging.h"
#include "kelmora/foundation/system/BundleFiles.h"
#include "platform/os/Files.h"

namespace kelmora::shaders {

namespace {
LoggerHandle log("kelmora.shaders.BundleShaders");

std::map<std::pair<std::string, std::string>, platform::gfx::ShaderProgramPtr>& programs() {
  static std::map<std::pair<std::string, std::string>, platform::gfx::ShaderProgramPtr> table;
  return table;
}
}  // namespace

platform::gfx::ShaderProgramPtr bundleProgram(const std::string& vertexFile, const std::string& fragmentFile) {
  // The pair is ordered, vertex file first, so one fragment file used with two vertex files gives
  // two programs.
  auto key = std::make_pair(vertexFile, fragmentFile);
  auto found = programs().find(key);
  if (found != programs().end()) return found->second;
  auto& files = BundleFiles::instance();
  const auto vertex = platform::files::readText(files.pathForBundleFile(vertexFile));
  const auto fragment = platform::files::readText(files.pathForBundleFile(fragmentFile));
  if (!vertex || !fragment) {
    log->error("Can't read the shader sources", vertexFile, fragmentFile);
    return nullptr;
  }
  auto program = std::make_shared<platform::gfx::ShaderProgram>(*vertex, *fragment, vertexFile);
  programs()[key] = program;
  return program;
}

void clearBundlePrograms() { programs().clear(); }

}  // namespace kelmora::shaders
