// Drawing: the data side (meshes, materials, particles, the camera's projection) headless, then
// real pixels from the GL backend in an offscreen window (SDL's offscreen driver over EGL on
// Mesa), and the window path of the game binary. A machine where no GL context can be made fails
// these tests with the reason; they never skip.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/window.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/particle_system.h"
#include "engine/render/png_file.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/scenes/render_sandbox_scene.h"

namespace render_test {
namespace {

namespace fs = std::filesystem;
using engine::App;
using engine::GameObject;

// One frame at 60 a second. The frame counts in the particle tests are worked out from this step.
constexpr double kFrame = 1.0 / 60.0;

// ---------------------------------------------------------------------------------------------
// Meshes

TEST(RenderMesh, EveryShapeIsClosedAndWindsAroundItsOutwardNormals) {
  // Open shapes, the plane and the quad, are tested for winding only, since they enclose no
  // volume.
  struct Case {
    const char* name;
    std::shared_ptr<engine::Mesh> mesh;
    bool closed;
  };
  const Case cases[] = {
      {"box", engine::Mesh::box({1.0F, 2.0F, 3.0F}), true},
      {"sphere", engine::Mesh::sphere(), true},
      {"cylinder", engine::Mesh::cylinder(), true},
      {"capsule", engine::Mesh::capsule(), true},
      {"cone", engine::Mesh::cone(), true},
      {"coin", engine::Mesh::coin(), true},
      {"plane", engine::Mesh::plane({4.0F, 6.0F}, 3), false},
      {"quad", engine::Mesh::quad(), false},
  };
  for (const Case& c : cases) {
    const engine::Mesh& m = *c.mesh;
    ASSERT_EQ(m.indices.size() % 3, 0U) << c.name;
    ASSERT_FALSE(m.indices.empty()) << c.name;
    // Each face's winding must agree with its vertices' normals; a flipped face disappears under
    // back-face culling.
    const glm::vec3 centre = (m.boundsMin() + m.boundsMax()) * 0.5F;
    // Sums a · (b × d) over the triangles, which for a closed surface is six times its volume,
    // positive when the faces wind outward. The 1 by 2 by 3 box gives 36. Only the sign is
    // checked.
    double signedVolume = 0.0;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
      const engine::Vertex& a = m.vertices[m.indices[t]];
      const engine::Vertex& b = m.vertices[m.indices[t + 1]];
      const engine::Vertex& d = m.vertices[m.indices[t + 2]];
      // The cross product points to the side the winding makes the front, and its length is twice
      // the triangle's area. Comparing it with the sum of the three normals also works on curved
      // shapes, where no single vertex normal equals the face's.
      const glm::vec3 face = glm::cross(b.position - a.position, d.position - a.position);
      // A triangle squeezed to no area has no direction to compare, so it is left out.
      if (glm::length(face) < 1e-7F) continue;  // the poles of a sphere
      EXPECT_GT(glm::dot(face, a.normal + b.normal + d.normal), 0.0F) << c.name << " triangle " << t / 3;
      signedVolume +=
          static_cast<double>(glm::dot(a.position - centre, glm::cross(b.position - centre, d.position - centre)));
    }
    // Outward winding on a closed shape encloses a positive volume.
    if (c.closed) {
      EXPECT_GT(signedVolume, 0.0) << c.name;
    }
  }
  // A box is centred on its origin, so the bounds are half the size each way: 1, 2 and 3 give 0.5,
  // 1 and 1.5.
  const auto box = engine::Mesh::box({1.0F, 2.0F, 3.0F});
  EXPECT_EQ(box->boundsMin(), glm::vec3(-0.5F, -1.0F, -1.5F));
  EXPECT_EQ(box->boundsMax(), glm::vec3(0.5F, 1.0F, 1.5F));
}

// Scaling x by -1 mirrors the box, which turns the winding of each triangle around. Unless append
// swaps it back, the summed volume comes out negative and the faces would be culled.
TEST(RenderMesh, AppendKeepsFacesOutwardUnderAMirroringPlacement) {
  engine::Mesh merged;
  merged.append(*engine::Mesh::box(), glm::scale(glm::mat4(1.0F), glm::vec3(-1.0F, 1.0F, 1.0F)));
  const glm::vec3 centre(0.0F);
  double volume = 0.0;
  for (std::size_t t = 0; t < merged.indices.size(); t += 3) {
    const glm::vec3 a = merged.vertices[merged.indices[t]].position - centre;
    const glm::vec3 b = merged.vertices[merged.indices[t + 1]].position - centre;
    const glm::vec3 d = merged.vertices[merged.indices[t + 2]].position - centre;
    volume += static_cast<double>(glm::dot(a, glm::cross(b, d)));
  }
  EXPECT_GT(volume, 0.0);
  EXPECT_EQ(merged.version(), 2U) << "append tells the backend";
}

// ---------------------------------------------------------------------------------------------
// Materials

class RenderMaterial : public ::testing::Test {
 protected:
  // These members are initialised in the order they are declared, and each needs the ones above:
  // the objects come from the app, and the renderers need both the objects and the shared
  // material.
  App app;
  std::shared_ptr<engine::Material> shared = engine::Material::create(engine::Shader::Lit, {1, 0, 0, 1}, "shared");
  GameObject& a = app.createObject("A");
  GameObject& b = app.createObject("B");
  engine::MeshRenderer& ra = a.addComponent<engine::MeshRenderer>(engine::Mesh::box(), shared);
  engine::MeshRenderer& rb = b.addComponent<engine::MeshRenderer>(engine::Mesh::box(), shared);
};

// Calling material() gives a renderer its own copy on the first call, while sharedMaterial()
// returns whatever it draws with now, copy or shared. The test writes through both and checks who
// sees the change.
TEST_F(RenderMaterial, OwnCopyChangesOneObjectAndSharedChangesAll) {
  ra.material().color = {0, 0, 1, 1};
  EXPECT_EQ(shared->color, glm::vec4(1, 0, 0, 1)) << "writing the own copy leaves the shared material";
  EXPECT_EQ(rb.sharedMaterial()->color, glm::vec4(1, 0, 0, 1));
  EXPECT_NE(ra.sharedMaterial()->id(), shared->id());
  ra.material().color.g = 0.5F;  // the same copy again, not a copy of the copy
  EXPECT_EQ(ra.sharedMaterial()->color, glm::vec4(0, 0.5F, 1, 1));

  // This renderer has not called material(), so it still points at the shared material and the
  // write reaches `shared` itself.
  rb.sharedMaterial()->color = {0, 1, 0, 1};
  EXPECT_EQ(shared->color, glm::vec4(0, 1, 0, 1));
  EXPECT_EQ(ra.sharedMaterial()->color, glm::vec4(0, 0.5F, 1, 1)) << "the own copy is its own";

  // Assigning a shared material ends the use of the own copy: the renderer points at the very same
  // object again.
  ra.setSharedMaterial(shared);
  EXPECT_FALSE(ra.hasOwnMaterial());
  EXPECT_EQ(ra.sharedMaterial(), shared);
}

// Cloning treats the two situations differently: an own copy is duplicated, so original and clone
// can be recoloured apart, while a shared material is passed on as the same pointer.
TEST_F(RenderMaterial, CloneOfAnObjectWithItsOwnCopyGetsASeparateCopy) {
  ra.material().color = {0, 0, 1, 1};
  GameObject* copy = app.instantiate(a);
  ASSERT_NE(copy, nullptr);
  auto* rc = copy->getComponent<engine::MeshRenderer>();
  ASSERT_NE(rc, nullptr);
  EXPECT_EQ(rc->sharedMaterial()->color, glm::vec4(0, 0, 1, 1));
  rc->material().color = {1, 1, 0, 1};
  EXPECT_EQ(ra.sharedMaterial()->color, glm::vec4(0, 0, 1, 1))
      << "recolouring a pooled copy must not recolour its template";

  GameObject* plain = app.instantiate(b);
  EXPECT_EQ(plain->getComponent<engine::MeshRenderer>()->sharedMaterial(), shared) << "a shared material stays shared";
}

// ---------------------------------------------------------------------------------------------
// Copies: a pooled clone keeps every editor value and starts its own runtime state

TEST(RenderCopies, ClonesTakeEveryEditorValueAndStartTheirOwnState) {
  // Logging to stderr is a global setting, so it is switched back on at the end of the test.
  engine::setLogToStderr(false);
  App app;
  // Every value differs from its default, so a value a copy left behind shows.
  engine::ParticleSystemValues particles;
  particles.duration = 2.5F;
  particles.loop = false;
  // With this off, the original has to be started by hand further down, and the clone is expected
  // to stay stopped.
  particles.playOnAwake = false;
  particles.startLifetime = {0.2F, 0.7F};
  particles.startSpeed = {1.0F, 3.0F};
  particles.startSize = {0.1F, 0.2F};
  particles.startColor = {0.1F, 0.2F, 0.3F, 0.4F};
  particles.gravityModifier = 1.5F;
  particles.drag = 0.25F;
  particles.simulationSpace = engine::SimulationSpace::World;
  particles.maxParticles = 17;
  particles.stopAction = engine::StopAction::Disable;
  particles.seed = 99;
  particles.rateOverTime = 33.0F;
  particles.bursts = {{0.0F, 4}};
  particles.shape = engine::ParticleShape::Box;
  particles.shapeRadius = 2.0F;
  particles.shapeAngle = 40.0F;
  particles.shapeBoxSize = {1.0F, 2.0F, 3.0F};
  particles.colorOverLifetimeEnd = {1.0F, 0.0F, 0.0F, 0.0F};
  particles.sizeOverLifetimeEnd = 0.5F;
  engine::MaterialValues look;
  look.name = "look";
  look.shader = engine::Shader::Transparent;
  look.color = {0.5F, 0.4F, 0.3F, 0.2F};
  look.tintColor = {0.9F, 0.8F, 0.7F, 0.6F};
  look.emission = {0.1F, 0.1F, 0.2F, 1.0F};
  look.mainTexture = engine::Texture::create(4, 4);
  look.mainTextureScale = {2.0F, 3.0F};
  look.mainTextureOffset = {0.25F, 0.5F};
  look.horizonColor = {0.3F, 0.3F, 0.3F, 1.0F};
  look.skyExponent = 2.0F;

  GameObject& original = app.createObject("Effect");
  auto& ps = engine::addParticleSystem(original);
  // Assigning through the base type replaces only the editor values and leaves the system's
  // runtime state alone.
  static_cast<engine::ParticleSystemValues&>(ps) = particles;
  auto* pr = original.getComponent<engine::ParticleSystemRenderer>();
  pr->sortingOrder = 5;
  pr->renderMode = engine::ParticleRenderMode::Stretch;
  pr->lengthScale = 3.0F;
  pr->velocityScale = 0.5F;
  auto& mesh = original.addComponent<engine::MeshRenderer>(engine::Mesh::box());
  mesh.sortingOrder = 3;
  // material() first makes the renderer's own copy; assigning through the values type then fills
  // it without changing its id.
  static_cast<engine::MaterialValues&>(mesh.material()) = look;
  auto& sprite = original.addComponent<engine::SpriteRenderer>();
  sprite.sprite = engine::Sprite::create(engine::Texture::create(2, 2));
  sprite.color = {0.2F, 0.3F, 0.4F, 0.5F};
  sprite.flipX = sprite.flipY = true;
  sprite.sortingOrder = -2;
  ps.play();
  app.runFrame(kFrame);
  // The original must have live particles here, or finding none in the clone would prove nothing.
  ASSERT_GT(ps.particleCount(), 0);

  GameObject* copy = app.instantiate(original);
  ASSERT_NE(copy, nullptr);
  const auto* cps = copy->getComponent<engine::ParticleSystem>();
  EXPECT_TRUE(static_cast<const engine::ParticleSystemValues&>(*cps) == particles);
  EXPECT_EQ(cps->particleCount(), 0) << "a copy starts with no particles";
  EXPECT_FALSE(cps->isPlaying()) << "and stopped, since it does not play on awake";
  const auto* cpr = copy->getComponent<engine::ParticleSystemRenderer>();
  EXPECT_TRUE(static_cast<const engine::RendererValues&>(*cpr) == static_cast<const engine::RendererValues&>(*pr));
  EXPECT_EQ(cpr->renderMode, pr->renderMode);
  EXPECT_EQ(cpr->lengthScale, pr->lengthScale);
  EXPECT_EQ(cpr->velocityScale, pr->velocityScale);
  const auto* cmesh = copy->getComponent<engine::MeshRenderer>();
  EXPECT_EQ(cmesh->sortingOrder, 3);
  // The geometry is shared, not copied: both renderers hold the same mesh pointer.
  EXPECT_EQ(cmesh->mesh, mesh.mesh);
  ASSERT_TRUE(cmesh->hasOwnMaterial());
  EXPECT_TRUE(static_cast<const engine::MaterialValues&>(*cmesh->sharedMaterial()) == look);
  EXPECT_NE(cmesh->sharedMaterial()->id(), mesh.sharedMaterial()->id()) << "its own copy is a material of its own";
  const auto* csprite = copy->getComponent<engine::SpriteRenderer>();
  EXPECT_EQ(csprite->sprite, sprite.sprite);
  EXPECT_EQ(csprite->color, sprite.color);
  EXPECT_TRUE(csprite->flipX && csprite->flipY);
  EXPECT_EQ(csprite->sortingOrder, -2);

  // Materials: a copy is a new material with the same values; assigning keeps the id.
  const engine::Material& source = *mesh.sharedMaterial();
  // Copying a material makes a new identity, whereas assigning to one changes its values and keeps
  // its identity. The ids are compared in both cases, since equal values alone cannot tell the two
  // apart.
  const engine::Material copied(source);
  EXPECT_TRUE(static_cast<const engine::MaterialValues&>(copied) == look);
  EXPECT_NE(copied.id(), source.id());
  engine::Material assigned;
  const std::uint64_t id = assigned.id();
  assigned = source;
  EXPECT_TRUE(static_cast<const engine::MaterialValues&>(assigned) == look);
  EXPECT_EQ(assigned.id(), id);
  engine::setLogToStderr(true);
}

// ---------------------------------------------------------------------------------------------
// Particles

class RenderParticles : public ::testing::Test {
 protected:
  void SetUp() override { engine::setLogToStderr(false); }
  void TearDown() override { engine::setLogToStderr(true); }
  App app;
  // Runs n frames of a sixtieth of a second, so 60 frames are one second of particle time.
  void frames(int n) {
    for (int i = 0; i < n; ++i) app.runFrame(kFrame);
  }
};

TEST_F(RenderParticles, OneShotPlaysUntilItsLastParticleDiesThenItsStopActionRuns) {
  GameObject& o = app.createObject("Blast");
  auto& ps = engine::addParticleSystem(o);
  ps.loop = false;
  // Emission lasts 0.2 s and a particle lives 0.5 s, with the rate at 0 so that the burst is the
  // only source. After 16 frames (0.27 s) emission is over but the twelve still live; after 32
  // (0.53 s) they are gone and the stop action has run.
  ps.duration = 0.2F;
  ps.rateOverTime = 0.0F;
  ps.bursts = {{0.0F, 12}};
  ps.startLifetime = 0.5F;
  ps.stopAction = engine::StopAction::Destroy;
  // The reference turns false once the object is destroyed. After the last frames `o` and `ps` are
  // dangling, so only this may be used.
  const engine::Ref<GameObject> ref(&o);
  frames(1);
  EXPECT_TRUE(ps.isPlaying());
  EXPECT_EQ(ps.particleCount(), 12) << "a burst at 0 fires on the first step";
  frames(15);  // 0.27 s: emission is over, the particles live on
  EXPECT_FALSE(ps.isEmitting());
  EXPECT_TRUE(ps.isPlaying());
  frames(16);  // past 0.5 s
  EXPECT_FALSE(ref) << "destroyed at the end of the frame its last particle died";
}

TEST_F(RenderParticles, StopEndsPlayingAtOnceAndLetsParticlesLiveOn) {
  GameObject& o = app.createObject("Trail");
  auto& ps = engine::addParticleSystem(o);
  // 120 a second is two per frame, about twenty after ten frames. With a life of one second none
  // of them has died by then, so the count right after stop() can be compared exactly.
  ps.rateOverTime = 120.0F;
  ps.startLifetime = 1.0F;
  frames(10);
  ASSERT_TRUE(ps.isPlaying());
  const int alive = ps.particleCount();
  EXPECT_GT(alive, 10);
  ps.stop();
  EXPECT_FALSE(ps.isPlaying());
  frames(1);
  EXPECT_EQ(ps.particleCount(), alive) << "nothing new, nothing dead yet";
  // 61 frames after the stop is a little more than one second, so even the youngest particle has
  // run out.
  frames(60);
  EXPECT_EQ(ps.particleCount(), 0);
  ps.play();
  frames(1);
  EXPECT_TRUE(ps.isPlaying());
  EXPECT_GT(ps.particleCount(), 0);
  // With true, the living particles are removed at once, where the plain stop() above let them
  // finish.
  ps.stop(true);
  EXPECT_EQ(ps.particleCount(), 0);
}

TEST_F(RenderParticles, PlayOnAwakeRestartsWhenTheObjectComesBackAndTheCapHolds) {
  GameObject& o = app.createObject("Dust");
  auto& ps = engine::addParticleSystem(o);
  ps.maxParticles = 30;
  // Ten frames at 1000 a second ask for about 166 particles, and a life of five seconds keeps any
  // from dying, so the count must sit exactly at the cap of 30.
  ps.rateOverTime = 1000.0F;
  ps.startLifetime = 5.0F;
  frames(10);
  EXPECT_EQ(ps.particleCount(), 30);
  ps.stop();
  o.setActive(false);
  o.setActive(true);
  // No frame runs between switching the object on and these checks: the restart itself must have
  // cleared the thirty old particles, and nothing new has been emitted yet.
  EXPECT_TRUE(ps.isPlaying());
  EXPECT_EQ(ps.particleCount(), 0) << "a restart begins from nothing";
}

TEST_F(RenderParticles, SameSeedSameParticlesAndTheAppsRandomIsUntouched) {
  // Seeds are taken when a system first comes to life: set them while the objects are off.
  GameObject& a = app.createObject("A");
  GameObject& b = app.createObject("B");
  a.setActive(false);
  b.setActive(false);
  auto& pa = engine::addParticleSystem(a);
  auto& pb = engine::addParticleSystem(b);
  for (auto* p : {&pa, &pb}) {
    p->startSpeed = engine::ValueRange(1.0F, 9.0F);
    p->startLifetime = engine::ValueRange(0.5F, 2.0F);
    p->rateOverTime = 200.0F;
    // Both systems get the same seed as well as the same ranges, so their random speeds and
    // lifetimes must match particle for particle.
    p->seed = 42;
  }
  a.setActive(true);
  b.setActive(true);
  // Draws from a copy of the app's generator, which shows the next value without using it up. If
  // the frames below take nothing from the real generator, its next draw is this same number.
  const std::uint32_t appDraw = engine::Random(app.random()).nextU32();
  frames(20);
  ASSERT_GT(pa.particleCount(), 20);
  // This must be an assertion that stops the test, since the loop below uses one count to index
  // both lists.
  ASSERT_EQ(pa.particleCount(), pb.particleCount());
  for (int i = 0; i < pa.particleCount(); ++i) {
    EXPECT_EQ(pa.particles()[static_cast<std::size_t>(i)].velocity,
              pb.particles()[static_cast<std::size_t>(i)].velocity);
  }
  EXPECT_EQ(app.random().nextU32(), appDraw) << "effects must not move the game's random sequence";
}

TEST(RenderParticlesAcrossApps, UnseededSystemsDrawTheSameInEveryNewApp) {
  std::vector<glm::vec3> first;
  // Two apps live one after the other in the same process. Anything carried over between them,
  // such as a running count of systems, would give the second run other velocities.
  for (int run = 0; run < 2; ++run) {
    App app;
    GameObject& o = app.createObject("Sparkle");
    auto& ps = engine::addParticleSystem(o);
    ps.startSpeed = engine::ValueRange(1.0F, 9.0F);
    ps.rateOverTime = 300.0F;
    for (int i = 0; i < 5; ++i) app.runFrame(kFrame);
    std::vector<glm::vec3> v;
    for (const engine::Particle& p : ps.particles()) v.push_back(p.velocity);
    // Two empty lists would compare equal, so each run must have emitted something.
    ASSERT_FALSE(v.empty());
    if (run == 0) {
      first = v;
    } else {
      EXPECT_EQ(v, first);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Camera

TEST(RenderCamera, ProjectsWithXToTheRightAndInvertsItsRays) {
  App app;
  GameObject& o = app.createObject("Cam");
  o.transform().setLocalPosition({0.0F, 3.0F, -8.0F});
  o.transform().setLocalEulerAngles({12.0F, 0.0F, 0.0F});
  auto& cam = o.addComponent<engine::Camera>();
  const glm::vec2 screen(1280.0F, 720.0F);
  // A point ten units straight ahead must land in the middle of the screen, (640, 360), whatever
  // the pitch, and its z must be that distance of 10.
  const glm::vec3 ahead = o.transform().position() + o.transform().forward() * 10.0F;
  const glm::vec3 c = cam.worldToScreenPoint(ahead, screen);
  EXPECT_NEAR(c.x, 640.0F, 0.01F);
  EXPECT_NEAR(c.y, 360.0F, 0.01F);
  EXPECT_NEAR(c.z, 10.0F, 1e-3F);
  // The right lane (+x) shows on the right, higher things higher, things behind have z < 0.
  EXPECT_GT(cam.worldToScreenPoint({2.0F, 0.0F, 10.0F}, screen).x,
            cam.worldToScreenPoint({-2.0F, 0.0F, 10.0F}, screen).x);
  EXPECT_GT(cam.worldToScreenPoint({0.0F, 4.0F, 10.0F}, screen).y,
            cam.worldToScreenPoint({0.0F, 0.0F, 10.0F}, screen).y);
  // The camera stands at z = -8 and looks towards +z, so a point at z = -20 lies behind it.
  EXPECT_LT(cam.worldToScreenPoint({0.0F, 3.0F, -20.0F}, screen).z, 0.0F);
  // A round trip: a pixel becomes a ray, and the point 25 units along it must project back onto
  // the same pixel. Two of the points lie near corners, where an error in the aspect ratio or
  // field of view would show most.
  for (const glm::vec2 p : {glm::vec2(10.0F, 700.0F), glm::vec2(1200.0F, 40.0F), glm::vec2(640.0F, 360.0F)}) {
    const engine::Ray r = cam.screenPointToRay(p, screen);
    const glm::vec3 back = cam.worldToScreenPoint(r.origin + r.direction * 25.0F, screen);
    EXPECT_NEAR(back.x, p.x, 0.05F);
    EXPECT_NEAR(back.y, p.y, 0.05F);
  }
}

TEST(RenderFog, FactorFollowsTheModeAndIsOneWithoutFog) {
  auto app = std::make_unique<App>();
  engine::RenderSettings& look = engine::RenderWorld::of(*app).settings();  // starts from the defaults
  EXPECT_EQ(look.fogFactor(1000.0F), 1.0F);
  look.fog = true;
  // Linear fog from 10 to 110 falls evenly from 1 to 0: at 60 it is (110 - 60) / 100 = 0.5.
  // Distances before the start give 1, and those past the end give 0 rather than a negative
  // factor.
  look.fogStartDistance = 10.0F;
  look.fogEndDistance = 110.0F;
  EXPECT_EQ(look.fogFactor(5.0F), 1.0F);
  EXPECT_NEAR(look.fogFactor(60.0F), 0.5F, 1e-6F);
  EXPECT_EQ(look.fogFactor(200.0F), 0.0F);
  look.fogMode = engine::FogMode::Exponential;
  look.fogDensity = 0.02F;
  // Exponential fog depends on density times distance, and 0.02 times 50 is 1, hence exp(-1),
  // about 0.37. The start and end distances play no part.
  EXPECT_NEAR(look.fogFactor(50.0F), std::exp(-1.0F), 1e-6F);
  // `look` refers to settings held by this app, so it must not be used from here on.
  app.reset();
  App next;
  EXPECT_FALSE(engine::RenderWorld::of(next).settings().fog) << "a new app starts from the defaults";
}

// ---------------------------------------------------------------------------------------------
// Real pixels, offscreen

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // rows top-down
  // Screen pixel with the origin at the bottom left, as the engine counts.
  glm::ivec3 at(int x, int y) const {
    // Turns the bottom-left origin into the stored top-down rows, four bytes to a pixel. In a 1280
    // by 720 picture, (2, 0) is in stored row 719: (719 * 1280 + 2) * 4 = 3681288. There is no
    // range check, so x and y must lie inside the picture.
    const std::size_t i =
        (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4U;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

// Hue in degrees and saturation (HSV) of a pixel.
glm::vec2 hueSat(glm::ivec3 c) {
  const glm::vec3 f = glm::vec3(c) / 255.0F;
  const float mx = std::max({f.r, f.g, f.b});
  const float mn = std::min({f.r, f.g, f.b});
  const float d = mx - mn;
  // Black and grey have no hue. They return saturation 0, and callers use that to leave out the
  // meaningless hue of 0, which would otherwise read as red.
  if (mx <= 0.0F || d <= 1e-6F) return {0.0F, 0.0F};
  float h = 0.0F;
  if (mx == f.r) {
    // fmod keeps the sign, so a red with more blue than green comes out negative here. For (255,
    // 0, 128) it is about -30, which the wrap below turns into 330.
    h = 60.0F * std::fmod((f.g - f.b) / d, 6.0F);
  } else if (mx == f.g) {
    h = 60.0F * ((f.b - f.r) / d + 2.0F);
  } else {
    h = 60.0F * ((f.r - f.g) / d + 4.0F);
  }
  if (h < 0.0F) h += 360.0F;
  return {h, d / mx};
}

// Takes a material colour with channels from 0 to 1; alpha is dropped.
float hueOf(glm::vec4 c) { return hueSat(glm::ivec3(glm::vec3(c) * 255.0F)).x; }

// Hues lie on a circle, so the shorter way round counts: 350 and 10 are 340 apart one way and 20
// the other, and the result is 20.
float hueDistance(float a, float b) {
  const float d = std::abs(a - b);
  return std::min(d, 360.0F - d);
}

// The RenderSandbox in an offscreen window, its frames drawn by the GL backend.
class OffscreenSandbox {
 public:
  // Opens the window, attaches the renderer, applies the field overrides and only then loads the
  // scene, so that the scene comes up with those values. Any step that fails returns early with
  // `ok` still false and the reason in `error`, so a test must check `ok` before it uses the
  // window or the app.
  explicit OffscreenSandbox(const std::vector<engine::FieldOverride>& sets) {
    // No X needed: SDL draws through EGL into an offscreen surface.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    app::WindowSettings ws;
    ws.paced = false;
    window = app::Window::open(ws, error);
    if (!window) return;
    app = std::make_unique<App>();
    game::scenes::registerRenderSandbox(*app);
    if (!window->attachRenderer(*app, error)) return;
    if (!app->setOverrides(sets, error)) return;
    app->loadScene("RenderSandbox");
    ok = true;
  }
  ~OffscreenSandbox() {
    app.reset();  // GPU copies go while the context lives
    window.reset();
  }
  // Runs n frames; the last one is left unpresented so grab() reads what it drew.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      // Presenting is put off until the next frame begins. Right after frames() the last picture
      // is therefore still in the back buffer; the first frame has nothing waiting to be
      // presented.
      if (presentPending_) window->endFrame(*app);
      window->pollEvents(*app);
      app->runFrame(kFrame);
      presentPending_ = true;
    }
  }
  // Call it after frames(); it copies the frame drawn last, at the window's drawable size.
  Picture grab() const {
    Picture p;
    p.width = window->drawableSize().x;
    p.height = window->drawableSize().y;
    EXPECT_TRUE(window->readPixels(p.rgba));
    return p;
  }
  glm::vec2 screen() const { return glm::vec2(window->drawableSize()); }

  std::unique_ptr<app::Window> window;
  std::unique_ptr<App> app;
  std::string error;
  bool ok = false;

 private:
  bool presentPending_ = false;
};

// Stops the track, so that object positions read after a frame are still the ones the picture was
// drawn with.
const std::vector<engine::FieldOverride> kStill = {{"SandboxTrack", "speed", "0"}};

// Checks one picture in three ways, using the scene's own camera and materials for the expected
// values: sky colours along rays, coin hues around their projected centres, and white pixels
// inside the title's rectangle.
TEST(RenderGl, SandboxShowsItsSkyBothCoinsApartAndItsLabelText) {
  OffscreenSandbox s(kStill);
  ASSERT_TRUE(s.ok) << "no GL: " << s.error;
  s.frames(3);
  const Picture pic = s.grab();
  // LANESHIFT_KEEP_PICTURES=DIR keeps what was checked, for a person to look at.
  if (const char* keep = std::getenv("LANESHIFT_KEEP_PICTURES")) {
    std::string error;
    EXPECT_TRUE(
        engine::writePng((fs::path(keep) / "render_sandbox.png").string(), pic.width, pic.height, pic.rgba, error))
        << error;
  }
  ASSERT_EQ(pic.width, 1280);
  ASSERT_EQ(pic.height, 720);
  const engine::Camera* cam = engine::Camera::main();
  ASSERT_NE(cam, nullptr);

  // Sky: the theme's sky material, as seen along that pixel's ray.
  const engine::RenderSettings& look = s.app->system<engine::RenderWorld>()->settings();
  ASSERT_NE(look.skybox, nullptr);
  for (const glm::ivec2 p : {glm::ivec2(1100, 714), glm::ivec2(700, 640), glm::ivec2(30, 560)}) {
    // Adding 0.5 aims the ray through the pixel's middle, where its colour is taken. The expected
    // colour is rounded to bytes, and each channel may be off by up to 3 levels.
    const engine::Ray ray = cam->screenPointToRay(glm::vec2(p) + 0.5F, s.screen());
    const glm::ivec3 want(glm::round(glm::vec3(engine::skyColorFor(*look.skybox, ray.direction)) * 255.0F));
    const glm::ivec3 got = pic.at(p.x, p.y);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 3) << "sky at " << p.x << "," << p.y << " channel " << k;
  }

  // Coins: most pixels around each coin's centre carry that coin's hue, and not the other's.
  struct CoinCase {
    const char* name;
    const char* other;
  };
  // Each coin is checked against the other's hue as well, so two coins drawn in swapped or equal
  // colours fail.
  for (const CoinCase& c : {CoinCase{"CoinYellow", "CoinBlue"}, CoinCase{"CoinBlue", "CoinYellow"}}) {
    GameObject* coin = s.app->find(c.name);
    GameObject* other = s.app->find(c.other);
    ASSERT_NE(coin, nullptr);
    const float hue = hueOf(coin->getComponent<engine::MeshRenderer>()->sharedMaterial()->color);
    const float otherHue = hueOf(other->getComponent<engine::MeshRenderer>()->sharedMaterial()->color);
    const glm::vec3 world = coin->transform().position();
    const glm::vec3 centre = cam->worldToScreenPoint(world, s.screen());
    // Inside the face whichever way the coin has turned: 0.6 of its projected radius (0.5).
    const float radius = 0.6F * (cam->worldToScreenPoint(world + glm::vec3(0.0F, 0.5F, 0.0F), s.screen()).y - centre.y);
    ASSERT_GT(radius, 8.0F) << c.name << " is too small on screen to check";
    int mine = 0;
    int theirs = 0;
    int total = 0;
    const int r = static_cast<int>(radius);
    for (int dy = -r; dy <= r; ++dy) {
      for (int dx = -r; dx <= r; ++dx) {
        // Skips the corners of the square, leaving a disc of pixels that lies within the coin's
        // face.
        if (dx * dx + dy * dy > r * r) continue;
        const glm::vec2 hs = hueSat(pic.at(static_cast<int>(centre.x) + dx, static_cast<int>(centre.y) + dy));
        ++total;
        // A pixel with saturation of 0.15 or less is too grey for its hue to mean anything. It
        // still counts in the total, so a washed-out coin fails the 60 percent check.
        if (hs.y > 0.15F && hueDistance(hs.x, hue) < 20.0F) ++mine;
        if (hs.y > 0.15F && hueDistance(hs.x, otherHue) < 20.0F) ++theirs;
      }
    }
    // More than 60 percent of the disc must be this coin's hue, which leaves room for highlights
    // and shading, and less than 5 percent may be the other's.
    EXPECT_GT(mine, total * 6 / 10) << c.name << " at " << centre.x << "," << centre.y;
    EXPECT_LT(theirs, total / 20) << c.name;
  }

  // Label: white glyph pixels inside the title's rectangle, and none once its text is empty.
  GameObject* title = s.app->find("Title");
  ASSERT_NE(title, nullptr);
  const engine::Rect r = title->getComponent<engine::RectTransform>()->screenRect();
  // Counts nearly white pixels in the title's rectangle. The rectangle uses the same bottom-left
  // origin as Picture::at, so its coordinates go in without conversion.
  const auto whiteIn = [&](const Picture& p) {
    int n = 0;
    for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y) {
      for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x) {
        const glm::ivec3 c = p.at(x, y);
        if (c.r > 215 && c.g > 215 && c.b > 215) ++n;
      }
    }
    return n;
  };
  const int withText = whiteIn(pic);
  const auto area = static_cast<int>(r.size().x * r.size().y);
  // The two limits bracket the text: too few white pixels mean no glyphs, and half the area or
  // more means a filled rectangle.
  EXPECT_GT(withText, 300) << "the title's glyphs";
  EXPECT_LT(withText, area / 2) << "glyphs, not a filled box";
  // Emptying the text and drawing again is the control: if white were still found in the same
  // rectangle, it would come from the scene behind and the first count would prove nothing.
  title->getComponent<engine::Label>()->text.clear();
  s.frames(1);
  EXPECT_EQ(whiteIn(s.grab()), 0) << "the white came from the label";
}

// The sky alone (meshes culled, the UI off) under cameras that put the horizon low, high, off the
// top or bottom of the screen and at a slant: every pixel shows the sky along its own ray, the
// part drawn above the horizon and the part the clear leaves below it alike.
TEST(RenderGl, SkyMatchesEveryPixelsRayWhereverTheHorizonFalls) {
  OffscreenSandbox s(kStill);
  ASSERT_TRUE(s.ok) << "no GL: " << s.error;
  s.frames(1);  // the theme sets the sky up in its first frame
  engine::Camera* cam = engine::Camera::main();
  ASSERT_NE(cam, nullptr);
  // A mask of 0 matches no layer, so no mesh is drawn over the sky.
  cam->cullingMask = 0;
  GameObject* canvas = s.app->find("Canvas");
  ASSERT_NE(canvas, nullptr);
  canvas->setActive(false);
  const engine::RenderSettings& look = s.app->system<engine::RenderWorld>()->settings();
  ASSERT_NE(look.skybox, nullptr);
  struct Case {
    const char* name;
    glm::vec3 euler;  // degrees: pitch (down is positive), yaw, roll
  };
  // The angles move the horizon through the picture: level and gentle pitches keep it in view,
  // steep ones push it off the top or bottom, and the rolls tilt it, stand it upright or turn it
  // over.
  const Case cases[] = {
      {"level", {0.0F, 0.0F, 0.0F}},         {"pitched down", {14.0F, 0.0F, 0.0F}},
      {"looking up", {-50.0F, 30.0F, 0.0F}}, {"rolled", {10.0F, 0.0F, 35.0F}},
      {"on its side", {0.0F, 0.0F, 90.0F}},  {"upside down", {-20.0F, 0.0F, 180.0F}},
      {"looking down", {80.0F, 0.0F, 0.0F}},
  };
  for (const Case& c : cases) {
    cam->transform().setLocalEulerAngles(c.euler);
    s.frames(2);
    const Picture pic = s.grab();
    for (int gy = 0; gy < 9; ++gy) {
      for (int gx = 0; gx < 9; ++gx) {
        // Spreads 81 sample points evenly, 4 pixels in from the borders. At a width of 1280 the
        // columns run from 4 to 4 + 1271 = 1275, and at a height of 720 the rows run from 4 to
        // 715.
        const glm::ivec2 p(4 + gx * (pic.width - 9) / 8, 4 + gy * (pic.height - 9) / 8);
        const engine::Ray ray = cam->screenPointToRay(glm::vec2(p) + 0.5F, s.screen());
        const glm::ivec3 want(glm::round(glm::vec3(engine::skyColorFor(*look.skybox, ray.direction)) * 255.0F));
        const glm::ivec3 got = pic.at(p.x, p.y);
        const glm::ivec3 d = glm::abs(got - want);
        // The channel that is furthest off decides, so an error in one colour cannot be averaged
        // away by the other two.
        EXPECT_LE(std::max({d.x, d.y, d.z}), 3)
            << c.name << ": sky at " << p.x << "," << p.y << " is " << got.x << "," << got.y << "," << got.z
            << ", its ray's colour " << want.x << "," << want.y << "," << want.z;
      }
    }
  }
}

// Draws the same still scene with 2 and with 7 tiles and compares the renderer's counters. More
// instances in an equal number of draw calls means that repeated meshes are batched and not drawn
// one by one.
TEST(RenderGl, DrawCallsStayFlatAsTilesAreAdded) {
  int calls[2] = {};
  int instances[2] = {};
  const char* counts[2] = {"2", "7"};
  for (int i = 0; i < 2; ++i) {
    // The window and app of one round are destroyed at its end, before the next round opens its
    // own. Override values are text, so the tile counts are strings.
    OffscreenSandbox s({{"SandboxTrack", "speed", "0"}, {"SandboxTrack", "tiles", counts[i]}});
    ASSERT_TRUE(s.ok) << "no GL: " << s.error;
    s.frames(2);
    const auto* world = s.app->system<engine::RenderWorld>();
    ASSERT_NE(world, nullptr);
    calls[i] = world->lastFrame().drawCalls;
    instances[i] = world->lastFrame().instances;
  }
  EXPECT_GT(instances[1], instances[0] + 40) << "the longer track draws more meshes";
  EXPECT_EQ(calls[1], calls[0]) << "in the same number of calls";
}

// Bytes the process holds on the heap now (the driver's allocations included).
std::size_t heapInUse() {
  // Adds the bytes in use in malloc's arenas to those in blocks mapped on their own; large
  // allocations go to the second kind and would be missed by the first number alone.
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Light frames come faster than the rasteriser draws them; whatever the backend leaves
// unsubmitted piles up in the driver (an offscreen surface's swap submits nothing), about a
// quarter of a megabyte a frame. The score-like label changes every frame, as in a run.
TEST(RenderGl, HeapStaysFlatOverManyFramesOfAChangingLabel) {
  OffscreenSandbox s(kStill);
  ASSERT_TRUE(s.ok) << "no GL: " << s.error;
  s.frames(1);  // the theme sets the sky up in its first frame
  engine::Camera* cam = engine::Camera::main();
  ASSERT_NE(cam, nullptr);
  // With no meshes and a plain clear colour, frames are as light as they get, which is the
  // condition under which unsubmitted work would pile up fastest.
  cam->cullingMask = 0;
  cam->clearFlags = engine::CameraClear::SolidColor;
  GameObject* title = s.app->find("Title");
  ASSERT_NE(title, nullptr);
  auto* label = title->getComponent<engine::Label>();
  int score = 0;
  const auto run = [&](int n) {
    for (int i = 0; i < n; ++i) {
      // A new number each frame changes the text each time, so the label cannot simply be reused
      // from the frame before.
      label->text = std::to_string(++score);
      s.frames(1);
    }
  };
  // The first 300 frames fill caches and buffers, and that growth is not counted. The comparison
  // starts only after them.
  constexpr int kWarmUp = 300;
  run(kWarmUp);
  const std::size_t early = heapInUse();
  run(kWarmUp * 4);
  const std::size_t late = heapInUse();
  // 32 MB of slack over 1200 further frames. Growth of a quarter of a megabyte a frame would add
  // about 300 MB, far past this, while ordinary heap noise stays below it.
  constexpr std::size_t kSlack = 32U << 20U;
  EXPECT_LT(late, early + kSlack) << "heap went from " << (early >> 20U) << " MB to " << (late >> 20U) << " MB";
}

// ---------------------------------------------------------------------------------------------
// The window path of the game binary

struct Outcome {
  // Stays -1 when the program did not exit by itself, for example when a signal ended it;
  // otherwise it is the exit code.
  int status = -1;
  std::string out;
  std::string err;
};

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// text search in the test.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs the real game binary in a shell, with its data, output and pictures in a folder of the
// test's own that is deleted afterwards.
class RenderWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "laneshift-render-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  void TearDown() override {
    // The overload with an error code does not throw, so a failed clean-up cannot fail the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // `env` goes before the command (variables to set or `env -u` removals).
  Outcome run(const std::string& env, const std::string& args) const {
    // Both files are overwritten by the next run, which is why their text is read into the outcome
    // before returning.
    const fs::path out = dir_ / "out.txt";
    const fs::path err = dir_ / "err.txt";
    const std::string cmd = env + " " + LANESHIFT_BINARY + " --data-dir " + (dir_ / "data").string() + " " + args +
                            " >" + out.string() + " 2>" + err.string();
    const int raw = std::system(cmd.c_str());
    // system() returns a wait status and not the exit code, so it has to be unpacked first; a
    // program that exits with 1 is not reported as 1 in the raw value.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(out), readFile(err)};
  }
  fs::path dir_;
};

TEST_F(RenderWindow, ScreenshotOptionWritesThatFrameAsPng) {
  const fs::path png = dir_ / "shot.png";
  const Outcome o =
      run("SDL_VIDEODRIVER=offscreen", "--scene Sandbox --frames 4 --unpaced --screenshot 3:" + png.string());
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("screenshot of frame 3 written to " + png.string()), std::string::npos) << o.err;
  int w = 0;
  int h = 0;
  std::vector<std::uint8_t> rgba;
  std::string error;
  // Reading the file back shows that it is a complete PNG, and the size must be the window's, not
  // just some non-empty file.
  ASSERT_TRUE(engine::readPng(png.string(), w, h, rgba, error)) << error;
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  // The run has four frames and the summary is expected to count three.
  EXPECT_NE(o.out.find("window: 3 frames at 1280x720"), std::string::npos)
      << "the summary counts steady frames: " << o.out;

  // The folders in this path do not exist, so writing must fail. The run is expected to report
  // that on stderr and still exit with 0.
  const Outcome bad = run("SDL_VIDEODRIVER=offscreen",
                          "--scene Sandbox --frames 2 --unpaced --screenshot 1:" + (dir_ / "no/such/dir.png").string());
  EXPECT_EQ(bad.status, 0) << "a picture that cannot be written does not end the run";
  EXPECT_NE(bad.err.find("screenshot of frame 1 failed"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace render_test
