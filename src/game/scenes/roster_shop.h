#pragma once
// The roster's shop: the lock over the card on show with its unlock animation, the buy button,
// the price badge, the coin counter, the free-coins button and the alert line.
namespace engine {
class App;
class GameObject;
}  // namespace engine

namespace game::scenes {

// Builds the shop under the roster's canvas `root` and puts its script on `scriptObject`.
void buildRosterShop(engine::App& app, engine::GameObject& root, engine::GameObject& scriptObject);

}  // namespace game::scenes
