#pragma once
// The drawable and clickable components that are live right now (active object, enabled
// component), in the order they became so. Components add themselves when enabled and remove
// themselves when disabled or destroyed, so backends never walk the whole scene and never see
// a component of an object that is off. Internal to the render and UI layers.
#include <algorithm>
#include <vector>

namespace engine {

class MeshRenderer;
class SpriteRenderer;
class ParticleSystem;
class Camera;
class Light;
class Canvas;
class Button;

struct LiveRegistry {
  std::vector<MeshRenderer*> meshRenderers;
  std::vector<SpriteRenderer*> spriteRenderers;
  std::vector<ParticleSystem*> particleSystems;
  std::vector<Camera*> cameras;
  std::vector<Light*> lights;
  std::vector<Canvas*> canvases;
  std::vector<Button*> buttons;
};

// One per process: only one app lives at a time, and its components leave the lists as it
// destroys them.
LiveRegistry& liveRegistry();

template <class T>
void addLive(std::vector<T*>& list, T* item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

template <class T>
void removeLive(std::vector<T*>& list, T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

}  // namespace engine
