#include "engine/render/gl_backend.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/render/live_registry.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/render/text_rasterizer.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {

// ---------------------------------------------------------------------------------------------
// Shaders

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

// One program per MODE (0 lit, 1 unlit, 2 coin): a software rasteriser runs every branch of a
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
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vEmission;
out vec3 vLight;
out float vFog;
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  vec3 n = normalize(transpose(inverse(mat3(m))) * aNormal);
  vWorld = w.xyz;
  vNormal = n;
  vUv = aUv * iUv.xy + iUv.zw;
  vColor = iColor;
  vEmission = iEmission.rgb;
  vLight = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5) + uLightColor * max(dot(n, -uLightDir), 0.0);
  vFog = fogFactor(w.xyz);
  gl_Position = uViewProj * w;
}
)";

constexpr const char* kMeshFs = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vEmission;
in vec3 vLight;
in float vFog;
uniform sampler2D uTex;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uFogColor;
uniform vec3 uCameraPos;
out vec4 outColor;
void main() {
  vec4 tex = texture(uTex, vUv);
#if MODE == 1
  vec4 base = tex * vColor;
  vec3 col = base.rgb;
  float alpha = base.a;
#elif MODE == 2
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
#else
  vec4 base = tex * vColor;
  vec3 col = base.rgb * vLight;
  float alpha = base.a;
#endif
  col += vEmission;
  outColor = vec4(mix(uFogColor, col, vFog), alpha);
}
)";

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

// The sky: a grid over the screen at the far plane whose vertices carry the gradient's exact
// colour; pixels only interpolate it. The gradient runs with elevation, smoothly except right at
// the horizon, so kSkyRows rows follow it to within a colour step or two.
constexpr int kSkyCols = 8;
constexpr int kSkyRows = 32;
constexpr const char* kSkyVs = R"(#version 330 core
uniform mat4 uInvViewProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform float uExponent;
uniform vec2 uGrid;  // columns, rows
out vec3 vColor;
const vec2 kCorner[6] = vec2[6](vec2(0, 0), vec2(1, 0), vec2(1, 1), vec2(0, 0), vec2(1, 1), vec2(0, 1));
void main() {
  int quad = gl_VertexID / 6;
  int cols = int(uGrid.x);
  vec2 cell = vec2(quad % cols, quad / cols) + kCorner[gl_VertexID % 6];
  vec2 p = cell / uGrid * 2.0 - 1.0;
  vec4 nearPoint = uInvViewProj * vec4(p, -1.0, 1.0);
  vec4 farPoint = uInvViewProj * vec4(p, 1.0, 1.0);
  vec3 dir = normalize(farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w);
  vColor = mix(uHorizon, uTop, pow(max(dir.y, 0.0), uExponent));
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

constexpr const char* kSkyFs = R"(#version 330 core
in vec3 vColor;
out vec4 outColor;
void main() { outColor = vec4(vColor, 1.0); }
)";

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

constexpr const char* kUiFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 outColor;
void main() { outColor = texture(uTex, vUv) * vColor; }
)";

GLuint compileShader(GLenum type, const std::string& source, std::string& error) {
  GLuint s = glCreateShader(type);
  const char* src = source.c_str();
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char info[1024] = {};
    glGetShaderInfoLog(s, sizeof(info), nullptr, info);
    error = std::string("shader does not compile: ") + info;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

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

const void* byteOffset(std::size_t bytes) { return reinterpret_cast<const void*>(bytes); }  // NOLINT: GL's buffer offsets

// ---------------------------------------------------------------------------------------------
// Built-in pictures

// Coverage of a polygon at a point (even-odd rule).
bool insidePolygon(const std::vector<glm::vec2>& poly, glm::vec2 p) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const glm::vec2 a = poly[i];
    const glm::vec2 b = poly[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// The Coin shader's emblems: red a five-pointed star, green a lightning bolt, blue the rim.
std::shared_ptr<Texture> makeCoinEmblems() {
  constexpr int kSize = 128;
  constexpr int kSub = 4;
  auto t = Texture::create(kSize, kSize, "coin emblems");
  std::vector<glm::vec2> star;
  for (int i = 0; i < 10; ++i) {
    const float a = 1.5707963F + static_cast<float>(i) * 0.62831853F;
    const float r = (i % 2 == 0) ? 0.30F : 0.13F;
    star.emplace_back(std::cos(a) * r, std::sin(a) * r);
  }
  const std::vector<glm::vec2> bolt = {{0.06F, 0.33F}, {-0.17F, -0.02F}, {-0.01F, -0.02F}, {-0.08F, -0.33F},
                                       {0.17F, 0.06F},  {0.01F, 0.06F},   {0.12F, 0.33F}};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      int s = 0;
      int b = 0;
      int ring = 0;
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          const glm::vec2 p((static_cast<float>(x) + (static_cast<float>(sx) + 0.5F) / kSub) / kSize - 0.5F,
                            (static_cast<float>(y) + (static_cast<float>(sy) + 0.5F) / kSub) / kSize - 0.5F);
          s += insidePolygon(star, p) ? 1 : 0;
          b += insidePolygon(bolt, p) ? 1 : 0;
          const float r = glm::length(p);
          ring += (r > 0.40F && r < 0.435F) || r > 0.47F ? 1 : 0;
        }
      }
      const auto cover = [](int n) { return static_cast<std::uint8_t>(n * 255 / (kSub * kSub)); };
      t->setPixel(x, y, glm::u8vec4(cover(s), cover(b), cover(ring), 255));
    }
  }
  return t;
}

// A soft round dot, the default particle.
std::shared_ptr<Texture> makeSoftDot() {
  constexpr int kSize = 64;
  auto t = Texture::create(kSize, kSize, "soft dot");
  t->wrap = TextureWrap::Clamp;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const glm::vec2 p((static_cast<float>(x) + 0.5F) / kSize * 2.0F - 1.0F, (static_cast<float>(y) + 0.5F) / kSize * 2.0F - 1.0F);
      const float r = glm::length(p);
      const float a = std::clamp(1.0F - r, 0.0F, 1.0F);
      t->setPixel(x, y, glm::vec4(1.0F, 1.0F, 1.0F, a * a * (3.0F - 2.0F * a)));
    }
  }
  return t;
}

