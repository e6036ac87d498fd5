/*
 * Holds GLSL stages as string constants. The recolouring stages are glued together from adjacent
 * literals: precision block, varyings, the HSV helpers where needed, then a body with main(). The
 * colour-map stage does not compile alone, since KEPT and LOOKUP must be defined in text placed
 * before it. The slot mask's two stages stand apart and must agree with each other on their
 * varyings.
 */
#include "kelmora/render/shaders/ShaderSources.h"

namespace kelmora::shaders::source {

// The colour conversions work at high precision where the stage has it: 1e-10 vanishes at
// medium precision.
#define KEL_PRECISION                \
  "#ifdef GL_FRAGMENT_PRECISION_HIGH\n" \
  "precision highp float;\n"         \
  "#else\n"                          \
  "precision mediump float;\n"       \
  "#endif\n"

// Varyings link by name and type, so these must match what the vertex stage writes.
#define KEL_VARYINGS                   \
  "varying mediump vec2 uvVarying;\n" \
  "varying lowp vec4 colorVarying;\n"

// Branchless RGB <-> HSV, all three in 0..1.
#define KEL_HSV                                                                        \
  "vec3 rgb2hsv(vec3 c) {\n"                                                           \
  "  vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);\n"                               \
  "  vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));\n"              \
  "  vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));\n"              \
  "  float d = q.x - min(q.w, q.y);\n"                                                 \
  "  float e = 1.0e-10;\n"                                                             \
  "  return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);\n"       \
  "}\n"                                                                                \
  "vec3 hsv2rgb(vec3 c) {\n"                                                           \
  "  vec4 K = vec4(1.0, 2.0 / 3.0, 1.0 / 3.0, 3.0);\n"                                 \
  "  vec3 p = abs(fract(c.xxx + K.xyz) * 6.0 - K.www);\n"                              \
  "  return c.z * mix(K.xxx, clamp(p - K.xxx, 0.0, 1.0), c.y);\n"                      \
  "}\n"

// The weights add up to 1, so white stays white. Of the vertex colour only the alpha acts: opaque
// red at vertex alpha 0.5 gives grey 0.299 * 0.5 = 0.1495 with alpha 0.5.
const char* const kGrayscale = KEL_PRECISION KEL_VARYINGS R"(
uniform sampler2D sampler;
void main() {
  vec4 texel = texture2D(sampler, uvVarying);
  float grey = dot(texel.rgb, vec3(0.299, 0.587, 0.114));
  gl_FragColor = vec4(vec3(grey * colorVarying.a), texel.a * colorVarying.a);
}
)";

const char* const kGrayscaleText = KEL_PRECISION KEL_VARYINGS R"(
uniform sampler2D sampler;
void main() {
  vec4 texel = texture2D(sampler, uvVarying);
  float grey = dot(colorVarying.rgb, vec3(0.299, 0.587, 0.114));
  gl_FragColor = vec4(grey, grey, grey, texel.a);
}
)";

// A vertex colour component of 0.5 means no shift. Hue is cyclic, so fract wraps it: 0.9 with a
// red component of 0.75 gives 1.15, then 0.15. Saturation and value have ends and are clamped
// instead. The 0.1 threshold keeps the division away from alphas near zero.
const char* const kHsv = KEL_PRECISION KEL_VARYINGS KEL_HSV R"(
uniform sampler2D sampler;
void main() {
  vec4 texel = texture2D(sampler, uvVarying);
  float alpha = texel.a * colorVarying.a;
  if (alpha > 0.1) {
    vec3 hsv = rgb2hsv(texel.rgb / alpha);
    hsv.x = fract(hsv.x + colorVarying.r - 0.5);
    hsv.y = clamp(hsv.y + colorVarying.g - 0.5, 0.0, 1.0);
    hsv.z = clamp(hsv.z + colorVarying.b - 0.5, 0.0, 1.0);
    gl_FragColor = vec4(hsv2rgb(hsv) * alpha, alpha);
  } else {
    gl_FragColor = vec4(texel.rgb * alpha, alpha);
  }
}
)";

