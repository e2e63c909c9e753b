#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/render/asset_id.h"

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979323846F;

std::uint32_t addVertex(Mesh& m, glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
  m.vertices.push_back({p, n, uv});
  return static_cast<std::uint32_t>(m.vertices.size() - 1);
}

// A quad a-b-c-d given counter-clockwise around its outward normal.
void addQuad(Mesh& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// A grid of rings x segments vertices on a surface of revolution about y; profile(t) gives
// (radius, height, normal radial part, normal y part) for t in 0..1 from bottom to top.
template <class Profile>
void addRevolution(Mesh& m, int rings, int segments, float v0, float v1, Profile profile) {
  const auto base = static_cast<std::uint32_t>(m.vertices.size());
  for (int r = 0; r <= rings; ++r) {
    const float t = static_cast<float>(r) / static_cast<float>(rings);
    const glm::vec4 p = profile(t);
    for (int s = 0; s <= segments; ++s) {
      const float u = static_cast<float>(s) / static_cast<float>(segments);
      const float a = u * 2.0F * kPi;
      const glm::vec3 dir(std::sin(a), 0.0F, std::cos(a));
      const glm::vec3 pos = dir * p.x + glm::vec3(0.0F, p.y, 0.0F);
      const glm::vec3 nrm = glm::normalize(dir * p.z + glm::vec3(0.0F, p.w, 0.0F));
      addVertex(m, pos, nrm, {u, v0 + (v1 - v0) * t});
    }
  }
  const auto row = static_cast<std::uint32_t>(segments + 1);
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      const std::uint32_t a = base + static_cast<std::uint32_t>(r) * row + static_cast<std::uint32_t>(s);
      // a (bottom, angle s), a + 1 (bottom, angle s + 1), and the same one ring up. Angles grow
      // from +z towards +x, which turns clockwise seen from above: wind accordingly.
      addQuad(m, a, a + 1, a + row + 1, a + row);
    }
  }
}

// A flat disc facing +y or -y at height y.
void addCap(Mesh& m, float radius, float y, bool up, int segments) {
  const glm::vec3 n(0.0F, up ? 1.0F : -1.0F, 0.0F);
  const std::uint32_t centre = addVertex(m, {0.0F, y, 0.0F}, n, {0.5F, 0.5F});
  const auto first = static_cast<std::uint32_t>(m.vertices.size());
  for (int s = 0; s <= segments; ++s) {
    const float a = static_cast<float>(s) / static_cast<float>(segments) * 2.0F * kPi;
    addVertex(m, {std::sin(a) * radius, y, std::cos(a) * radius}, n,
              {0.5F + 0.5F * std::sin(a), 0.5F + 0.5F * std::cos(a)});
  }
  for (int s = 0; s < segments; ++s) {
    const std::uint32_t a = first + static_cast<std::uint32_t>(s);
    if (up) {
      m.indices.insert(m.indices.end(), {centre, a, a + 1});
    } else {
      m.indices.insert(m.indices.end(), {centre, a + 1, a});
    }
  }
}

}  // namespace

Mesh::Mesh() : id_(newAssetId()) {}
Mesh::Mesh(std::string meshName) : name(std::move(meshName)), id_(newAssetId()) {}

void Mesh::apply() {
  if (vertices.empty()) {
    boundsMin_ = boundsMax_ = glm::vec3(0.0F);
  } else {
    boundsMin_ = boundsMax_ = vertices.front().position;
    for (const Vertex& v : vertices) {
      boundsMin_ = glm::min(boundsMin_, v.position);
      boundsMax_ = glm::max(boundsMax_, v.position);
    }
  }
  ++version_;
}

void Mesh::append(const Mesh& other, const glm::mat4& placement) {
  const auto base = static_cast<std::uint32_t>(vertices.size());
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(placement)));
  for (const Vertex& v : other.vertices) {
    vertices.push_back(
        {glm::vec3(placement * glm::vec4(v.position, 1.0F)), glm::normalize(normalMatrix * v.normal), v.uv});
  }
  for (std::uint32_t i : other.indices) indices.push_back(base + i);
  // A mirroring placement turns the winding inside out: swap to keep faces pointing out.
  if (glm::determinant(glm::mat3(placement)) < 0.0F) {
    for (std::size_t t = indices.size() - other.indices.size(); t + 2 < indices.size(); t += 3)
      std::swap(indices[t + 1], indices[t + 2]);
  }
  apply();
}

