// Finding by name, tag and type sees active objects only.
#include <gtest/gtest.h>

#include "engine/app.h"

namespace {

using engine::App;
using engine::GameObject;

struct Marker : engine::ComponentOf<Marker> {};
// Never attached to an object, so a search for it must come back null.
struct Other : engine::ComponentOf<Other> {};

TEST(Find, SeesActiveObjectsOnlyByNameTagAndType) {
  App app;
  GameObject& parent = app.createObject("parent");
  GameObject& child = app.createObject("Player");
  child.setParent(&parent, false);
  child.setTag("Player");
  child.addComponent<Marker>();
  // Shares the tag and the component type with the child, so a search that ignored the active
  // state would have two candidates.
  GameObject& asleep = app.createObject("asleep");
  asleep.setTag("Player");
  asleep.addComponent<Marker>();
  asleep.setActive(false);

  EXPECT_EQ(app.find("Player"), &child);
  EXPECT_EQ(app.findWithTag("Player"), &child);
  EXPECT_EQ(app.findObjectOfType<Marker>(), child.getComponent<Marker>());
  EXPECT_EQ(app.find("asleep"), nullptr);
  EXPECT_EQ(app.findObjectOfType<Other>(), nullptr);

  parent.setActive(false);  // the child is inactive in the hierarchy now
  EXPECT_EQ(app.find("Player"), nullptr);
  EXPECT_EQ(app.findWithTag("Player"), nullptr);
  EXPECT_EQ(app.findObjectOfType<Marker>(), nullptr);

  asleep.setActive(true);
  std::vector<GameObject*> tagged;
  app.findAllWithTag("Player", tagged);
  // The parent is still off, so the child stays hidden although its own switch is on; only the
  // object just woken matches.
  EXPECT_EQ(tagged, (std::vector<GameObject*>{&asleep}));
  std::vector<Marker*> markers;
  app.findObjectsOfType(markers);
  EXPECT_EQ(markers.size(), 1u);
}

TEST(Find, DisabledComponentsAreNotFoundByType) {
  App app;
  auto& m = app.createObject("m").addComponent<Marker>();
  m.setEnabled(false);
  EXPECT_EQ(app.findObjectOfType<Marker>(), nullptr);
  EXPECT_EQ(app.find("m")->getComponent<Marker>(), &m) << "but the object still holds it";
}

TEST(Find, HandlesOfDestroyedObjectsResolveToNothingEvenWhenTheSlotIsReused) {
  App app;
  GameObject& a = app.createObject("a");
  engine::Ref<GameObject> ref = &a;
  app.destroy(a);
  // Destruction waits for the end of the frame, so the slot is free for b only after this call.
  app.runFrame(1.0 / 60);
  GameObject& b = app.createObject("b");  // takes a's slot
  EXPECT_FALSE(ref);
  // Both handles have the same index, so the index alone cannot tell a stale reference from a
  // current one.
  EXPECT_EQ(engine::Ref<GameObject>(&b).handle().index, ref.handle().index);
}

}  // namespace
