#pragma once
// The OpenGL 3.3 core backend (through libepoxy). It draws, per frame and camera by depth:
// the sky or the clear colour; opaque meshes instanced by (shader, mesh, texture), so the draw
// calls stay flat however many tiles there are; transparent meshes back to front; particles and
// sprites batched by texture and blend; then every canvas's UI. GPU copies of meshes, textures
// and label texts are keyed by asset id and refreshed when their version changes.
//
// Implements: RenderBackend::drawFrame, releaseUnused. Not thread-safe: the GL context must be
// current on the calling thread from creation to destruction.
#include <memory>
#include <string>

#include "engine/render/render_world.h"

namespace engine {

// Null with a reason when the current context cannot build our shaders.
std::unique_ptr<RenderBackend> makeGlBackend(std::string& error);

}  // namespace engine
