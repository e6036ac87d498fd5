#pragma once
// Shader programs whose sources are bundle files (GLSL ES 1.00, the attributes and sampler units
// of platform::gfx::ShaderProgram). Each pair of files is read once and its program shared by everyone who
// asks; a file that cannot be read gives nothing, with an error line, so the caller draws without.

#include <string>

#include "platform/gfx/Shader.h"

namespace kelmora::shaders {

platform::gfx::ShaderProgramPtr bundleProgram(const std::string& vertexFile, const std::string& fragmentFile);
// Forgets the programs read so far (tests that swap the bundle).
void clearBundlePrograms();

}  // namespace kelmora::shaders