// ---------------------------------------------------------------------------------------------
// GPU copies

struct GpuMesh {
  GLuint vao = 0;
  GLuint vbo = 0;
  GLuint ebo = 0;
  GLsizei indexCount = 0;
  std::uint32_t version = 0;
  std::weak_ptr<Mesh> owner;
  glm::vec3 center{0.0F};
  float radius = 0.0F;
};

struct GpuTexture {
  GLuint name = 0;
  std::uint32_t version = 0;
  std::weak_ptr<Texture> owner;
};

struct TextKey {
  std::string text;
  int pixelSize = 0;
  int wrap = 0;
  bool bold = false;
  TextAlign align = TextAlign::Center;
  bool operator==(const TextKey&) const = default;
};

struct TextEntry {
  TextKey key;
  GLuint name = 0;
  int width = 0;
  int height = 0;
  std::uint64_t lastUsed = 0;
};

struct Instance {
  glm::mat4 model;
  glm::vec4 color;
  glm::vec4 emission;
  glm::vec4 uv;
};

struct DrawItem {
  int mode = 0;  // 0 lit, 1 unlit, 2 coin
  int blend = 0;  // 0 opaque, 1 alpha, 2 additive
  const GpuMesh* mesh = nullptr;
  GLuint texture = 0;
  float depth = 0.0F;
  int order = 0;
  Instance instance;
};

struct QuadVertex {
  glm::vec3 position;
  glm::vec2 uv;
  glm::vec4 color;
};

struct QuadRun {
  GLuint texture = 0;
  bool additive = false;
  float depth = 0.0F;
  int order = 0;
  std::uint32_t first = 0;  // vertices in quadScratch_
  std::uint32_t count = 0;
};

struct UiVertex {
  glm::vec2 position;
  glm::vec2 uv;
  glm::vec4 color;
};

struct Frustum {
  std::array<glm::vec4, 6> planes;
  explicit Frustum(const glm::mat4& m) {
    const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (glm::vec4& p : planes) p /= glm::length(glm::vec3(p));
  }
  bool sees(glm::vec3 c, float radius) const {
    for (const glm::vec4& p : planes) {
      if (glm::dot(glm::vec3(p), c) + p.w < -radius) return false;
    }
    return true;
  }
};

// ---------------------------------------------------------------------------------------------

class GlBackend final : public RenderBackend {
 public:
  bool init(std::string& error);
  ~GlBackend() override;
  void drawFrame(glm::ivec2 viewport, FrameStats& stats) override;
  void releaseUnused() override;

 private:
  struct MeshProgram {
    GLuint id = 0;
    GLint viewProj = -1, tex = -1, lightDir = -1, lightColor = -1, ambientSky = -1, ambientGround = -1;
    GLint fogColor = -1, fog = -1, cameraPos = -1;
  };
  static constexpr int kModes = 3;  // lit, unlit, coin
  struct QuadProgram {
    GLuint id = 0;
    GLint viewProj = -1, tex = -1, additive = -1, fogColor = -1, fog = -1, cameraPos = -1;
  };

  const GpuMesh* gpuMesh(const std::shared_ptr<Mesh>& mesh);
  GLuint gpuTexture(const std::shared_ptr<Texture>& texture);
  const TextEntry* text(const Label& label, int pixelSize, int wrap, TextAlign align);
  void drawCamera(const Camera& camera, glm::ivec2 viewport, FrameStats& stats);
  void drawSky(const glm::mat4& viewProj, const Material& sky, FrameStats& stats);
  void drawMeshes(const glm::mat4& viewProj, const Camera& camera, FrameStats& stats);
  void drawQuads(const glm::mat4& viewProj, const Camera& camera, FrameStats& stats);
  void drawUi(glm::ivec2 viewport);
  void uiNode(GameObject& o, Rect clip);
  void uiImage(const Image& image, const RectTransform& rt, Color tint, const Rect& clip);
  void uiLabel(const Label& label, const RectTransform& rt, Color tint, const Rect& clip);
  void uiQuad(const glm::mat4& m, glm::vec2 a, glm::vec2 b, glm::vec2 uvA, glm::vec2 uvB, Color color);
  void uiSetState(GLuint texture, const Rect& clip);
  void uiFlush();
  void setFogUniforms(GLint fogColor, GLint fog, GLint cameraPos, glm::vec3 cameraPosition);
  void sweep(bool force);

  MeshProgram mesh_[kModes];
  QuadProgram quad_;
  GLuint skyProgram_ = 0;
  GLint skyInvViewProj_ = -1, skyTop_ = -1, skyHorizon_ = -1, skyExponent_ = -1, skyGrid_ = -1;
  GLuint uiProgram_ = 0;
  GLint uiScreen_ = -1, uiTex_ = -1;
  GLuint emptyVao_ = 0;
  GLuint instanceBuffer_ = 0;
  std::size_t instanceCapacity_ = 0;
  GLuint quadVao_ = 0, quadBuffer_ = 0;
  std::size_t quadCapacity_ = 0;
  GLuint uiVao_ = 0, uiBuffer_ = 0;
  std::size_t uiCapacity_ = 0;
  GLuint white_ = 0;

  std::shared_ptr<Texture> coinEmblems_;
  std::shared_ptr<Texture> softDot_;
  Material defaultMaterial_{Shader::Lit};
  std::unordered_map<std::uint64_t, GpuMesh> meshes_;
  std::unordered_map<std::uint64_t, GpuTexture> textures_;
  std::unordered_map<std::size_t, std::vector<TextEntry>> texts_;
  TextRasterizer rasterizer_;
  TextBitmap textScratch_;

