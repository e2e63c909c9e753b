#include "game/obstacles/cube_blast_script.h"

void cubeBlastScript::onTriggerEnter(engine::Component& other) {
  if (other.gameObject().compareTag("Player") && !blastBool) blastBool = true;
}

void cubeBlastScript::onFrame() {
  if (!blastBool || StopblastBool) return;
  // The centre is the world point opposite the blast object's forward: for an unrotated blast
  // just behind the runner's spot, so the pieces fly away from the runner and up the track.
  const glm::vec3 centre = -transform().forward();
  for (const auto& ref : MyObjects) {
    engine::GameObject* piece = ref.get();
    engine::Rigidbody* rb = piece ? piece->getComponent<engine::Rigidbody>() : nullptr;
    if (!rb) continue;
    rb->setUseGravity(true);
    rb->addExplosionForce(force, centre, radius, upwardsModifier, forceMode);
  }
  StopblastBool = true;
}