// Recolours through a colour map ("source" 1, "map" 2): an opaque enough texel takes the map's
// colour at (its hue, 1 - its LOOKUP component) but keeps its own KEPT component. The builder
// defines both as HSV swizzles: lightness keeps z and looks up by y, saturation the other way.
const char* const kColorMap = KEL_PRECISION KEL_VARYINGS KEL_HSV R"(
uniform sampler2D source;
uniform sampler2D map;
void main() {
  vec4 src = texture2D(source, uvVarying);
  if (src.a > 0.7) {
    vec3 hsv = rgb2hsv(src.rgb);
    vec3 mapped = rgb2hsv(texture2D(map, vec2(hsv.x, 1.0 - hsv.LOOKUP)).rgb);
    mapped.KEPT = hsv.KEPT;
    gl_FragColor = vec4(hsv2rgb(mapped), 1.0) * src.a * colorVarying;
  } else {
    gl_FragColor = src * colorVarying;
  }
}
)";

// Both textures are read at the same coordinate, so the mask must share the image's UV layout. The
// image's own alpha is not read: mask alpha 0.5 and vertex alpha 0.5 scale its rgb by 0.25 and
// give alpha 0.25.
const char* const kMask = KEL_PRECISION KEL_VARYINGS R"(
uniform sampler2D image;
uniform sampler2D mask;
void main() {
  float alpha = texture2D(mask, uvVarying).a * colorVarying.a;
  gl_FragColor = vec4(texture2D(image, uvVarying).rgb * alpha, alpha);
}
)";

// fract folds the coordinate into one tile before it is scaled into the frame, so repeats stay
// inside the atlas rectangle. With xOffset 0.25, xSize 0.5 and xMul 1, an incoming x of 0.75 gives
// fract(1.5) = 0.5 and samples at 0.5.
const char* const kWrap = KEL_PRECISION KEL_VARYINGS R"(
uniform sampler2D sampler;
uniform float xMul;
uniform float yMul;
uniform float xOffset;
uniform float yOffset;
uniform float xSize;
uniform float ySize;
void main() {
  vec2 uv = vec2(xOffset + fract(uvVarying.x * xMul * 2.0) * xSize,
                 yOffset + fract(uvVarying.y * yMul * 2.0) * ySize);
  gl_FragColor = colorVarying * texture2D(sampler, uv);
}
)";

// The angle is in degrees and negated, so the fragment stage turns pixels back into the mask's own
// axes. Sine and cosine are the same at each vertex, so interpolation leaves them unchanged and no
// trigonometry is needed per pixel.
const char* const kSlotMaskVertex = R"(attribute vec4 position;
attribute vec2 uv;
attribute vec4 color;
uniform mediump float propRot;
varying mediump vec2 uvVarying;
varying mediump float cosRot;
varying mediump float sinRot;
void main() {
  gl_Position = position;
  uvVarying = uv;
  float theta = radians(-propRot);
  cosRot = cos(theta);
  sinRot = sin(theta);
}
)";

// Works in window pixels around the mask's centre; propY counts from the top and gl_FragCoord from
// the bottom, hence screenSize - propY. A camera scale of 2 halves the rectangle. With w = 100, a
// pixel at qx = 50.25 inside the height is 0.25 outside and keeps 0.75 of its alpha; from 51 on it
// is gone.
const char* const kSlotMaskFragment = R"(precision mediump float;
uniform sampler2D image;
uniform float propWidth;
uniform float propHeight;
uniform float propScaleX;
uniform float propScaleY;
uniform float propX;
uniform float propY;
uniform float screenSize;
uniform float camScaleX;
uniform float camScaleY;
varying mediump vec2 uvVarying;
varying mediump float cosRot;
varying mediump float sinRot;
void main() {
  vec4 texel = texture2D(image, uvVarying);
  float w = propWidth * propScaleX / camScaleX;
  float h = propHeight * propScaleY / camScaleY;
  vec2 d = gl_FragCoord.xy - vec2(propX, screenSize - propY);
  float qx = cosRot * d.x - sinRot * d.y;
  float qy = sinRot * d.x + cosRot * d.y;
  vec2 outside = max(vec2(abs(qx) - w / 2.0, abs(qy) - h / 2.0), vec2(0.0));
  float a = max(texel.a * (1.0 - length(outside)), 0.0);
  gl_FragColor = vec4(texel.rgb * a, a);
}
)";

}  // namespace kelmora::shaders::source
