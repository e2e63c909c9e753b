/*
 * Holds the GLSL sources of the renderer and builds them into programs. GlPrograms::init() puts
 * the version line, the mode and the fog function in front of the sources that lack them, links
 * each pair through linkProgram(), and only then looks up the uniform locations the passes write
 * to. The first failure ends it with a message. setFogUniforms() is the C++ side of the fog
 * function, so its mode numbers and the packing of uFog must change together with the GLSL.
 */
#include "engine/render/gl_programs.h"

#include <glm/gtc/type_ptr.hpp>

namespace engine {
namespace {

// Fog by distance from the camera, per vertex: our long floor triangles stay close to the exact
// per-pixel value, and pixels pay nothing for it.
constexpr const char* kFogGlsl = R"(
uniform vec4 uFog;  // x: 0 off, 1 linear, 2 exp, 3 exp2; y start; z end; w density
uniform vec3 uCameraPos;
float fogFactor(vec3 world) {
  float d = length(world - uCameraPos);
  if (uFog.x < 0.5) return 1.0;
  if (uFog.x < 1.5) return uFog.z > uFog.y ? clamp((uFog.z - d) / (uFog.z - uFog.y), 0.0, 1.0) : (d < uFog.y ? 1.0 : 0.0);
  if (uFog.x < 2.5) return clamp(exp(-uFog.w * d), 0.0, 1.0);
  float k = uFog.w * d;
  return clamp(exp(-k * k), 0.0, 1.0);
}
)";

// One program per MODE (MeshShading: 0 lit, 1 unlit, 2 coin): a software rasteriser runs every branch of a
// shader for every pixel, so the modes are compiled apart instead of chosen by a uniform. Lit
// surfaces are lit per vertex: exact for the flat faces that fill most of the screen (floors,
// cubes), smooth enough on round ones, and it keeps the per-pixel work to a texture and a blend.
constexpr const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmission;
layout(location = 9) in vec4 iUv;
uniform mat4 uViewProj;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uFogColor;
out vec2 vUv;
#if MODE == 2
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec3 vEmission;
out vec3 vLight;
out float vFog;
#else
// Everything but the texture folded into one scale and one offset:
// mix(fog, tex * colour * light + emission, f) = tex * (colour * light * f) + (emission * f + fog * (1 - f)).
// Colour and emission are the same over a face and light and fog follow its vertices, so the
// pixels interpolate two values instead of five.
out vec4 vScale;
out vec3 vOffset;
#endif
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  vec3 n = normalize(transpose(inverse(mat3(m))) * aNormal);
  vUv = aUv * iUv.xy + iUv.zw;
  float fog = fogFactor(w.xyz);
#if MODE == 2
  vWorld = w.xyz;
  vNormal = n;
  vColor = iColor;
  vEmission = iEmission.rgb;
  vLight = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5) + uLightColor * max(dot(n, -uLightDir), 0.0);
  vFog = fog;
#else
#if MODE == 1
  vec3 light = vec3(1.0);
#else
  vec3 light = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5) + uLightColor * max(dot(n, -uLightDir), 0.0);
#endif
  vScale = vec4(iColor.rgb * light * fog, iColor.a);
  vOffset = iEmission.rgb * fog + uFogColor * (1.0 - fog);
#endif
  gl_Position = uViewProj * w;
}
)";

// The inputs must match kMeshVs under the same MODE, or the program does not link. A coin with
// more blue than red takes the cool branch, with the bolt as its emblem and a weaker shine; its
// alpha comes from the colour alone, not the texture. At full blue in the texture the rim is 0.2 +
// 0.8 * 0.55 = 0.64 of the base colour. uLightDir is the way the light travels, so subtracting it
// from the view direction gives the half vector. vFog is 1 for no fog and 0 for fog only.
constexpr const char* kMeshFs = R"(
in vec2 vUv;
#if MODE == 2
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec3 vEmission;
in vec3 vLight;
in float vFog;
#else
in vec4 vScale;
in vec3 vOffset;
#endif
uniform sampler2D uTex;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uFogColor;
uniform vec3 uCameraPos;
out vec4 outColor;
void main() {
  vec4 tex = texture(uTex, vUv);
#if MODE == 2
  // Coin: red channel star, green channel bolt, blue channel the raised rim; shine per pixel.
  vec3 n = normalize(vNormal);
  vec3 c = vColor.rgb;
  bool cool = vColor.b > vColor.r;
  float emblem = cool ? tex.g : tex.r;
  vec3 surf = mix(c, c * 0.55, tex.b * 0.8);
  vec3 emblemColor = cool ? mix(c, vec3(1.0), 0.75) : min(c * 1.9 + 0.08, vec3(1.0));
  surf = mix(surf, emblemColor, emblem);
  vec3 v = normalize(uCameraPos - vWorld);
  vec3 h = normalize(v - uLightDir);
  float shine = pow(max(dot(n, h), 0.0), 24.0) * (cool ? 0.35 : 0.7);
  vec3 col = surf * vLight + uLightColor * shine;
  if (cool) col += c * 0.3 + vec3(emblem * 0.2);
  float alpha = vColor.a;
  col += vEmission;
  outColor = vec4(mix(uFogColor, col, vFog), alpha);
#else
  outColor = tex * vScale + vec4(vOffset, 0.0);
#endif
}
)";

