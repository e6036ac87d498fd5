// Construction site: below the reveal line the building shows as it will stand; above it, a pale
// blue hologram with moving scan lines; a bright seam marks the line. "progress" 0 shows the
// hologram down to the mask's start, 1 the whole building. The seam dips towards the sides, so
// the line follows the footprint's front corner. "totalAlpha" fades everything.
precision mediump float;
uniform sampler2D sampler;
uniform float maskStartOffsetX;
uniform float maskStartOffsetY;
uniform float maskProgressHeight;
uniform float progress;
uniform float time;
uniform float totalAlpha;
varying mediump vec2 uvVarying;
varying mediump vec2 localVarying;
varying lowp vec4 colorVarying;
void main() {
  vec4 texel = texture2D(sampler, uvVarying) * colorVarying;
  float band = max(maskProgressHeight, 0.001);
  float p = clamp(progress, 0.0, 1.0);
  // Parts drawn outside the building image follow the whole progress only.
  bool inside = localVarying.x >= 0.0 && localVarying.x <= 1.0 && localVarying.y >= 0.0 && localVarying.y <= 1.0;
  float line = mix(maskStartOffsetY, 0.0, p) + abs(localVarying.x - maskStartOffsetX) * band * 0.5;
  float below = inside ? step(line, localVarying.y) : step(1.0, p);
  if (p >= 1.0) below = 1.0;
  float grey = dot(texel.rgb, vec3(0.299, 0.587, 0.114));
  float scan = 0.75 + 0.25 * sin(localVarying.y * 90.0 - time * 12.0);
  vec3 holo = vec3(0.35, 0.8, 1.0) * (grey + 0.35 * texel.a);
  vec4 hologram = vec4(holo * scan, texel.a) * 0.55;
  float seam = inside ? (1.0 - smoothstep(0.0, band * 0.2, abs(localVarying.y - line))) * (1.0 - step(1.0, p)) : 0.0;
  vec4 color = mix(hologram, texel, below);
  color.rgb += vec3(0.5, 0.9, 1.0) * seam * texel.a;
  gl_FragColor = color * totalAlpha;
}
