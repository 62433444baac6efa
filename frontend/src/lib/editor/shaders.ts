// The preview's GPU passes (WebGL 1): the colour kernel, the sharpening and the masked composite.
// The kernel follows the program's renderer step for step.

export const VERTEX = `
attribute vec2 a_pos;
uniform float u_flip;
varying vec2 v_uv;
void main() {
  v_uv = (a_pos + 1.0) * 0.5;
  if (u_flip > 0.5) v_uv.y = 1.0 - v_uv.y;
  gl_Position = vec4(a_pos, 0.0, 1.0);
}`;

export const ADJUST = `
precision highp float;
varying vec2 v_uv;
uniform sampler2D u_src;
uniform float u_exposure, u_highlights, u_shadows, u_contrast, u_brightness;
uniform float u_saturation, u_vibrance, u_warmth, u_tint;
const float EPS = 1e-6;
bool isSet(float v) { return abs(v) > EPS; }
vec3 saturateHsv(vec3 c) {
  float mx = max(c.r, max(c.g, c.b));
  float mn = min(c.r, min(c.g, c.b));
  float d = mx - mn;
  float h = 0.0;
  if (d >= EPS) {
    if (abs(mx - c.r) < EPS) { float q = (c.g - c.b) / d; h = 60.0 * (q - 6.0 * floor(q / 6.0)); }
    else if (abs(mx - c.g) < EPS) h = 60.0 * ((c.b - c.r) / d + 2.0);
    else h = 60.0 * ((c.r - c.g) / d + 4.0);
    if (h < 0.0) h += 360.0;
  }
  float s = mx <= 0.0 ? 0.0 : d / mx;
  float s2 = s;
  if (isSet(u_saturation)) s2 = clamp(s2 * (1.0 + u_saturation), 0.0, 1.0);
  if (isSet(u_vibrance)) s2 = clamp(s2 + u_vibrance * (1.0 - s), 0.0, 1.0);
  float hh = mod(h, 360.0) / 60.0;
  float sector = floor(hh);
  float cc = s2 * mx;
  float x = (1.0 - abs(mod(hh, 2.0) - 1.0)) * cc;
  float m = mx - cc;
  vec3 rgb;
  if (sector < 1.0) rgb = vec3(cc, x, 0.0);
  else if (sector < 2.0) rgb = vec3(x, cc, 0.0);
  else if (sector < 3.0) rgb = vec3(0.0, cc, x);
  else if (sector < 4.0) rgb = vec3(0.0, x, cc);
  else if (sector < 5.0) rgb = vec3(x, 0.0, cc);
  else rgb = vec3(cc, 0.0, x);
  return rgb + m;
}
void main() {
  vec4 src = texture2D(u_src, v_uv);
  vec3 c = pow(src.rgb, vec3(2.2));
  if (isSet(u_exposure)) c *= exp2(u_exposure);
  if (isSet(u_highlights)) c = c + u_highlights * smoothstep(0.5, 1.0, c) * (1.0 - c);
  if (isSet(u_shadows)) c = c + u_shadows * (1.0 - smoothstep(0.0, 0.5, c)) * c;
  if (isSet(u_contrast)) c = (c - 0.5) * (1.0 + u_contrast) + 0.5;
  if (isSet(u_brightness)) c = c + 0.5 * u_brightness;
  if (isSet(u_saturation) || isSet(u_vibrance)) c = saturateHsv(c);
  if (isSet(u_warmth)) { c.r += 0.1 * u_warmth; c.b -= 0.1 * u_warmth; }
  if (isSet(u_tint)) c.g += 0.1 * u_tint;
  gl_FragColor = vec4(pow(clamp(c, 0.0, 1.0), vec3(1.0 / 2.2)), src.a);
}`;

export const SHARPEN = `
precision highp float;
varying vec2 v_uv;
uniform sampler2D u_src;
uniform vec2 u_texel;
uniform float u_amount;
void main() {
  vec4 centre = texture2D(u_src, v_uv);
  vec3 sum = vec3(0.0);
  for (int dy = -1; dy <= 1; dy++) {
    for (int dx = -1; dx <= 1; dx++) {
      vec2 at = clamp(v_uv + vec2(float(dx), float(dy)) * u_texel, vec2(0.0), vec2(1.0));
      sum += texture2D(u_src, at).rgb;
    }
  }
  vec3 mean = sum / 9.0;
  gl_FragColor = vec4(clamp(centre.rgb + u_amount * (centre.rgb - mean), 0.0, 1.0), centre.a);
}`;

export const COMPOSITE = `
precision highp float;
varying vec2 v_uv;
uniform sampler2D u_base;
uniform sampler2D u_adjusted;
uniform sampler2D u_mask;
uniform float u_blend, u_invert, u_removal;
void main() {
  vec4 base = texture2D(u_base, v_uv);
  vec4 adjusted = texture2D(u_adjusted, v_uv);
  float w = texture2D(u_mask, vec2(v_uv.x, 1.0 - v_uv.y)).r;
  vec3 rgb = base.rgb;
  if (u_blend > 0.5) {
    float weight = u_invert > 0.5 ? 1.0 - w : w;
    rgb = base.rgb + (adjusted.rgb - base.rgb) * weight;
  }
  gl_FragColor = vec4(rgb, u_removal > 0.5 ? w : 1.0);
}`;