// Positions arrive in world space, so there is no model matrix and the fog takes aPos as it is.
// The version line and fogFactor() come from init().
constexpr const char* kQuadVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out float vFog;
void main() {
  vUv = aUv;
  vColor = aColor;
  vFog = fogFactor(aPos);
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Additive output is already multiplied by its alpha and leaves with alpha 1, so a source-alpha
// blend factor does not weigh it twice: colour 0.8, alpha 0.5 and fog factor 0.5 give 0.2. Full
// fog makes it black, which adds nothing.
constexpr const char* kQuadFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in float vFog;
uniform sampler2D uTex;
uniform vec3 uFogColor;
uniform int uAdditive;
out vec4 outColor;
void main() {
  vec4 c = texture(uTex, vUv) * vColor;
  // Added light fades out in fog; blended things take the fog colour.
  if (uAdditive == 1) outColor = vec4(c.rgb * c.a * vFog, 1.0);
  else outColor = vec4(mix(uFogColor, c.rgb, vFog), c.a);
}
)";

// The sky: one quad at the far plane over a band of the screen (full width, uBand's heights in
// NDC). A pixel's ray, taken as far point minus near point, is affine in its screen position, so
// interpolating it without perspective gives every pixel its own ray exactly, and the gradient is
// worked out per pixel. A software rasteriser shades big triangles over whole tiles at once; a
// grid fine enough to carry the gradient in its vertices cost more in partly covered blocks than
// the per-pixel power does.
constexpr const char* kSkyVs = R"(#version 330 core
uniform mat4 uInvViewProj;
uniform vec2 uBand;  // lowest and highest NDC y
noperspective out vec3 vRay;
const vec2 kCorner[4] = vec2[4](vec2(-1, 0), vec2(1, 0), vec2(-1, 1), vec2(1, 1));
void main() {
  vec2 c = kCorner[gl_VertexID];
  vec2 p = vec2(c.x, mix(uBand.x, uBand.y, c.y));
  vec4 nearPoint = uInvViewProj * vec4(p, -1.0, 1.0);
  vec4 farPoint = uInvViewProj * vec4(p, 1.0, 1.0);
  vRay = farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The elevation is the sine of the ray's angle above the horizon: ray (0, 3, 4) gives 3 / 5 = 0.6,
// and an exponent of 2 then mixes in 0.36 of the top colour. The max() keeps rays below the
// horizon at 0, since pow() is undefined for a negative base.
constexpr const char* kSkyFs = R"(#version 330 core
noperspective in vec3 vRay;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform float uExponent;
out vec4 outColor;
void main() {
  float elevation = max(vRay.y, 0.0) * inversesqrt(dot(vRay, vRay));
  outColor = vec4(mix(uHorizon, uTop, pow(elevation, uExponent)), 1.0);
}
)";

// Positions are in pixels from the bottom-left corner: on an 800 by 600 screen (0, 0) maps to (-1,
// -1), (400, 300) to the centre and (800, 600) to (1, 1). uScreen must not be zero in either axis.
constexpr const char* kUiVs = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The texture is always sampled, so a plainly coloured shape needs one that reads white.
constexpr const char* kUiFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 outColor;
void main() { outColor = texture(uTex, vUv) * vColor; }
)";