std::shared_ptr<Mesh> Mesh::box(glm::vec3 size) {
  auto m = std::make_shared<Mesh>("box");
  const glm::vec3 h = size * 0.5F;
  // Each face: outward normal n, and two in-plane axes u, v with cross(u, v) = n, so the
  // corners -u-v, +u-v, +u+v, -u+v go counter-clockwise around n.
  struct Face {
    glm::vec3 n, u, v;
  };
  const Face faces[6] = {
      {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
  };
  for (const Face& f : faces) {
    const std::uint32_t a = addVertex(*m, (f.n - f.u - f.v) * h, f.n, {0, 0});
    const std::uint32_t b = addVertex(*m, (f.n + f.u - f.v) * h, f.n, {1, 0});
    const std::uint32_t c = addVertex(*m, (f.n + f.u + f.v) * h, f.n, {1, 1});
    const std::uint32_t d = addVertex(*m, (f.n - f.u + f.v) * h, f.n, {0, 1});
    addQuad(*m, a, b, c, d);
  }
  // The world is seen with x to the right of z (a camera looking along +z has +x on its right),
  // so a face read from outside has its right-hand axis along -u: mirror u to read unmirrored.
  for (Vertex& v : m->vertices) v.uv.x = 1.0F - v.uv.x;
  m->apply();
  return m;
}

std::shared_ptr<Mesh> Mesh::plane(glm::vec2 size, int divisions) {
  auto m = std::make_shared<Mesh>("plane");
  const int n = std::max(divisions, 1);
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      const float u = static_cast<float>(i) / static_cast<float>(n);
      const float v = static_cast<float>(j) / static_cast<float>(n);
      addVertex(*m, {(u - 0.5F) * size.x, 0.0F, (v - 0.5F) * size.y}, {0, 1, 0}, {u, v});
    }
  }
  const auto row = static_cast<std::uint32_t>(n + 1);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const std::uint32_t a = static_cast<std::uint32_t>(j) * row + static_cast<std::uint32_t>(i);
      // +x then +z turns clockwise seen from above (+y): a, a+row, a+row+1, a+1 is counter-clockwise.
      addQuad(*m, a, a + row, a + row + 1, a + 1);
    }
  }
  m->apply();
  return m;
}

std::shared_ptr<Mesh> Mesh::quad(glm::vec2 size) {
  auto m = std::make_shared<Mesh>("quad");
  const glm::vec2 h = size * 0.5F;
  const glm::vec3 n(0, 0, -1);
  const std::uint32_t a = addVertex(*m, {-h.x, -h.y, 0}, n, {0, 0});
  const std::uint32_t b = addVertex(*m, {h.x, -h.y, 0}, n, {1, 0});
  const std::uint32_t c = addVertex(*m, {h.x, h.y, 0}, n, {1, 1});
  const std::uint32_t d = addVertex(*m, {-h.x, h.y, 0}, n, {0, 1});
  addQuad(*m, a, d, c, b);
  m->apply();
  return m;
}

std::shared_ptr<Mesh> Mesh::sphere(float radius, int rings, int segments) {
  auto m = std::make_shared<Mesh>("sphere");
  addRevolution(*m, std::max(rings, 2), std::max(segments, 3), 0.0F, 1.0F, [radius](float t) {
    const float phi = (t - 0.5F) * kPi;  // -90 to +90 degrees of latitude
    return glm::vec4(std::cos(phi) * radius, std::sin(phi) * radius, std::cos(phi), std::sin(phi));
  });
  m->apply();
  return m;
}

std::shared_ptr<Mesh> Mesh::cylinder(float radius, float height, int segments) {
  auto m = std::make_shared<Mesh>("cylinder");
  const int s = std::max(segments, 3);
  addRevolution(*m, 1, s, 0.0F, 1.0F,
                [radius, height](float t) { return glm::vec4(radius, (t - 0.5F) * height, 1.0F, 0.0F); });
  addCap(*m, radius, height * 0.5F, true, s);
  addCap(*m, radius, -height * 0.5F, false, s);
  m->apply();
  return m;
}