  std::vector<DrawItem> opaque_;
  std::vector<DrawItem> transparent_;
  std::vector<std::uint32_t> order_;
  std::vector<Instance> instanceScratch_;
  std::vector<QuadVertex> quadScratch_;
  std::vector<QuadRun> quadRuns_;
  std::vector<QuadVertex> orderedQuads_;
  std::vector<UiVertex> uiScratch_;
  std::vector<std::pair<const Graphic*, Color>> tints_;
  std::vector<Canvas*> canvasOrder_;
  std::vector<Camera*> cameraOrder_;
  GLuint uiTexture_ = 0;
  Rect uiClip_;
  bool uiClipOn_ = false;
  glm::ivec2 viewport_{0};
  FrameStats* stats_ = nullptr;
  std::uint64_t frame_ = 0;
};

bool GlBackend::init(std::string& error) {
  const std::string header = "#version 330 core\n";
  for (int mode = 0; mode < kModes; ++mode) {
    MeshProgram& mp = mesh_[mode];
    mp.id = linkProgram(header + kFogGlsl + kMeshVs, header + "#define MODE " + std::to_string(mode) + "\n" + kMeshFs, error);
    if (!mp.id) return false;
  }
  quad_.id = linkProgram(header + kFogGlsl + kQuadVs, kQuadFs, error);
  if (!quad_.id) return false;
  skyProgram_ = linkProgram(kSkyVs, kSkyFs, error);
  if (!skyProgram_) return false;
  uiProgram_ = linkProgram(kUiVs, kUiFs, error);
  if (!uiProgram_) return false;

  const auto loc = [](GLuint p, const char* name) { return glGetUniformLocation(p, name); };
  for (MeshProgram& mp : mesh_) {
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
  skyInvViewProj_ = loc(skyProgram_, "uInvViewProj");
  skyTop_ = loc(skyProgram_, "uTop");
  skyHorizon_ = loc(skyProgram_, "uHorizon");
  skyExponent_ = loc(skyProgram_, "uExponent");
  skyGrid_ = loc(skyProgram_, "uGrid");
  uiScreen_ = loc(uiProgram_, "uScreen");
  uiTex_ = loc(uiProgram_, "uTex");

  glGenVertexArrays(1, &emptyVao_);
  glGenBuffers(1, &instanceBuffer_);

  glGenVertexArrays(1, &quadVao_);
  glGenBuffers(1, &quadBuffer_);
  glBindVertexArray(quadVao_);
  glBindBuffer(GL_ARRAY_BUFFER, quadBuffer_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), byteOffset(offsetof(QuadVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), byteOffset(offsetof(QuadVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), byteOffset(offsetof(QuadVertex, color)));

  glGenVertexArrays(1, &uiVao_);
  glGenBuffers(1, &uiBuffer_);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiBuffer_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), byteOffset(offsetof(UiVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), byteOffset(offsetof(UiVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), byteOffset(offsetof(UiVertex, color)));
  glBindVertexArray(0);

  const std::uint8_t whitePixel[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whitePixel);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  coinEmblems_ = makeCoinEmblems();
  softDot_ = makeSoftDot();
  const GLenum err = glGetError();
  if (err != GL_NO_ERROR) {
    error = "GL error " + std::to_string(err) + " while setting up the renderer";
    return false;
  }
  return true;
}

GlBackend::~GlBackend() {
  for (auto& [id, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  }
  for (auto& [id, t] : textures_) glDeleteTextures(1, &t.name);
  for (auto& [h, list] : texts_) {
    for (TextEntry& e : list) glDeleteTextures(1, &e.name);
  }
  const GLuint buffers[] = {instanceBuffer_, quadBuffer_, uiBuffer_};
  glDeleteBuffers(3, buffers);
  const GLuint arrays[] = {emptyVao_, quadVao_, uiVao_};
  glDeleteVertexArrays(3, arrays);
  glDeleteTextures(1, &white_);
  for (const MeshProgram& mp : mesh_) glDeleteProgram(mp.id);
  glDeleteProgram(quad_.id);
  glDeleteProgram(skyProgram_);
  glDeleteProgram(uiProgram_);
}

// ---------------------------------------------------------------------------------------------
// Assets

const GpuMesh* GlBackend::gpuMesh(const std::shared_ptr<Mesh>& mesh) {
  if (!mesh || mesh->indices.empty() || mesh->vertices.empty()) return nullptr;
  GpuMesh& g = meshes_[mesh->id()];
  if (g.vao != 0 && g.version == mesh->version()) return &g;
  if (g.vao == 0) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), byteOffset(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), byteOffset(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), byteOffset(offsetof(Vertex, uv)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    for (GLuint a = 3; a <= 9; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
  }
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->vertices.size() * sizeof(Vertex)), mesh->vertices.data(), GL_STATIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(std::uint32_t)), mesh->indices.data(),
               GL_STATIC_DRAW);
  glBindVertexArray(0);
  g.indexCount = static_cast<GLsizei>(mesh->indices.size());
  g.version = mesh->version();
  g.owner = mesh;
  g.center = (mesh->boundsMin() + mesh->boundsMax()) * 0.5F;
  g.radius = glm::length(mesh->boundsMax() - mesh->boundsMin()) * 0.5F;
  return &g;
}

GLuint GlBackend::gpuTexture(const std::shared_ptr<Texture>& texture) {
  if (!texture) return white_;
  GpuTexture& g = textures_[texture->id()];
  if (g.name != 0 && g.version == texture->version()) return g.name;
  if (g.name == 0) glGenTextures(1, &g.name);
  glBindTexture(GL_TEXTURE_2D, g.name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, texture->data().data());
  const GLint wrap = texture->wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  switch (texture->filter) {
    case TextureFilter::Nearest:
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      break;
    case TextureFilter::Linear:
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      break;
    case TextureFilter::Mipmapped:
      glGenerateMipmap(GL_TEXTURE_2D);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      break;
  }
  g.version = texture->version();
  g.owner = texture;
  return g.name;
}