// Returns 0 on failure, which is never a valid shader name, and writes error only then. GL copies
// the source during glShaderSource, so the string may be a temporary. The caller owns the shader
// returned.
GLuint compileShader(GLenum type, const std::string& source, std::string& error) {
  GLuint s = glCreateShader(type);
  const char* src = source.c_str();
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // Zero-filled so that the text is terminated even if the driver writes no log; a longer log is
    // cut to fit.
    char info[1024] = {};
    glGetShaderInfoLog(s, sizeof(info), nullptr, info);
    error = std::string("shader does not compile: ") + info;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Returns a program the caller owns, or 0 with the reason in error. The shaders are released on
// each path, including the vertex shader when the fragment shader fails.
GLuint linkProgram(const std::string& vs, const std::string& fs, std::string& error) {
  GLuint v = compileShader(GL_VERTEX_SHADER, vs, error);
  if (!v) return 0;
  GLuint f = compileShader(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Deleting an attached shader only marks it; it lives on until the program is deleted, so the
  // program alone has to be tracked from here.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char info[1024] = {};
    glGetProgramInfoLog(p, sizeof(info), nullptr, info);
    error = std::string("shader program does not link: ") + info;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace

// Call it once per object: a second call would overwrite the ids without deleting their programs.
// When it returns false, those already linked stay in their members for the destructor.
bool GlPrograms::init(std::string& error) {
  const std::string header = "#version 330 core\n";
  for (int mode = 0; mode < kMeshShadings; ++mode) {
    GlMeshProgram& mp = mesh_[mode];
    const std::string define = "#define MODE " + std::to_string(mode) + "\n";
    // The order matters: #version must come first, MODE before the #if lines that test it, and the
    // fog function before the main() that calls it. Only the vertex stage gets the fog, which is
    // why the fragment source declares uCameraPos itself. The loop index is both MODE and the slot
    // in mesh_.
    mp.id = linkProgram(header + define + kFogGlsl + kMeshVs, header + define + kMeshFs, error);
    if (!mp.id) return false;
  }
  // kQuadFs carries its own version line, as do the sky and UI sources, so the header must not be
  // added to them again.
  quad_.id = linkProgram(header + kFogGlsl + kQuadVs, kQuadFs, error);
  if (!quad_.id) return false;
  sky_.id = linkProgram(kSkyVs, kSkyFs, error);
  if (!sky_.id) return false;
  screen_.id = linkProgram(kUiVs, kUiFs, error);
  if (!screen_.id) return false;

  // Locations exist only after linking. The names must match the GLSL exactly: a misspelt one
  // gives -1, just like a uniform the compiler dropped as unused (the light in the unlit mode),
  // and writes to -1 are silently ignored.
  const auto loc = [](GLuint p, const char* name) { return glGetUniformLocation(p, name); };
  for (GlMeshProgram& mp : mesh_) {
    mp.viewProj = loc(mp.id, "uViewProj");
    mp.tex = loc(mp.id, "uTex");
    mp.lightDir = loc(mp.id, "uLightDir");
    mp.lightColor = loc(mp.id, "uLightColor");
    mp.ambientSky = loc(mp.id, "uAmbientSky");
    mp.ambientGround = loc(mp.id, "uAmbientGround");
    mp.fogColor = loc(mp.id, "uFogColor");
    mp.fog = loc(mp.id, "uFog");
    mp.cameraPos = loc(mp.id, "uCameraPos");
  }
  quad_.viewProj = loc(quad_.id, "uViewProj");
  quad_.tex = loc(quad_.id, "uTex");
  quad_.additive = loc(quad_.id, "uAdditive");
  quad_.fogColor = loc(quad_.id, "uFogColor");
  quad_.fog = loc(quad_.id, "uFog");
  quad_.cameraPos = loc(quad_.id, "uCameraPos");
  sky_.invViewProj = loc(sky_.id, "uInvViewProj");
  sky_.top = loc(sky_.id, "uTop");
  sky_.horizon = loc(sky_.id, "uHorizon");
  sky_.exponent = loc(sky_.id, "uExponent");
  sky_.band = loc(sky_.id, "uBand");
  screen_.screen = loc(screen_.id, "uScreen");
  screen_.tex = loc(screen_.id, "uTex");
  return true;
}

// glDeleteProgram ignores 0, so the id left by a failed link is harmless here.
GlPrograms::~GlPrograms() {
  for (const GlMeshProgram& mp : mesh_) glDeleteProgram(mp.id);
  glDeleteProgram(quad_.id);
  glDeleteProgram(sky_.id);
  glDeleteProgram(screen_.id);
}

// The program owning these locations must be in use, since glUniform writes to the current one.
// The shader compares the mode with 0.5, 1.5 and 2.5, halfway between the numbers, so the float
// needs no exact match. A fog mode other than linear or exponential counts as squared exponential.
void setFogUniforms(GLint fogColor, GLint fog, GLint cameraPos, const RenderSettings& look, glm::vec3 eye) {
  const float mode = !look.fog                              ? 0.0F
                     : look.fogMode == FogMode::Linear      ? 1.0F
                     : look.fogMode == FogMode::Exponential ? 2.0F
                                                            : 3.0F;
  glUniform3fv(fogColor, 1, glm::value_ptr(glm::vec3(look.fogColor)));
  // Linear fog from 20 to 100 leaves (100 - 60) / 80 = 0.5 of the surface at distance 60;
  // exponential fog of density 0.01 leaves about 0.37 at distance 100.
  glUniform4f(fog, mode, look.fogStartDistance, look.fogEndDistance, look.fogDensity);
  glUniform3fv(cameraPos, 1, glm::value_ptr(eye));
}

}  // namespace engine
