// The renderer's shaders: lit surfaces with shadows and fog, shadow depth, particles,
// lines and the overlay (Dear ImGui) pass.
#include "engine/render/gl_shaders.h"

namespace quill::glsl {

// Supplies the GLSL source text of five vertex and fragment pairs, plus the version prefix that
// must be put in front of each. The surface, particle and line shaders have the frame block pasted
// in as text, so both their stages see the same camera, light and fog values; depth and overlay do
// without it. Those three turn instance or vertex colours linear in the vertex stage, light and
// fog them there or per pixel, and convert back to display values as the last step. The limits of
// 16 lights and 2 shadow slots are written into the block's arrays, the light loops and the shadow
// samplers, and must change together.
std::string Header(bool gles) {
    // GLSL requires the version line before anything else, so this text has to come first. ES
    // fragment shaders have no default precision for float or for shadow samplers and would not
    // compile without these lines. Their int defaults to mediump while the vertex stage uses
    // highp, and uFlags is declared in both surface stages, so without the highp int line its two
    // declarations would disagree and the link would fail.
    if (gles)
        return "#version 300 es\n"
               "precision highp float;\n"
               "precision highp int;\n"
               "precision highp sampler2DShadow;\n"
               "precision mediump sampler2D;\n";
    // Desktop GLSL needs no precision lines. The shader bodies are shared by both branches, so an
    // edit to them may use only what 3.30 core and ES 3.00 have in common.
    return "#version 330 core\n";
}

// Shared by every 3D pass; mirrored by FrameBlock in gl_renderer.cpp (std140).
#define QUILL_FRAME_BLOCK                                                                   \
    "layout(std140) uniform Frame {\n"                                                      \
    "  mat4 uView; mat4 uProj; mat4 uViewProj;\n"                                           \
    "  vec4 uCameraPos; vec4 uCameraRight; vec4 uCameraUp;\n"                               \
    "  vec4 uAmbient; vec4 uFogColor; vec4 uFogParams;\n"                                   \
    "  mat4 uShadowMatrix[2]; vec4 uShadowParams[2];\n"                                     \
    "  ivec4 uLightCount;\n"                                                                \
    "  vec4 uLightPos[16]; vec4 uLightDir[16]; vec4 uLightColor[16]; vec4 uLightSpot[16];\n" \
    "};\n"                                                                                  \
    "vec3 ToLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }\n"                 \
    "vec3 ToDisplay(vec3 c) { return pow(max(c, vec3(0.0)), vec3(1.0 / 2.2)); }\n"          \
    "// Additive light fades out in fog; the rest turns to the fog colour.\n"               \
    "vec3 Fogged(vec3 c, float fog, bool additive) { return additive ? c * fog : mix(uFogColor.rgb, c, fog); }\n" \
    "float FogFactor(float d) {\n"                                                          \
    "  int mode = int(uFogColor.w + 0.5);\n"                                                \
    "  if (mode == 1) return clamp((uFogParams.z - d) / max(uFogParams.z - uFogParams.y, 1e-4), 0.0, 1.0);\n" \
    "  if (mode == 2) return exp(-uFogParams.x * d);\n"                                     \
    "  if (mode == 3) { float k = uFogParams.x * d; return exp(-k * k); }\n"                \
    "  return 1.0;\n"                                                                       \
    "}\n"                                                                                   \
    "float Attenuation(int i, vec3 p, out vec3 L, out float dist) {\n"                      \
    "  vec4 lp = uLightPos[i]; vec4 ld = uLightDir[i];\n"                                   \
    "  if (lp.w < 0.5) { L = -ld.xyz; dist = 1.0; return 1.0; }\n"                          \
    "  vec3 d = lp.xyz - p; dist = length(d); L = d / max(dist, 1e-4);\n"                   \
    "  float x = dist / ld.w;\n"                                                            \
    "  float edge = clamp(1.0 - x * x * x * x, 0.0, 1.0);\n"                                \
    "  float att = edge * edge / (1.0 + 25.0 * x * x);\n"                                   \
    "  if (lp.w > 1.5) att *= smoothstep(uLightSpot[i].x, uLightSpot[i].y, dot(-L, ld.xyz));\n" \
    "  return att;\n"                                                                       \
    "}\n"

// The cofactor matrix flips normals under a mirroring scale, hence the sign of the determinant.
// With scale (2, 1, 1) the normal (1, 1, 0) becomes (1, 2, 0), still square to the stretched
// surface but no longer of unit length, so the fragment stage normalizes it. Flag 16 replaces the
// mesh UVs by world coordinates seen along the normal's largest axis: a floor takes world.xz, and
// with iUV.xy at 0.5 the texture repeats every 2 units, whatever the instance's scale.
const char* const kSurfaceVertex = QUILL_FRAME_BLOCK R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmission;
layout(location = 9) in vec4 iUV;
uniform int uFlags;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out vec3 vEmission;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  mat3 m = mat3(model);
  // The cofactor matrix carries normals through non-uniform scale.
  mat3 cof = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
  float det = dot(m[0], cross(m[1], m[2]));
  vNormal = cof * aNormal * (det < 0.0 ? -1.0 : 1.0);
  vec2 uv = aUV;
  if ((uFlags & 16) != 0) {
    vec3 an = abs(normalize(vNormal));
    uv = an.x > an.y && an.x > an.z ? world.zy : (an.y > an.z ? world.xz : world.xy);
  }
  vUV = uv * iUV.xy + iUV.zw;
  vWorldPos = world.xyz;
  vColor = vec4(ToLinear(iColor.rgb), iColor.a);
  vEmission = ToLinear(iEmission.rgb);
  gl_Position = uViewProj * world;
}
)";