const TextEntry* GlBackend::text(const Label& label, int pixelSize, int wrap, TextAlign align) {
  const std::size_t h = std::hash<std::string_view>{}(label.text) ^ (static_cast<std::size_t>(pixelSize) * 0x9E3779B97F4A7C15ULL) ^
                        (static_cast<std::size_t>(wrap) << 20) ^ (static_cast<std::size_t>(align) << 8) ^ (label.bold ? 1U : 0U);
  std::vector<TextEntry>& bucket = texts_[h];
  for (TextEntry& e : bucket) {
    if (e.key.pixelSize == pixelSize && e.key.wrap == wrap && e.key.bold == label.bold && e.key.align == align && e.key.text == label.text) {
      e.lastUsed = frame_;
      return &e;
    }
  }
  if (!rasterizer_.render(label.text, pixelSize, label.bold, wrap, align, textScratch_)) return nullptr;
  TextEntry e;
  e.key = {label.text, pixelSize, wrap, label.bold, align};
  e.width = textScratch_.width;
  e.height = textScratch_.height;
  e.lastUsed = frame_;
  glGenTextures(1, &e.name);
  glBindTexture(GL_TEXTURE_2D, e.name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, e.width, e.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, textScratch_.rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  bucket.push_back(std::move(e));
  return &bucket.back();
}

void GlBackend::sweep(bool force) {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (it->second.owner.expired()) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ebo);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.owner.expired()) {
      glDeleteTextures(1, &it->second.name);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
  // Texts not drawn for two seconds (or at once when asked) go; a changing score keeps only
  // its recent values.
  constexpr std::uint64_t kTextFrames = 120;
  for (auto it = texts_.begin(); it != texts_.end();) {
    std::erase_if(it->second, [&](TextEntry& e) {
      const bool old = force ? e.lastUsed < frame_ : e.lastUsed + kTextFrames < frame_;
      if (old) glDeleteTextures(1, &e.name);
      return old;
    });
    it = it->second.empty() ? texts_.erase(it) : std::next(it);
  }
}

void GlBackend::releaseUnused() { sweep(true); }

