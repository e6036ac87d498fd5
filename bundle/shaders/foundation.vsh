// Construction site: the building's own image, revealed from the bottom up as the work goes on.
// The vertex stage passes the atlas coordinates through and also maps them into the building
// image's own rectangle (uvX, uvY, uvW, uvH), where 0..1 spans the image, top row 0.
attribute vec4 position;
attribute vec2 uv;
attribute vec4 color;
uniform mediump float uvX;
uniform mediump float uvY;
uniform mediump float uvW;
uniform mediump float uvH;
varying mediump vec2 uvVarying;
varying mediump vec2 localVarying;
varying lowp vec4 colorVarying;
void main() {
  gl_Position = position;
  uvVarying = uv;
  localVarying = vec2((uv.x - uvX) / max(uvW, 0.0001), (uv.y - uvY) / max(uvH, 0.0001));
  colorVarying = color;
}