// In uFlags the low two bits are the blend mode (0 forces alpha to 1, 2 fogs as additive), 4 skips
// lighting, 8 turns the normal on back faces and 32 receives shadows. A light's colour w is its
// shadow slot, negative for none. Shadow moves the point along the unbumped normal by 0.5 bias
// steps facing the light and up to 2 at grazing angles, then averages four taps; points outside
// the map count as lit. The cookie is fetched before the loop because the per-pixel continue would
// leave its texture derivatives undefined.
const char* const kSurfaceFragment = QUILL_FRAME_BLOCK R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in vec3 vEmission;
uniform sampler2D uAlbedo;
uniform sampler2D uRelief;
uniform sampler2DShadow uShadow0;
uniform sampler2DShadow uShadow1;
uniform sampler2D uCookie;
uniform int uCookieLight;    // the light seen through uCookie, -1 none
uniform vec4 uCookieRight;   // the beam's right and up axes, divided by the cookie's size
uniform vec4 uCookieUp;
uniform float uCookieTop;    // world height above which the cookie's light gives nothing
uniform uint uLightMask;
uniform int uFlags;
uniform float uSmoothness;
uniform float uBump;
layout(location = 0) out vec4 fragColor;

float ShadowTap(int s, vec3 p) { return s == 0 ? texture(uShadow0, p) : texture(uShadow1, p); }

