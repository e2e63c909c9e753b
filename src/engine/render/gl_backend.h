#pragma once
// The OpenGL 3.3 core backend (through libepoxy). It submits one frame packet: per camera, by
// depth, the clear (the sky's colour or the camera's), the mesh pass, the sky where nothing was
// drawn, the quad pass (particles and sprites); then the screen list of the UI over everything.
// Its parts: gl_programs (shaders), gl_resource_cache (GPU copies of meshes and textures),
// gl_mesh_pass, gl_quad_pass, gl_ui_pass.
//
// Implements: RenderBackend::drawFrame, releaseUnused. Not thread-safe: the GL context must be
// current on the calling thread from creation to destruction.
#include <memory>
#include <string>

#include "engine/render/render_backend.h"

namespace engine {

// Null with a reason when the current context cannot build our shaders.
std::unique_ptr<RenderBackend> makeGlBackend(std::string& error);

}  // namespace engine
