#pragma once
// Triangle meshes made by our code. Triangles wind counter-clockwise around their outward
// normal (cross(b - a, c - a) points out of the surface), in the world's axes: x across, y up,
// z forward. Shapes follow the usual unit sizes of a game editor, so a scene reads the same:
// box 1, sphere diameter 1, cylinder and capsule diameter 1 and height 2, plane 10 x 10.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct Vertex {
  glm::vec3 position{0.0F};
  glm::vec3 normal{0.0F, 1.0F, 0.0F};
  glm::vec2 uv{0.0F};
};

class Mesh {
 public:
  Mesh();
  explicit Mesh(std::string name);

  std::string name;
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;  // three per triangle

  // After editing vertices or indices: recomputes the bounds and tells the backend.
  void apply();
  glm::vec3 boundsMin() const { return boundsMin_; }
  glm::vec3 boundsMax() const { return boundsMax_; }
  std::uint64_t id() const { return id_; }
  std::uint32_t version() const { return version_; }

  // Appends another mesh's triangles, each vertex moved by `placement` (normals rotated).
  void append(const Mesh& other, const glm::mat4& placement);

  // ---- shapes, centred on the origin ----
  static std::shared_ptr<Mesh> box(glm::vec3 size = glm::vec3(1.0F));
  // On the xz plane facing +y; uv runs 0..1 along x and z.
  static std::shared_ptr<Mesh> plane(glm::vec2 size = glm::vec2(10.0F), int divisions = 1);
  // On the xy plane facing -z, towards a camera that looks along +z.
  static std::shared_ptr<Mesh> quad(glm::vec2 size = glm::vec2(1.0F));
  static std::shared_ptr<Mesh> sphere(float radius = 0.5F, int rings = 16, int segments = 24);
  // Axis along y.
  static std::shared_ptr<Mesh> cylinder(float radius = 0.5F, float height = 2.0F, int segments = 24);
  static std::shared_ptr<Mesh> capsule(float radius = 0.5F, float height = 2.0F, int segments = 24);
  static std::shared_ptr<Mesh> cone(float radius = 0.5F, float height = 1.0F, int segments = 24);
  // A coin standing upright, faces towards -z and +z. The faces map the texture's full square
  // onto the disc (the -z face reads unmirrored from the front); the rim samples the texture's
  // outer ring (radius 0.48 of the square).
  static std::shared_ptr<Mesh> coin(float radius = 0.5F, float thickness = 0.1F, int segments = 40);

 private:
  std::uint64_t id_;
  std::uint32_t version_ = 1;
  glm::vec3 boundsMin_{0.0F};
  glm::vec3 boundsMax_{0.0F};
};

}  // namespace engine
