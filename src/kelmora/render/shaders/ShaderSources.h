#pragma once
// The fragment stages of the framework's recolouring shaders (OpenGL ES shading language 1.00).
// They share the standard vertex stage (platform::gfx::ShaderProgram::standardVertexSource): position
// through, "uvVarying" at medium and "colorVarying" at low precision.

namespace kelmora::shaders::source {

extern const char* const kGrayscale;
extern const char* const kGrayscaleText;
extern const char* const kHsv;
// The lightness and saturation shaders' one program, built with KEPT and LOOKUP defined.
extern const char* const kColorMap;
extern const char* const kMask;
extern const char* const kWrap;
extern const char* const kSlotMaskVertex;
extern const char* const kSlotMaskFragment;

}  // namespace kelmora::shaders::source