// ---------------------------------------------------------------------------------------------
// The frame
void GlBackend::drawFrame(glm::ivec2 viewport, FrameStats& stats) {
  ++frame_;
  stats_ = &stats;
  viewport_ = glm::max(viewport, glm::ivec2(1));
  glViewport(0, 0, viewport_.x, viewport_.y);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

  cameraOrder_ = liveRegistry().cameras;
  std::stable_sort(cameraOrder_.begin(), cameraOrder_.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  if (cameraOrder_.empty()) {
    glClearColor(0.0F, 0.0F, 0.0F, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  for (const Camera* c : cameraOrder_) drawCamera(*c, viewport_, stats);
  drawUi(viewport_);
  if (frame_ % 60 == 0) sweep(false);
  // Hand the frame to the driver now. Presenting does not always do it: a swap on an offscreen
  // (pbuffer) surface is a no-op, and Mesa then keeps every unsubmitted frame's commands and
  // data until something flushes, growing without bound while the game runs.
  glFlush();
}

void GlBackend::drawCamera(const Camera& camera, glm::ivec2 viewport, FrameStats& stats) {
  const float aspect = static_cast<float>(viewport.x) / static_cast<float>(viewport.y);
  const glm::mat4 viewProj = camera.projectionMatrix(aspect) * camera.viewMatrix();
  const Material* sky = RenderSettings::skybox.get();
  switch (camera.clearFlags) {
    case CameraClear::Skybox:
    case CameraClear::SolidColor: {
      const Color bg = camera.clearFlags == CameraClear::Skybox && sky ? skyColorFor(*sky, {0, 0, 1}) : camera.backgroundColor;
      glClearColor(bg.r, bg.g, bg.b, 1.0F);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    }
    case CameraClear::DepthOnly: glClear(GL_DEPTH_BUFFER_BIT); break;
    case CameraClear::Nothing: break;
  }
  drawMeshes(viewProj, camera, stats);
  // The sky goes after opaque things, at the far plane, so only pixels left empty are shaded.
  if (camera.clearFlags == CameraClear::Skybox && sky) drawSky(viewProj, *sky, stats);
  drawQuads(viewProj, camera, stats);
}

void GlBackend::drawSky(const glm::mat4& viewProj, const Material& sky, FrameStats& stats) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glUseProgram(skyProgram_);
  glUniformMatrix4fv(skyInvViewProj_, 1, GL_FALSE, glm::value_ptr(glm::inverse(viewProj)));
  glUniform3fv(skyTop_, 1, glm::value_ptr(glm::vec3(sky.color)));
  glUniform3fv(skyHorizon_, 1, glm::value_ptr(glm::vec3(sky.horizonColor)));
  glUniform1f(skyExponent_, sky.skyExponent);
  glUniform2f(skyGrid_, static_cast<float>(kSkyCols), static_cast<float>(kSkyRows));
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, kSkyCols * kSkyRows * 6);
  glDepthMask(GL_TRUE);
  ++stats.drawCalls;
}

void GlBackend::setFogUniforms(GLint fogColor, GLint fog, GLint cameraPos, glm::vec3 cameraPosition) {
  const float mode = !RenderSettings::fog ? 0.0F
                     : RenderSettings::fogMode == FogMode::Linear      ? 1.0F
                     : RenderSettings::fogMode == FogMode::Exponential ? 2.0F
                                                                       : 3.0F;
  glUniform3fv(fogColor, 1, glm::value_ptr(glm::vec3(RenderSettings::fogColor)));
  glUniform4f(fog, mode, RenderSettings::fogStartDistance, RenderSettings::fogEndDistance, RenderSettings::fogDensity);
  glUniform3fv(cameraPos, 1, glm::value_ptr(cameraPosition));
}

void GlBackend::drawMeshes(const glm::mat4& viewProj, const Camera& camera, FrameStats& stats) {
  const Frustum frustum(viewProj);
  const glm::vec3 eye = camera.transform().position();
  opaque_.clear();
  transparent_.clear();
  for (const MeshRenderer* r : liveRegistry().meshRenderers) {
    const GameObject& o = r->gameObject();
    if ((camera.cullingMask & (1U << static_cast<unsigned>(o.layer()))) == 0) continue;
    const GpuMesh* g = gpuMesh(r->mesh);
    if (!g) continue;
    const glm::mat4 model = o.transform().worldMatrix();
    const glm::vec3 centre(model * glm::vec4(g->center, 1.0F));
    const float scale = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])), glm::length(glm::vec3(model[2]))});
    if (!frustum.sees(centre, g->radius * scale)) continue;
    const Material& m = r->sharedMaterial() ? *r->sharedMaterial() : defaultMaterial_;
    DrawItem item;
    item.mesh = g;
    item.mode = m.shader == Shader::Coin ? 2 : (m.shader == Shader::Unlit || m.shader == Shader::Additive || m.shader == Shader::Particle ||
                                                        m.shader == Shader::Sky)
                                                   ? 1
                                                   : 0;
    item.blend = m.shader == Shader::Additive ? 2 : (m.isTransparent() ? 1 : 0);
    item.texture = gpuTexture(m.shader == Shader::Coin && !m.mainTexture ? coinEmblems_ : m.mainTexture);
    item.order = r->sortingOrder;
    item.depth = glm::length(centre - eye);
    item.instance = {model, m.color * m.tintColor, m.emission, glm::vec4(m.mainTextureScale, m.mainTextureOffset)};
    (item.blend == 0 ? opaque_ : transparent_).push_back(item);
  }
  // Opaque: grouped by what a draw call shares; transparent: back to front, grouped only where
  // neighbours share it.
  std::sort(opaque_.begin(), opaque_.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.mode != b.mode) return a.mode < b.mode;
    if (a.mesh != b.mesh) return a.mesh < b.mesh;
    if (a.texture != b.texture) return a.texture < b.texture;
    return a.depth < b.depth;  // front first inside a batch saves shading
  });
  std::stable_sort(transparent_.begin(), transparent_.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.order != b.order) return a.order < b.order;
    return a.depth > b.depth;
  });
  instanceScratch_.clear();
  for (const DrawItem& d : opaque_) instanceScratch_.push_back(d.instance);
  for (const DrawItem& d : transparent_) instanceScratch_.push_back(d.instance);
  stats.instances += static_cast<int>(instanceScratch_.size());
  if (instanceScratch_.empty()) return;

  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  const std::size_t bytes = instanceScratch_.size() * sizeof(Instance);
  if (bytes > instanceCapacity_) {
    instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);
  } else {
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);  // orphan
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instanceScratch_.data());

  glm::vec3 lightDir = glm::normalize(glm::vec3(0.35F, -0.8F, 0.5F));
  glm::vec3 lightColor(1.0F, 0.97F, 0.92F);
  if (!liveRegistry().lights.empty()) {
    const Light* l = liveRegistry().lights.front();
    lightDir = glm::normalize(l->transform().forward());
    lightColor = glm::vec3(l->color) * l->intensity;
  }
  for (const MeshProgram& mp : mesh_) {
    glUseProgram(mp.id);
    glUniformMatrix4fv(mp.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform1i(mp.tex, 0);
    glUniform3fv(mp.lightDir, 1, glm::value_ptr(lightDir));
    glUniform3fv(mp.lightColor, 1, glm::value_ptr(lightColor));
    glUniform3fv(mp.ambientSky, 1, glm::value_ptr(glm::vec3(RenderSettings::ambientSkyColor)));
    glUniform3fv(mp.ambientGround, 1, glm::value_ptr(glm::vec3(RenderSettings::ambientGroundColor)));
    setFogUniforms(mp.fogColor, mp.fog, mp.cameraPos, eye);
  }
  int boundMode = -1;
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Our meshes wind counter-clockwise around their outward normal in a world seen with x to the
  // right of z; the view's z flip mirrors them, so front faces arrive clockwise.
  glFrontFace(GL_CW);

  const auto drawRuns = [&](const std::vector<DrawItem>& items, std::size_t base) {
    std::size_t i = 0;
    while (i < items.size()) {
      const DrawItem& first = items[i];
      std::size_t j = i + 1;
      while (j < items.size() && items[j].mode == first.mode && items[j].mesh == first.mesh && items[j].texture == first.texture &&
             items[j].blend == first.blend) {
        ++j;
      }
      if (first.mode != boundMode) {
        boundMode = first.mode;
        glUseProgram(mesh_[boundMode].id);
      }
      glBindTexture(GL_TEXTURE_2D, first.texture);
      glBindVertexArray(first.mesh->vao);
      glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
      const std::size_t offset = (base + i) * sizeof(Instance);
      for (GLuint a = 0; a < 4; ++a) {
        glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), byteOffset(offset + offsetof(Instance, model) + a * sizeof(glm::vec4)));
      }
      glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), byteOffset(offset + offsetof(Instance, color)));
      glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), byteOffset(offset + offsetof(Instance, emission)));
      glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), byteOffset(offset + offsetof(Instance, uv)));
      if (first.blend == 2) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      } else if (first.blend == 1) {
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      }
      glDrawElementsInstanced(GL_TRIANGLES, first.mesh->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(j - i));
      ++stats.drawCalls;
      i = j;
    }
  };
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  drawRuns(opaque_, 0);
  if (!transparent_.empty()) {
    glEnable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    drawRuns(transparent_, opaque_.size());
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  glBindVertexArray(0);
}