float Shadow(int s, vec3 n, vec3 L, float dist) {
  vec4 params = uShadowParams[s];   // texel size, strength, bias in texels, perspective
  float texel = params.x * (params.w > 0.5 ? dist : 1.0);
  float slope = clamp(1.0 - dot(n, L), 0.0, 1.0);
  vec3 p0 = vWorldPos + n * texel * params.z * (0.5 + 1.5 * slope);
  vec4 sp = uShadowMatrix[s] * vec4(p0, 1.0);
  vec3 p = sp.xyz / sp.w * 0.5 + 0.5;
  if (sp.w <= 0.0 || p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  vec2 size = vec2(s == 0 ? textureSize(uShadow0, 0) : textureSize(uShadow1, 0));
  vec2 t = 1.0 / size;
  p.z -= 0.00005 * params.z;
  float sum = ShadowTap(s, vec3(p.xy + vec2(-0.5, -0.5) * t, p.z)) + ShadowTap(s, vec3(p.xy + vec2(0.5, -0.5) * t, p.z)) +
              ShadowTap(s, vec3(p.xy + vec2(-0.5, 0.5) * t, p.z)) + ShadowTap(s, vec3(p.xy + vec2(0.5, 0.5) * t, p.z));
  return mix(1.0, sum * 0.25, params.y);
}

// Relief from a height map by screen-space derivatives: no tangents needed.
vec3 Bump(vec3 n, float h) {
  vec3 dpdx = dFdx(vWorldPos), dpdy = dFdy(vWorldPos);
  float dhdx = dFdx(h), dhdy = dFdy(h);
  vec3 r1 = cross(dpdy, n), r2 = cross(n, dpdx);
  float det = dot(dpdx, r1);
  if (abs(det) < 1e-10) return n;
  vec3 grad = sign(det) * (dhdx * r1 + dhdy * r2);
  return normalize(abs(det) * n - grad);
}

// The cookie is cast straight along the beam, repeating across it (an sRGB texture: it
// reads back linear). Above uCookieTop it gives nothing, faded over 2 cm so the edge at the
// water line does not shimmer.
vec3 Cookie(int i) {
  vec3 d = vWorldPos - uLightPos[i].xyz;
  float below = clamp((uCookieTop - vWorldPos.y) / 0.02, 0.0, 1.0);
  return texture(uCookie, vec2(dot(d, uCookieRight.xyz), dot(d, uCookieUp.xyz))).rgb * below;
}

float Dither() {
  return fract(sin(dot(gl_FragCoord.xy, vec2(12.9898, 78.233))) * 43758.5453) - 0.5;
}

void main() {
  vec3 geometric = normalize(vNormal);
  if ((uFlags & 8) != 0 && !gl_FrontFacing) geometric = -geometric;
  vec4 tex = texture(uAlbedo, vUV);
  vec4 base = vec4(tex.rgb * vColor.rgb, tex.a * vColor.a);
  int blend = uFlags & 3;
  vec3 color;
  if ((uFlags & 4) != 0) {
    color = base.rgb + vEmission;
  } else {
    vec3 n = geometric;
    if (uBump > 0.0) n = Bump(n, texture(uRelief, vUV).r * uBump * 0.004);
    vec3 V = normalize(uCameraPos.xyz - vWorldPos);
    vec3 diffuse = uAmbient.rgb * (0.8 + 0.2 * n.y);
    vec3 specular = vec3(0.0);
    float exponent = mix(8.0, 160.0, uSmoothness);
    int count = uLightCount.x;
    // One fetch, and only on what the cookie's light reaches; the test is the same for the
    // whole draw, so nothing else pays for it.
    vec3 cookie = vec3(1.0);
    if (uCookieLight >= 0 && (uLightMask & (1u << uint(uCookieLight))) != 0u) cookie = Cookie(uCookieLight);
    for (int i = 0; i < 16; ++i) {
      if (i >= count) break;
      if ((uLightMask & (1u << uint(i))) == 0u) continue;
      vec3 L;
      float dist;
      float att = Attenuation(i, vWorldPos, L, dist);
      float ndl = dot(n, L);
      if (att <= 0.0 || ndl <= 0.0) continue;
      vec4 lc = uLightColor[i];
      float shadow = 1.0;
      if (lc.w > -0.5 && (uFlags & 32) != 0) shadow = Shadow(int(lc.w + 0.5), geometric, L, dist);
      vec3 c = lc.rgb * att * shadow;
      if (i == uCookieLight) c *= cookie;
      diffuse += c * ndl;
      vec3 h = normalize(L + V);
      specular += c * (pow(max(dot(n, h), 0.0), exponent) * uSmoothness * ndl);
    }
    color = base.rgb * diffuse + specular + vEmission;
  }
  float fog = FogFactor(length(vWorldPos - uCameraPos.xyz));
  color = Fogged(color, fog, blend == 2);
  float alpha = blend == 0 ? 1.0 : base.a;
  fragColor = vec4(ToDisplay(color) + Dither() / 255.0, alpha);
}
)";

// Takes position and model matrix at the same attribute locations as the surface shader, so one
// vertex layout can serve both; move them together. uLightViewProj has to be the projection that
// uShadowMatrix holds for that slot, or the surface shader compares against depths from another
// view. No texture is read, so a see-through texture still casts the shadow of its whole mesh.
const char* const kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
uniform mat4 uLightViewProj;
void main() {
  gl_Position = uLightViewProj * (mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0));
}
)";

// Depth is written from gl_Position without any help here, so there is no colour output. The empty
// stage stays because an ES program does not link without a fragment shader.
const char* const kDepthFragment = R"(
void main() {}
)";