std::shared_ptr<Mesh> Mesh::capsule(float radius, float height, int segments) {
  auto m = std::make_shared<Mesh>("capsule");
  const int s = std::max(segments, 3);
  const float half = std::max(height * 0.5F - radius, 0.0F);  // half length of the straight part
  constexpr int kCapRings = 8;
  // Bottom hemisphere, straight part, top hemisphere as one profile.
  addRevolution(*m, kCapRings * 2 + 1, s, 0.0F, 1.0F, [radius, half](float t) {
    const float k = t * static_cast<float>(kCapRings * 2 + 1);
    if (k <= static_cast<float>(kCapRings)) {
      const float phi = (k / static_cast<float>(kCapRings) - 1.0F) * kPi * 0.5F;
      return glm::vec4(std::cos(phi) * radius, -half + std::sin(phi) * radius, std::cos(phi), std::sin(phi));
    }
    if (k >= static_cast<float>(kCapRings + 1)) {
      const float phi = (k - static_cast<float>(kCapRings + 1)) / static_cast<float>(kCapRings) * kPi * 0.5F;
      return glm::vec4(std::cos(phi) * radius, half + std::sin(phi) * radius, std::cos(phi), std::sin(phi));
    }
    const float f = k - static_cast<float>(kCapRings);
    return glm::vec4(radius, -half + 2.0F * half * f, 1.0F, 0.0F);
  });
  m->apply();
  return m;
}

std::shared_ptr<Mesh> Mesh::cone(float radius, float height, int segments) {
  auto m = std::make_shared<Mesh>("cone");
  const int s = std::max(segments, 3);
  const float slope = radius / height;
  // The tip is a ring of radius 0 so every face keeps a proper normal.
  addRevolution(*m, 1, s, 0.0F, 1.0F, [radius, height, slope](float t) {
    return glm::vec4(radius * (1.0F - t), (t - 0.5F) * height, 1.0F, slope);
  });
  addCap(*m, radius, -height * 0.5F, false, s);
  m->apply();
  return m;
}

std::shared_ptr<Mesh> Mesh::coin(float radius, float thickness, int segments) {
  auto m = std::make_shared<Mesh>("coin");
  const int s = std::max(segments, 8);
  const float h = thickness * 0.5F;
  for (int side = 0; side < 2; ++side) {
    const float z = side == 0 ? -h : h;
    const glm::vec3 n(0.0F, 0.0F, side == 0 ? -1.0F : 1.0F);
    // Seen from its own side each face reads unmirrored: the +z face is seen with x to the left.
    const float mirror = side == 0 ? 1.0F : -1.0F;
    const std::uint32_t centre = addVertex(*m, {0.0F, 0.0F, z}, n, {0.5F, 0.5F});
    const auto first = static_cast<std::uint32_t>(m->vertices.size());
    for (int i = 0; i <= s; ++i) {
      const float a = static_cast<float>(i) / static_cast<float>(s) * 2.0F * kPi;
      const float x = std::cos(a);
      const float y = std::sin(a);
      addVertex(*m, {x * radius, y * radius, z}, n, {0.5F + 0.5F * x * mirror, 0.5F + 0.5F * y});
    }
    for (int i = 0; i < s; ++i) {
      const std::uint32_t a = first + static_cast<std::uint32_t>(i);
      // Angles grow counter-clockwise around +z.
      if (side == 1) {
        m->indices.insert(m->indices.end(), {centre, a, a + 1});
      } else {
        m->indices.insert(m->indices.end(), {centre, a + 1, a});
      }
    }
  }
  const auto rim = static_cast<std::uint32_t>(m->vertices.size());
  for (int i = 0; i <= s; ++i) {
    const float a = static_cast<float>(i) / static_cast<float>(s) * 2.0F * kPi;
    const glm::vec3 dir(std::cos(a), std::sin(a), 0.0F);
    const glm::vec2 uv(0.5F + 0.48F * dir.x, 0.5F + 0.48F * dir.y);
    addVertex(*m, dir * radius + glm::vec3(0, 0, -h), dir, uv);
    addVertex(*m, dir * radius + glm::vec3(0, 0, h), dir, uv);
  }
  for (int i = 0; i < s; ++i) {
    const std::uint32_t a = rim + static_cast<std::uint32_t>(i) * 2U;
    addQuad(*m, a, a + 2, a + 3, a + 1);
  }
  m->apply();
  return m;
}

}  // namespace engine
