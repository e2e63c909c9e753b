#pragma once
// The drawable components that are live right now (active object, enabled component), in the
// order they became so. Each list belongs to the app's RenderWorld: components add themselves
// when enabled and remove themselves when disabled or destroyed, so a backend never walks the
// whole scene and never sees a component of an object that is off.
#include <algorithm>
#include <vector>

namespace engine {

class MeshRenderer;
class SpriteRenderer;
class ParticleSystem;
class Camera;
class Light;

struct LiveComponents {
  std::vector<MeshRenderer*> meshRenderers;
  std::vector<SpriteRenderer*> spriteRenderers;
  std::vector<ParticleSystem*> particleSystems;
  std::vector<Camera*> cameras;
  std::vector<Light*> lights;
};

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