const char* const kParticleVertex = QUILL_FRAME_BLOCK R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPosSize;
layout(location = 2) in vec4 iColor;
layout(location = 3) in vec4 iVelRot;
uniform float uStretch;
uniform uint uLightMask;
uniform int uLit;
out vec2 vUV;
out vec4 vColor;
out float vFog;
void main() {
  vec3 c = iPosSize.xyz;
  float s = iPosSize.w * 0.5;
  vec3 vel = iVelRot.xyz;
  float speed = length(vel);
  vec3 pos;
  vec3 toCamera = normalize(uCameraPos.xyz - c);
  vec3 side = cross(vel, toCamera);
  if (uStretch > 0.0 && speed > 1e-3 && dot(side, side) > 1e-8) {
    // Drawn along the motion: a streak (tracers, sparks, rain).
    vec3 axis = vel / speed;
    side = normalize(side);
    pos = c + side * aCorner.x * s + axis * aCorner.y * (s + speed * uStretch * 0.5);
  } else {
    float r = iVelRot.w;
    vec2 q = vec2(aCorner.x * cos(r) - aCorner.y * sin(r), aCorner.x * sin(r) + aCorner.y * cos(r));
    pos = c + (uCameraRight.xyz * q.x + uCameraUp.xyz * q.y) * s;
  }
  vec3 color = ToLinear(iColor.rgb);
  if (uLit != 0) {
    vec3 light = uAmbient.rgb;
    for (int i = 0; i < 16; ++i) {
      if (i >= uLightCount.x) break;
      if ((uLightMask & (1u << uint(i))) == 0u) continue;
      vec3 L;
      float dist;
      light += uLightColor[i].rgb * Attenuation(i, c, L, dist);
    }
    color *= light;
  }
  vUV = aCorner * 0.5 + 0.5;
  vColor = vec4(color, iColor.a);
  vFog = FogFactor(length(c - uCameraPos.xyz));
  gl_Position = uViewProj * vec4(pos, 1.0);
}
)";

// Fog changes the colour and leaves alpha alone. At a fog factor of 0.25 an additive particle
// keeps a quarter of its light, while any other becomes three quarters fog colour; mixing fog
// colour into additive ones would make distant quads glow. The factor comes from the particle's
// centre, so it is the same over the whole quad.
const char* const kParticleFragment = QUILL_FRAME_BLOCK R"(
in vec2 vUV;
in vec4 vColor;
in float vFog;
uniform sampler2D uTexture;
uniform int uAdditive;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 tex = texture(uTexture, vUV);
  vec3 color = vColor.rgb * tex.rgb;
  float alpha = vColor.a * tex.a;
  fragColor = vec4(ToDisplay(Fogged(color, vFog, uAdditive != 0)), alpha);
}
)";

// Positions are already in world space and nothing is widened here, so the vertices must bring the
// line's width with them, with aAcross running from 0 at one edge to 1 at the other. Fog is worked
// out per vertex and interpolated: a long line passing close to the camera shows the fog of its
// far ends in the middle unless it is split.
const char* const kLineVertex = QUILL_FRAME_BLOCK R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in float aAcross;
out vec4 vColor;
out float vAcross;
out float vFog;
void main() {
  vColor = vec4(ToLinear(aColor.rgb), aColor.a);
  vAcross = aAcross;
  vFog = FogFactor(length(aPosition - uCameraPos.xyz));
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// edge is 0 at both borders and 1 on the centre line. smoothstep is full from 0.7 on, so the core
// covers aAcross 0.35 to 0.65, and at 0.175 the alpha is halved. Only alpha carries this falloff,
// so the blend function has to use source alpha for the soft edge to show.
const char* const kLineFragment = QUILL_FRAME_BLOCK R"(
in vec4 vColor;
in float vAcross;
in float vFog;
uniform int uAdditive;
layout(location = 0) out vec4 fragColor;
void main() {
  // Bright core, soft edges.
  float edge = 1.0 - abs(vAcross * 2.0 - 1.0);
  float alpha = vColor.a * smoothstep(0.0, 0.7, edge);
  fragColor = vec4(ToDisplay(Fogged(vColor.rgb, vFog, uAdditive != 0)), alpha);
}
)";

// Inputs follow the order of Dear ImGui's vertex: position, UV, colour. The library packs colour
// into four bytes, so the attribute must be set up as normalized to arrive as 0 to 1. Colours skip
// ToLinear because this pass does no lighting and writes them out as they are.
const char* const kOverlayVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uProjection;
out vec2 vUV;
out vec4 vColor;
void main() {
  vUV = aUV;
  vColor = aColor;
  gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)";

// One multiply serves text and solid shapes, as Dear ImGui points the UVs of plain shapes at a
// white texel of the font atlas. Glyph coverage has to arrive in the texture's alpha: a plain
// one-channel red texture would read alpha as 1 and draw letters as filled boxes.
const char* const kOverlayFragment = R"(
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTexture;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUV); }
)";

}  // namespace quill::glsl
