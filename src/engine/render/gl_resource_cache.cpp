/*
 * Uploads a mesh or texture when it is first asked for and again when its version differs from the
 * stored one; otherwise a request is just a map lookup. Entries hold weak pointers, so the cache
 * does not keep those assets alive, and sweep() frees the copies whose asset has expired. init()
 * must run before a null texture or the soft dot is requested.
 */
#include "engine/render/gl_resource_cache.h"

#include <algorithm>

#include "engine/render/gl_programs.h"

namespace engine {
namespace {

// A soft round dot, the default particle.
std::shared_ptr<Texture> makeSoftDot() {
  constexpr int kSize = 64;
  auto t = Texture::create(kSize, kSize, "soft dot");
  t->wrap = TextureWrap::Clamp;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // Samples at pixel centres, which keeps the dot symmetric: x 0 maps to about -0.984 and x 63
      // to 0.984.
      const glm::vec2 p((static_cast<float>(x) + 0.5F) / kSize * 2.0F - 1.0F,
                        (static_cast<float>(y) + 0.5F) / kSize * 2.0F - 1.0F);
      const float r = glm::length(p);
      const float a = std::clamp(1.0F - r, 0.0F, 1.0F);
      // The smoothstep curve flattens at the centre and the rim; halfway out, a is 0.5 and so is
      // the alpha. Corners lie beyond radius 1 and clamp to 0.
      t->setPixel(x, y, glm::vec4(1.0F, 1.0F, 1.0F, a * a * (3.0F - 2.0F * a)));
    }
  }
  return t;
}

}  // namespace

void GlResourceCache::init() {
  const std::uint8_t whitePixel[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whitePixel);
  // GL's default minifying filter expects mipmaps, and without them this one-level texture would
  // be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Only pixels in memory so far; texture() uploads them on first use. Holding the pointer here
  // keeps sweep() from dropping that copy.
  softDot_ = makeSoftDot();
}

GlResourceCache::~GlResourceCache() {
  for (auto& [id, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  }
  for (auto& [id, t] : textures_) glDeleteTextures(1, &t.name);
  glDeleteTextures(1, &white_);
}

const GpuMesh* GlResourceCache::mesh(const std::shared_ptr<Mesh>& mesh) {
  if (!mesh || mesh->indices.empty() || mesh->vertices.empty()) return nullptr;
  // Creates an empty entry for a new id, recognised below by its zero vao. Later insertions do not
  // move map entries, so pointers already returned stay good.
  GpuMesh& g = meshes_[mesh->id()];
  if (g.vao != 0 && g.version == mesh->version()) return &g;
  // Names and layout are made once per mesh; a changed version only refills the buffers.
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
    // The vertex array remembers this binding, so it must be made while g.vao is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    // Attributes 3 to 9 are per instance; the mesh pass points them into its instance buffer.
    for (GLuint a = 3; a <= 9; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
  }
  // Brings the mesh's index buffer back with it. The GL_ARRAY_BUFFER binding is not part of a
  // vertex array, so the vertex buffer needs binding by hand.
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->vertices.size() * sizeof(Vertex)), mesh->vertices.data(),
               GL_STATIC_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(std::uint32_t)),
               mesh->indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  g.indexCount = static_cast<GLsizei>(mesh->indices.size());
  g.version = mesh->version();
  g.owner = mesh;
  g.center = (mesh->boundsMin() + mesh->boundsMax()) * 0.5F;
  // Half the box's diagonal, so the sphere encloses every corner: a box from -1 to 1 on each axis
  // gives about 1.73.
  g.radius = glm::length(mesh->boundsMax() - mesh->boundsMin()) * 0.5F;
  return &g;
}

// Binds the texture only when it uploads, never on a cache hit, so callers must bind the returned
// name themselves.
GLuint GlResourceCache::texture(const Texture* texture) {
  if (!texture) return white_;
  GpuTexture& g = textures_[texture->id()];
  if (g.name != 0 && g.version == texture->version()) return g.name;
  if (g.name == 0) glGenTextures(1, &g.name);
  glBindTexture(GL_TEXTURE_2D, g.name);
  // Takes rows as tightly packed, whatever alignment was set before.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               texture->data().data());
  // Wrap and filter are applied only on this upload path, so changing them takes effect with the
  // next version change.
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
      // Must follow the upload of level 0, from which the smaller levels are built, and is
      // repeated at each refresh.
      glGenerateMipmap(GL_TEXTURE_2D);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      break;
  }
  g.version = texture->version();
  // A texture no shared_ptr holds has no owner to watch: its copy goes at the next sweep.
  g.owner = texture->weak_from_this();
  return g.name;
}

// Deletes the GL objects before erasing the entry that holds their names, and goes on from the
// iterator erase() returns, as the old one is no longer valid.
void GlResourceCache::sweep() {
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
}

}  // namespace engine