void GlBackend::drawQuads(const glm::mat4& viewProj, const Camera& camera, FrameStats& stats) {
  quadScratch_.clear();
  quadRuns_.clear();
  const glm::mat4 view = camera.viewMatrix();
  // Camera axes in the world: rows of the view's rotation (view flips z, so forward is -row 2).
  const glm::vec3 right(view[0][0], view[1][0], view[2][0]);
  const glm::vec3 up(view[0][1], view[1][1], view[2][1]);
  const glm::vec3 eye = camera.transform().position();
  const auto push = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 uv, Color color) {
    // a bottom-left, b bottom-right, c top-right, d top-left.
    quadScratch_.push_back({a, {uv.x, uv.y}, color});
    quadScratch_.push_back({b, {uv.z, uv.y}, color});
    quadScratch_.push_back({c, {uv.z, uv.w}, color});
    quadScratch_.push_back({a, {uv.x, uv.y}, color});
    quadScratch_.push_back({c, {uv.z, uv.w}, color});
    quadScratch_.push_back({d, {uv.x, uv.w}, color});
  };

  for (const ParticleSystem* ps : liveRegistry().particleSystems) {
    if (ps->particles().empty()) continue;
    const GameObject& o = ps->gameObject();
    if ((camera.cullingMask & (1U << static_cast<unsigned>(o.layer()))) == 0) continue;
    const auto* r = o.getComponent<ParticleSystemRenderer>();
    if (!r || !r->isActiveAndEnabled()) continue;
    const Material* m = r->sharedMaterial().get();
    QuadRun run;
    run.texture = gpuTexture(m && m->mainTexture ? m->mainTexture : softDot_);
    run.additive = m && m->shader == Shader::Additive;
    run.order = r->sortingOrder;
    run.first = static_cast<std::uint32_t>(quadScratch_.size());
    const Color tint = m ? m->color * m->tintColor : Color(1.0F);
    const bool local = ps->simulationSpace == SimulationSpace::Local;
    const glm::mat4 placement = local ? o.transform().worldMatrix() : glm::mat4(1.0F);
    run.depth = glm::length(glm::vec3(placement[3]) - eye);
    for (const Particle& p : ps->particles()) {
      const float t = p.age / p.lifetime;
      const Color color = p.color * glm::mix(Color(1.0F), ps->colorOverLifetimeEnd, t) * tint;
      const float half = 0.5F * p.size * glm::mix(1.0F, ps->sizeOverLifetimeEnd, t);
      const glm::vec3 centre = local ? glm::vec3(placement * glm::vec4(p.position, 1.0F)) : p.position;
      const glm::vec3 velocity = local ? glm::vec3(placement * glm::vec4(p.velocity, 0.0F)) : p.velocity;
      const float speed = glm::length(velocity);
      if (r->renderMode == ParticleRenderMode::Stretch && speed > 1e-4F) {
        const glm::vec3 axis = velocity / speed;
        glm::vec3 side = glm::cross(axis, glm::normalize(eye - centre));
        const float sideLen = glm::length(side);
        side = sideLen > 1e-4F ? side / sideLen * half : right * half;
        const float length = 2.0F * half * r->lengthScale + speed * r->velocityScale;
        // The head leads at the particle; the tail trails behind it.
        const glm::vec3 head = centre;
        const glm::vec3 tail = centre - axis * length;
        push(tail - side, tail + side, head + side, head - side, {0, 0, 1, 1}, color);
      } else {
        const glm::vec3 rx = right * half;
        const glm::vec3 uy = up * half;
        push(centre - rx - uy, centre + rx - uy, centre + rx + uy, centre - rx + uy, {0, 0, 1, 1}, color);
      }
    }
    run.count = static_cast<std::uint32_t>(quadScratch_.size()) - run.first;
    stats.particles += static_cast<int>(run.count / 6);
    quadRuns_.push_back(run);
  }

  for (const SpriteRenderer* s : liveRegistry().spriteRenderers) {
    if (!s->sprite) continue;
    const GameObject& o = s->gameObject();
    if ((camera.cullingMask & (1U << static_cast<unsigned>(o.layer()))) == 0) continue;
    const Sprite& sp = *s->sprite;
    const glm::mat4 model = o.transform().worldMatrix();
    const glm::vec2 size = sp.size() / std::max(sp.pixelsPerUnit, 1e-3F);
    const glm::vec2 lo = -sp.pivot * size;
    const glm::vec2 hi = lo + size;
    const float tw = sp.texture ? static_cast<float>(sp.texture->width()) : 1.0F;
    const float th = sp.texture ? static_cast<float>(sp.texture->height()) : 1.0F;
    glm::vec4 uv(sp.rect.x / tw, sp.rect.y / th, (sp.rect.x + sp.rect.z) / tw, (sp.rect.y + sp.rect.w) / th);
    if (!sp.texture) uv = {0, 0, 1, 1};
    if (s->flipX) std::swap(uv.x, uv.z);
    if (s->flipY) std::swap(uv.y, uv.w);
    const Material* m = s->sharedMaterial().get();
    QuadRun run;
    run.texture = gpuTexture(sp.texture);
    run.additive = m && m->shader == Shader::Additive;
    run.order = s->sortingOrder;
    run.first = static_cast<std::uint32_t>(quadScratch_.size());
    run.depth = glm::length(glm::vec3(model[3]) - eye);
    const auto at = [&](float x, float y) { return glm::vec3(model * glm::vec4(x, y, 0.0F, 1.0F)); };
    push(at(lo.x, lo.y), at(hi.x, lo.y), at(hi.x, hi.y), at(lo.x, hi.y), uv, s->color * (m ? m->color * m->tintColor : Color(1.0F)));
    run.count = 6;
    quadRuns_.push_back(run);
  }
  if (quadRuns_.empty()) return;

  // Back to front, then merge neighbours that share texture and blend into one call.
  std::stable_sort(quadRuns_.begin(), quadRuns_.end(), [](const QuadRun& a, const QuadRun& b) {
    if (a.order != b.order) return a.order < b.order;
    return a.depth > b.depth;
  });
  orderedQuads_.clear();
  for (const QuadRun& r : quadRuns_) {
    orderedQuads_.insert(orderedQuads_.end(), quadScratch_.begin() + r.first, quadScratch_.begin() + r.first + r.count);
  }

  glBindVertexArray(quadVao_);
  glBindBuffer(GL_ARRAY_BUFFER, quadBuffer_);
  const std::size_t bytes = orderedQuads_.size() * sizeof(QuadVertex);
  if (bytes > quadCapacity_) quadCapacity_ = std::max(bytes, quadCapacity_ * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadCapacity_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), orderedQuads_.data());

  glUseProgram(quad_.id);
  glUniformMatrix4fv(quad_.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform1i(quad_.tex, 0);
  setFogUniforms(quad_.fogColor, quad_.fog, quad_.cameraPos, eye);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  std::uint32_t start = 0;
  std::size_t i = 0;
  while (i < quadRuns_.size()) {
    const QuadRun& first = quadRuns_[i];
    std::uint32_t count = first.count;
    std::size_t j = i + 1;
    while (j < quadRuns_.size() && quadRuns_[j].texture == first.texture && quadRuns_[j].additive == first.additive) count += quadRuns_[j++].count;
    glBindTexture(GL_TEXTURE_2D, first.texture);
    glUniform1i(quad_.additive, first.additive ? 1 : 0);
    if (first.additive) {
      glBlendFunc(GL_ONE, GL_ONE);
    } else {
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(start), static_cast<GLsizei>(count));
    ++stats.drawCalls;
    start += count;
    i = j;
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

// ---------------------------------------------------------------------------------------------
// UI

void GlBackend::drawUi(glm::ivec2 viewport) {
  canvasOrder_ = liveRegistry().canvases;
  if (canvasOrder_.empty()) return;
  std::stable_sort(canvasOrder_.begin(), canvasOrder_.end(), [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  tints_.clear();
  for (const Button* b : liveRegistry().buttons) {
    if (const Graphic* g = b->target()) tints_.emplace_back(g, b->tint());
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(uiProgram_);
  glUniform2f(uiScreen_, static_cast<float>(viewport.x), static_cast<float>(viewport.y));
  glUniform1i(uiTex_, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiBuffer_);
  uiScratch_.clear();
  uiTexture_ = white_;
  uiClipOn_ = false;
  constexpr float kHuge = 1e30F;
  const Rect none{{-kHuge, -kHuge}, {kHuge, kHuge}};
  uiClip_ = none;
  for (Canvas* c : canvasOrder_) {
    c->layout();
    uiNode(c->gameObject(), none);
  }
  uiFlush();
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

void GlBackend::uiNode(GameObject& o, Rect clip) {
  if (!o.activeInHierarchy()) return;
  const RectTransform* rt = o.getComponent<RectTransform>();
  const Image* image = nullptr;
  const Label* label = nullptr;
  bool mask = false;
  for (const auto& c : o.components()) {
    if (!c->enabled()) continue;
    if (auto* i = dynamic_cast<const Image*>(c.get())) image = i;
    if (auto* l = dynamic_cast<const Label*>(c.get())) label = l;
    if (dynamic_cast<const RectMask*>(c.get())) mask = true;
  }
  if (rt && mask) clip = clip.intersect(rt->screenRect());
  if (rt && !clip.empty()) {
    const auto tintOf = [&](const Graphic* g) {
      for (const auto& [target, tint] : tints_) {
        if (target == g) return tint;
      }
      return Color(1.0F);
    };
    if (image) uiImage(*image, *rt, tintOf(image), clip);
    if (label && !label->text.empty()) uiLabel(*label, *rt, tintOf(label), clip);
  }
  if (clip.empty()) return;
  for (GameObject* child : o.children()) uiNode(*child, clip);
}

void GlBackend::uiSetState(GLuint texture, const Rect& clip) {
  const bool clipped = clip.min.x > -1e29F || clip.min.y > -1e29F || clip.max.x < 1e29F || clip.max.y < 1e29F;
  const bool sameClip = clipped == uiClipOn_ && (!clipped || (clip.min == uiClip_.min && clip.max == uiClip_.max));
  if (texture == uiTexture_ && sameClip) return;
  uiFlush();
  uiTexture_ = texture;
  if (!sameClip) {
    uiClipOn_ = clipped;
    uiClip_ = clip;
    if (clipped) {
      glEnable(GL_SCISSOR_TEST);
      const glm::ivec2 lo = glm::ivec2(glm::floor(glm::max(clip.min, glm::vec2(0.0F))));
      const glm::ivec2 hi = glm::ivec2(glm::ceil(glm::min(clip.max, glm::vec2(viewport_))));
      glScissor(lo.x, lo.y, std::max(hi.x - lo.x, 0), std::max(hi.y - lo.y, 0));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
  }
}

void GlBackend::uiFlush() {
  if (uiScratch_.empty()) return;
  const std::size_t bytes = uiScratch_.size() * sizeof(UiVertex);
  if (bytes > uiCapacity_) uiCapacity_ = std::max(bytes, uiCapacity_ * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiCapacity_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), uiScratch_.data());
  glBindTexture(GL_TEXTURE_2D, uiTexture_);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(uiScratch_.size()));
  ++stats_->drawCalls;
  stats_->uiQuads += static_cast<int>(uiScratch_.size() / 6);
  uiScratch_.clear();
}

void GlBackend::uiQuad(const glm::mat4& m, glm::vec2 a, glm::vec2 b, glm::vec2 uvA, glm::vec2 uvB, Color color) {
  if (b.x <= a.x || b.y <= a.y) return;
  const auto at = [&](float x, float y) { return glm::vec2(m * glm::vec4(x, y, 0.0F, 1.0F)); };
  const UiVertex bl{at(a.x, a.y), {uvA.x, uvA.y}, color};
  const UiVertex br{at(b.x, a.y), {uvB.x, uvA.y}, color};
  const UiVertex tr{at(b.x, b.y), {uvB.x, uvB.y}, color};
  const UiVertex tl{at(a.x, b.y), {uvA.x, uvB.y}, color};
  uiScratch_.insert(uiScratch_.end(), {bl, br, tr, bl, tr, tl});
}

void GlBackend::uiImage(const Image& image, const RectTransform& rt, Color tint, const Rect& clip) {
  const Color color = image.color * tint;
  if (color.a <= 0.0F) return;
  uiSetState(gpuTexture(image.sprite ? image.sprite->texture : nullptr), clip);
  const glm::mat4 m = rt.transform().worldMatrix();
  Rect r = rt.rect();
  glm::vec2 uvA(0.0F);
  glm::vec2 uvB(1.0F);
  glm::vec2 texSize(1.0F);
  const Sprite* sp = image.sprite.get();
  if (sp && sp->texture) {
    texSize = glm::vec2(static_cast<float>(sp->texture->width()), static_cast<float>(sp->texture->height()));
    uvA = glm::vec2(sp->rect.x, sp->rect.y) / texSize;
    uvB = glm::vec2(sp->rect.x + sp->rect.z, sp->rect.y + sp->rect.w) / texSize;
  }
  if (image.preserveAspect && sp && sp->rect.z > 0.0F && sp->rect.w > 0.0F) {
    const float want = sp->rect.z / sp->rect.w;
    const glm::vec2 size = r.size();
    glm::vec2 fit = size;
    if (size.x / std::max(size.y, 1e-6F) > want) {
      fit.x = size.y * want;
    } else {
      fit.y = size.x / want;
    }
    const glm::vec2 c = r.min + (size - fit) * rt.pivot;
    r = {c, c + fit};
  }
  switch (image.type) {
    case ImageType::Simple: uiQuad(m, r.min, r.max, uvA, uvB, color); break;
    case ImageType::Filled: {
      const float f = std::clamp(image.fillAmount, 0.0F, 1.0F);
      const int axis = image.fillMethod == FillMethod::Horizontal ? 0 : 1;
      glm::vec2 a = r.min;
      glm::vec2 b = r.max;
      glm::vec2 ua = uvA;
      glm::vec2 ub = uvB;
      if (image.fillFromEnd) {
        a[axis] = r.max[axis] - (r.max[axis] - r.min[axis]) * f;
        ua[axis] = uvB[axis] - (uvB[axis] - uvA[axis]) * f;
      } else {
        b[axis] = r.min[axis] + (r.max[axis] - r.min[axis]) * f;
        ub[axis] = uvA[axis] + (uvB[axis] - uvA[axis]) * f;
      }
      uiQuad(m, a, b, ua, ub, color);
      break;
    }
    case ImageType::Sliced: {
      if (!sp) {
        uiQuad(m, r.min, r.max, uvA, uvB, color);
        break;
      }
      // Borders keep their pixel size in canvas units, shrunk together when the rectangle is
      // smaller than both borders.
      glm::vec2 lo(sp->border.x, sp->border.y);
      glm::vec2 hi(sp->border.z, sp->border.w);
      const glm::vec2 size = r.size();
      for (int k = 0; k < 2; ++k) {
        const float total = lo[k] + hi[k];
        if (total > size[k] && total > 0.0F) {
          lo[k] *= size[k] / total;
          hi[k] *= size[k] / total;
        }
      }
      const float xs[4] = {r.min.x, r.min.x + lo.x, r.max.x - hi.x, r.max.x};
      const float ys[4] = {r.min.y, r.min.y + lo.y, r.max.y - hi.y, r.max.y};
      const float us[4] = {uvA.x, uvA.x + sp->border.x / texSize.x, uvB.x - sp->border.z / texSize.x, uvB.x};
      const float vs[4] = {uvA.y, uvA.y + sp->border.y / texSize.y, uvB.y - sp->border.w / texSize.y, uvB.y};
      for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
          uiQuad(m, {xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, {us[x], vs[y]}, {us[x + 1], vs[y + 1]}, color);
        }
      }
      break;
    }
  }
}

void GlBackend::uiLabel(const Label& label, const RectTransform& rt, Color tint, const Rect& clip) {
  const Color color = label.color * tint;
  if (color.a <= 0.0F) return;
  const glm::mat4 m = rt.transform().worldMatrix();
  // Screen pixels per local unit, so the text is rasterised at the size it shows.
  const float ppuY = glm::length(glm::vec2(m[1]));
  const float ppuX = glm::length(glm::vec2(m[0]));
  if (ppuY <= 1e-4F || ppuX <= 1e-4F) return;
  const Rect r = rt.rect();
  const int pixelSize = std::clamp(static_cast<int>(std::lround(static_cast<float>(label.fontSize) * ppuY)), 2, 512);
  const int wrap = label.wrap ? std::max(static_cast<int>(r.size().x * ppuX), 1) : 0;
  const int a = static_cast<int>(label.alignment);
  const TextAlign align = a % 3 == 0 ? TextAlign::Left : a % 3 == 1 ? TextAlign::Center : TextAlign::Right;
  const TextEntry* e = text(label, pixelSize, wrap, align);
  if (!e) return;
  uiSetState(e->name, clip);
  const glm::vec2 size(static_cast<float>(e->width) / ppuX, static_cast<float>(e->height) / ppuY);
  glm::vec2 lo;
  lo.x = align == TextAlign::Left ? r.min.x : align == TextAlign::Right ? r.max.x - size.x : r.center().x - size.x * 0.5F;
  const int row = a / 3;  // 0 upper, 1 middle, 2 lower
  lo.y = row == 0 ? r.max.y - size.y : row == 2 ? r.min.y : r.center().y - size.y * 0.5F;
  // Whole pixels on screen keep glyphs sharp when the label is not turned.
  const glm::vec2 screenLo = glm::round(glm::vec2(m * glm::vec4(lo, 0.0F, 1.0F)));
  lo = glm::vec2(glm::inverse(m) * glm::vec4(screenLo, 0.0F, 1.0F));
  uiQuad(m, lo, lo + size, {0.0F, 0.0F}, {1.0F, 1.0F}, color);
}

}  // namespace

std::unique_ptr<RenderBackend> makeGlBackend(std::string& error) {
  auto backend = std::make_unique<GlBackend>();
  if (!backend->init(error)) return nullptr;
  return backend;
}

}  // namespace engine
