/*
 * Runs the engine's frame and the life of its objects, from creation through enabling, starting
 * and per-frame entries to destruction. Objects and components are registered in slot tables, and
 * code that calls into components keeps handles and looks them up again, because such a call may
 * change the hierarchy. An object becomes live first, then active, and its components are created,
 * enabled and started in that order. Destruction and in-frame scene changes are put off to the end
 * of runFrame, so the passes before it work on lists whose slots do not move. Scene builders
 * gather their roots in a separate list, and those objects stay without entries until the scene is
 * activated.
 */
#include "engine/app.h"

#include <algorithm>
#include <cmath>

#include "engine/class_wide.h"
#include "engine/log.h"
#include "engine/printable.h"

namespace engine {
namespace {
App* gCurrent = nullptr;

// Physics steps are due on sums of doubles: a step due "at 0.02 s" must not slip a frame to
// rounding. 1 µs is far below any frame.
constexpr double kTimeEpsilon = 1e-6;
constexpr int kListFrame = 0;
constexpr int kListPhysics = 1;
constexpr int kListAfter = 2;
// Indexed by the three kList numbers above, so the order here must match them.
constexpr std::uint32_t kListBits[3] = {kEntryFrame, kEntryPhysicsStep, kEntryAfterFrame};
}  // namespace

namespace detail {
// Handles are looked up in the current app and resolve to null when there is none.
GameObject* resolveObject(Handle h) { return gCurrent ? gCurrent->resolve(h) : nullptr; }
Component* resolveComponent(Handle h) { return gCurrent ? gCurrent->resolveComponent(h) : nullptr; }
}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Construction

App::App() {
  if (gCurrent) log("a second app was made while one exists; the new one becomes current");
  gCurrent = this;
  trace_.setClock(&time_);
  ClassWide::resetAll();
}

App::~App() {
  // Objects go first, while the systems and services their components talk to still exist.
  std::vector<GameObject*> all = roots_;
  if (std::vector<GameObject*>* staged = scenes_.stagedRoots()) all.insert(all.end(), staged->begin(), staged->end());
  all.insert(all.end(), persistentRoots_.begin(), persistentRoots_.end());
  all.insert(all.end(), assets_.begin(), assets_.end());
  // `all` is a copy because freeSubtree erases each root from the list it came from.
  for (GameObject* o : all) freeSubtree(*o);
  roots_.clear();
  persistentRoots_.clear();
  assets_.clear();
  scheduler_.destroyAll();
  systemsByType_.clear();
  systems_.clear();
  services_.clear();
  trace_.close();
  // A newer app may have become current in the meantime and must stay so.
  if (gCurrent == this) gCurrent = nullptr;
}

// Needs an existing app; currentOrNull is for code that may run without one.
App& App::current() { return *gCurrent; }
App* App::currentOrNull() { return gCurrent; }

// Compares the whole text, so two lines that differ in one number are both logged.
void App::logOnce(std::string_view line) {
  if (std::find(loggedOnce_.begin(), loggedOnce_.end(), line) != loggedOnce_.end()) return;
  loggedOnce_.emplace_back(line);
  log(line);
}

// ---------------------------------------------------------------------------------------------
// The frame

void App::runFrame(double frameSeconds) {
  // While this is set, loadScene leaves the scene change to the end of the frame.
  frameRunning_ = true;

  // 1. Input and clocks.
  input_.beginFrame();
  time_.unscaledDeltaTime = static_cast<float>(frameSeconds);
  time_.deltaTime = static_cast<float>(frameSeconds * static_cast<double>(time_.timeScale));
  // The first frame has nothing to smooth and takes its delta as it is. Later ones move a fifth of
  // the way: from 0.016 with a delta of 0.026 the result is 0.018.
  time_.smoothDeltaTime = time_.frameCount == 0
                              ? time_.deltaTime
                              : time_.smoothDeltaTime + (time_.deltaTime - time_.smoothDeltaTime) * 0.2F;
  // Compensated sums: 120 frames of 1/60 s read 2 s, not 1.9999999999999978.
  time_.time = gameClock_.add(frameSeconds * static_cast<double>(time_.timeScale));
  time_.realtimeSinceStartup = realClock_.add(frameSeconds);
  ++time_.frameCount;
  if (inputHook_) inputHook_();

  // 2. Creation entries of a newly loaded scene ran when it was loaded (end of last frame).
  // 3. Starts.
  runPendingStarts();

  // 4. Physics steps due.
  accumulator_ += frameSeconds * static_cast<double>(time_.timeScale);
  const double step = static_cast<double>(time_.fixedDeltaTime);
  // With a step of 0.02 and 0.05 s gathered, two steps run and 0.01 carries over to the next
  // frame. The epsilon can leave a tiny negative rest, which carries over as well.
  while (accumulator_ + kTimeEpsilon >= step) {
    accumulator_ -= step;
    // Inside a step, code that reads deltaTime gets the step's length; the frame's own value is
    // put back afterwards.
    const float frameDelta = time_.deltaTime;
    time_.deltaTime = time_.fixedDeltaTime;
    time_.inPhysicsStep = true;
    time_.fixedTime += step;
    // Components enabled during the previous step get their start entry before this one.
    runPendingStarts();
    runList(kListPhysics, [](Component& c) { c.onPhysicsStep(); });
    // Systems step after the components, so they see what the components changed in this step.
    for (auto& s : systems_) s->physicsStep(time_.fixedDeltaTime);
    time_.inPhysicsStep = false;
    time_.deltaTime = frameDelta;
  }

  // 5. Frame entries.
  runList(kListFrame, [](Component& c) { c.onFrame(); });

  // 6. Delayed calls and routines.
  scheduler_.runInvokes();
  scheduler_.resumeRoutines(false);

  // 7. After-frame entries, drawing, end-of-frame routines, the trace's frame line.
  runList(kListAfter, [](Component& c) { c.onAfterFrame(); });
  for (auto& s : systems_) s->draw();
  scheduler_.resumeRoutines(true);
  trace_.frameLine(scenes_.activeSceneName());

  // 8. Destructions, then a scene change.
  processDestructions();
  scenes_.advance(*this);
  // Entries run by the scene change may have asked for destructions of their own; these are done
  // now, not a frame later.
  processDestructions();
  // Slots may move only here, when no pass over the lists is running.
  compactLists();
  scheduler_.sweep();

  // The frame in which quit was asked for runs to its end first, and the second flag keeps the
  // entry from being delivered again on later frames.
  if (quitRequested_ && !quitDelivered_) {
    quitDelivered_ = true;
    forEachLive([](GameObject& o) {
      for (const auto& c : o.components()) {
        // Components whose creation entry never ran are not told.
        if (c->created_) c->onAppQuit();
      }
    });
    trace_.event("quit");
  }
  frameRunning_ = false;
}

void App::runPendingStarts() {
  // The size is read anew each round because a start entry may enable more components, which are
  // then started in this same pass.
  for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = componentSlots_.get(pendingStart_[i]);
    // A component switched off before its turn is passed over; enableComponent queues it again
    // when it comes back on.
    if (c && c->enableCalled_ && !c->started_) runStart(*c);
  }
  pendingStart_.clear();
}

void App::runStart(Component& c) {
  // Set before the call, so that a component that switches itself off and on inside onStart is not
  // queued for a second start.
  c.started_ = true;
  c.onStart();
}

template <class F>
void App::runEntries(int list, F& call) {
  auto& entries = lists_[list];
  const std::size_t n = entries.size();  // components enabled during this pass wait a frame
  // Goes by index because a call may append to the list and move its storage.
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = entries[i];
    // An empty slot was left by a component switched off since the last compaction.
    if (!c) continue;
    // Reached by components enabled after the last runPendingStarts, for example by another
    // component's frame entry.
    if (!c->started_) {
      runStart(*c);
      // A component that went off and on again has a new slot at the end, beyond `n`, so it too
      // waits for the next pass.
      if (lists_[list][i] != c) continue;  // it switched itself off in its start entry
    }
    call(*c);
  }
}

void App::quit() { quitRequested_ = true; }

void App::setAppPaused(bool paused) {
  // The filter can veto the change by returning false, and then no component hears of it.
  if (appPauseFilter_ && !appPauseFilter_(paused)) return;
  forEachLive([paused](GameObject& o) {
    if (!o.activeInHierarchy()) return;
    for (const auto& c : o.components()) {
      if (c->enableCalled_) c->onAppPause(paused);
    }
  });
}

void App::forEachLive(const std::function<void(GameObject&)>& fn) const {
  // Collect first: callbacks may change the hierarchy.
  std::vector<Handle> handles;
  auto collect = [&handles](GameObject& o) { handles.push_back(o.handle_); };
  for (GameObject* r : roots_) walkSubtree(*r, collect);
  for (GameObject* r : persistentRoots_) walkSubtree(*r, collect);
  // Each handle is looked up just before its call, so an object freed by an earlier callback is
  // skipped. Assets and the roots of a scene still being built are not visited.
  for (Handle h : handles) {
    if (GameObject* o = objectSlots_.get(h)) fn(*o);
  }
}

// ---------------------------------------------------------------------------------------------
// Lifecycle of objects and components

GameObject& App::makeObject(std::string name) {
  // The app owns the object from here on, and freeSubtree deletes it and lowers the count again.
  // The object is in no list yet; placing it is the caller's task.
  auto* o = new GameObject(*this, std::move(name));
  o->handle_ = objectSlots_.add(o);
  ++objectCount_;
  return *o;
}

GameObject& App::createObject(std::string name) {
  GameObject& o = makeObject(std::move(name));
  // During a scene build the object is just collected; activateScene brings it to life later.
  if (buildTarget_) {
    buildTarget_->push_back(&o);
  } else {
    roots_.push_back(&o);
    bringToLife(o);
  }
  return o;
}

// Assets are not brought to life here, so their components run no entries; they serve as originals
// to copy.
GameObject& App::createAsset(std::string name) {
  GameObject& o = makeObject(std::move(name));
  o.asset_ = true;
  assets_.push_back(&o);
  return o;
}

// Searches the top-level assets in list order and returns the first match; children are not looked
// at.
GameObject* App::findAsset(std::string_view name) const {
  for (GameObject* a : assets_) {
    if (a->name() == name) return a;
  }
  return nullptr;
}

// The object itself counts as well as everything above it.
bool App::inLaidOutUi(const GameObject* object) {
  for (; object; object = object->parent_) {
    if (object->transform_.watchedForLayout()) return true;
  }
  return false;
}

void App::componentAttached(GameObject& object, Component& c) {
  c.handle_ = componentSlots_.add(&c);
  // A new rectangle inside a UI, or any component that could be one's parent's.
  if (inLaidOutUi(&object)) noteUiChange();
  // For an object not yet live, the overrides and entries below wait for bringToLife.
  if (!object.live_) return;
  // Comes before onCreate, so that the creation entry already sees the overridden values.
  applyOverrides(c);
  if (object.activeInHierarchy_) {
    c.created_ = true;
    c.onCreate();
    enableComponent(c);
  }
}

void App::componentEnabledChanged(Component& c) {
  if (!c.owner_->live_ || c.destroyPending_) return;
  if (c.enabled_) {
    enableComponent(c);
  } else {
    disableComponent(c);
  }
}

void App::objectActiveChanged(GameObject& object) {
  // Switching off still goes through for an object awaiting destruction.
  if (!object.live_ || (object.destroyPending_ && object.activeSelf_)) return;  // no revival on the way out
  const bool parentActive = object.parent_ ? object.parent_->activeInHierarchy_ : true;
  setActiveInHierarchy(object, object.activeSelf_ && parentActive);
}

void App::parentChanged(GameObject& object, GameObject* oldParent) {
  // Only an object's own parent decides its rectangle; moving into, out of or inside a UI counts.
  if (inLaidOutUi(&object) || inLaidOutUi(oldParent)) noteUiChange();
  // An object is in exactly one roots list while it has no parent, and in none while it has.
  if (!oldParent && object.parent_) {
    // Nothing records which list holds the object, so it is taken out of every one that might.
    std::erase(roots_, &object);
    std::erase(persistentRoots_, &object);
    std::erase(assets_, &object);
    if (buildTarget_) std::erase(*buildTarget_, &object);
    if (std::vector<GameObject*>* staged = scenes_.stagedRoots()) std::erase(*staged, &object);
    // The whole subtree takes over both flags from the new parent, since they decide which list it
    // joins if detached later.
    walkSubtree(object, [&object](GameObject& o) {
      o.persistent_ = object.parent_->persistent_;
      o.asset_ = object.parent_->asset_;
    });
  } else if (oldParent && !object.parent_) {
    // The asset flag is tested first, then the persistent one; an object not yet live goes to the
    // scene being built, and the rest become ordinary roots.
    if (object.asset_) {
      assets_.push_back(&object);
    } else if (object.persistent_) {
      persistentRoots_.push_back(&object);
    } else if (!object.live_ && buildTarget_) {
      buildTarget_->push_back(&object);
    } else {
      roots_.push_back(&object);
    }
  }
  // An object that was not live joins a live tree. bringToLife also settles its activity, hence
  // the return.
  if (object.parent_ && object.parent_->live_ && !object.live_) {
    bringToLife(object);
    return;
  }
  objectActiveChanged(object);
}

void App::bringToLife(GameObject& root) {
  // The whole subtree is made live and overridden before the first creation entry runs, so an
  // entry that reaches for a child finds it ready.
  walkSubtree(root, [this](GameObject& o) {
    o.live_ = true;
    for (const auto& c : o.components_) applyOverrides(*c);
  });
  const bool parentActive = root.parent_ ? root.parent_->activeInHierarchy_ : true;
  setActiveInHierarchy(root, root.activeSelf_ && parentActive);
}

void App::setActiveInHierarchy(GameObject& o, bool active) {
  if (o.activeInHierarchy_ == active) return;
  o.activeInHierarchy_ = active;
  // Kept aside because the entries called below may free `o`, after which its fields must not be
  // read.
  const Handle self = o.handle_;
  if (active) {
    // Goes by index, as an entry may add components to this same object.
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
      Component& c = *o.components_[i];
      if (!c.created_) {
        c.created_ = true;
        c.onCreate();
        // Stops as soon as an entry has removed the object or switched it off; going on would
        // enable components of an inactive object.
        if (!objectSlots_.get(self) || !o.activeInHierarchy_) return;
      }
      // Does nothing for a component that componentAttached has already enabled during this loop.
      enableComponent(c);
      if (!objectSlots_.get(self) || !o.activeInHierarchy_) return;
    }
  } else {
    for (std::size_t i = 0; i < o.components_.size(); ++i) disableComponent(*o.components_[i]);
  }
  for (std::size_t i = 0; i < o.children_.size(); ++i) {
    GameObject* ch = o.children_[i];
    // A child switched off by itself stays inactive under an active parent.
    setActiveInHierarchy(*ch, active && ch->activeSelf_);
    if (o.activeInHierarchy_ != active) return;  // a child's entry switched us back
  }
}

void App::enableComponent(Component& c) {
  // Callers need not check first: a call for a component that is already on, switched off,
  // awaiting destruction or on an inactive object has no effect.
  if (c.enableCalled_ || !c.enabled_ || c.destroyPending_ || !c.owner_->activeInHierarchy_) return;
  c.enableCalled_ = true;
  addToLists(c);
  if (!c.started_) pendingStart_.push_back(c.handle_);
  // Called last, so that an onEnable that switches the component off again finds the flag and
  // lists already set and can undo them.
  c.onEnable();
}

void App::disableComponent(Component& c) {
  // Makes a second call harmless, which finishComponent relies on for components that are already
  // off.
  if (!c.enableCalled_) return;
  c.enableCalled_ = false;
  removeFromLists(c);
  scheduler_.stopOwnedBy(c.handle_);
  c.onDisable();
}

void App::addToLists(Component& c) {
  for (int i = 0; i < 3; ++i) {
    // `listSlot_` holds the component's index in each list, with -1 for "not in it". It keeps a
    // component from being added twice and lets removal go straight to the slot.
    if ((c.entries_ & kListBits[i]) && c.listSlot_[i] < 0) {
      c.listSlot_[i] = static_cast<std::int32_t>(lists_[i].size());
      lists_[i].push_back(&c);
    }
  }
}

void App::removeFromLists(Component& c) {
  for (int i = 0; i < 3; ++i) {
    if (c.listSlot_[i] >= 0) {
      // The slot is emptied, not erased, because runEntries may be in the middle of this list and
      // erasing would shift the entries after it.
      lists_[i][static_cast<std::size_t>(c.listSlot_[i])] = nullptr;
      c.listSlot_[i] = -1;
      listsDirty_ = true;
    }
  }
}

void App::compactLists() {
  if (!listsDirty_) return;
  listsDirty_ = false;
  for (int i = 0; i < 3; ++i) {
    auto& l = lists_[i];
    std::size_t out = 0;
    // Moves entries forward and keeps their order: A, empty, B becomes A, B, and B's slot changes
    // from 2 to 1.
    for (Component* c : l) {
      if (!c) continue;
      c->listSlot_[i] = static_cast<std::int32_t>(out);
      l[out++] = c;
    }
    l.resize(out);
  }
}

void App::applyOverrides(Component& c) {
  if (overridesByType_.empty()) return;
  // Matches the exact type of the component, so an override for a base class does not reach
  // classes derived from it.
  auto it = overridesByType_.find(std::type_index(typeid(c)));
  if (it == overridesByType_.end()) return;
  const auto& fields = fields_.fields();
  // Applied in the order given, so the last override of a field wins.
  for (const AppliedOverride& o : it->second) fields[o.field].set(c, o.value);
}

bool App::setOverrides(const std::vector<FieldOverride>& overrides, std::string& error) {
  const FieldRegistry& registry = fields_;
  for (const FieldOverride& o : overrides) {
    const FieldRegistry::Field* f = registry.find(o.className, o.field);
    if (!f) {
      error = registry.hasClass(o.className)
                  ? "unknown field '" + o.field + "' of class '" + o.className + "' in --set"
                  : "unknown class '" + o.className + "' in --set " + o.className + "." + o.field;
      return false;
    }
    switch (f->check(o.value)) {
      case FieldCheck::Ok:
        break;
      case FieldCheck::BadValue:
        error = "bad value '" + printable(o.value, 60) + "' for --set " + o.className + "." + o.field;
        return false;
      case FieldCheck::OutOfRange:
        error = "value '" + printable(o.value, 60) + "' for --set " + o.className + "." + o.field +
                " is outside its range " + f->range;
        return false;
    }
    // The distance from the first field is its index; the third field gives 2. An index stays
    // valid even if the field vector moves its storage.
    const auto index = static_cast<std::size_t>(f - registry.fields().data());
    // Recorded only. Values are set when a component joins a live object or its object comes to
    // life, so components already live keep what they have.
    overridesByType_[f->type].push_back({index, o.value});
  }
  return true;
}

bool App::click(std::string_view objectName) {
  // A missing handler and one that finds no button end the same way, with a log line and false.
  if (clickHandler_ && clickHandler_(objectName)) return true;
  log("click: no active button named '" + std::string(objectName) + "'");
  return false;
}

// ---------------------------------------------------------------------------------------------
// Cloning

GameObject& App::copySubtree(const GameObject& from, CloneMap& map) {
  // The copy starts neither live nor linked to a parent; instantiate settles both once the tree is
  // complete.
  GameObject& to = makeObject(from.name_);
  to.tag_ = from.tag_;
  to.layer_ = from.layer_;
  to.activeSelf_ = from.activeSelf_;
  to.transform_.localPosition_ = from.transform_.localPosition_;
  to.transform_.localRotation_ = from.transform_.localRotation_;
  to.transform_.localScale_ = from.transform_.localScale_;
  map.objects.emplace_back(&from, &to);
  for (const auto& c : from.components_) {
    if (c->destroyPending_) continue;
    std::unique_ptr<Component> dup = c->cloneComponent();
    if (!dup) {
      log("clone of '" + from.name_ + "': a component of type " + typeid(*c).name() + " cannot be copied; left out");
      continue;
    }
    Component& added = *dup;
    added.owner_ = &to;
    // addToLists reads these bits to choose the lists the copy runs in.
    added.entries_ = c->entries_;
    // Added directly and not through componentAttached, so no entry runs while the tree is half
    // copied.
    to.components_.push_back(std::move(dup));
    added.handle_ = componentSlots_.add(&added);
    map.components.emplace_back(c.get(), &added);
  }
  for (GameObject* ch : from.children_) {
    GameObject& chCopy = copySubtree(*ch, map);
    chCopy.parent_ = &to;
    to.children_.push_back(&chCopy);
  }
  return to;
}

GameObject* App::instantiate(const GameObject& original, GameObject* parent) {
  CloneMap map;
  GameObject& root = copySubtree(original, map);
  // Waits until the whole tree is copied, so that the map holds every pair when a component looks
  // up the copy of something it refers to.
  for (auto& [from, to] : map.components) to->onCloned(map);

  if (parent) {
    if (inLaidOutUi(parent)) noteUiChange();  // new rectangles to lay out
    root.parent_ = parent;
    parent->children_.push_back(&root);
    // The link is made by hand without parentChanged, so the flags that call would pass down are
    // set here.
    for (const auto& [from, to] : map.objects) {
      to->persistent_ = parent->persistent_;
      to->asset_ = parent->asset_;
    }
    // Under a parent that is not live, the copy waits and comes to life along with it.
    if (parent->live_) bringToLife(root);
  } else if (buildTarget_) {
    buildTarget_->push_back(&root);
  } else {
    roots_.push_back(&root);
    bringToLife(root);
  }
  return &root;
}

// ---------------------------------------------------------------------------------------------
// Destruction

void App::destroy(GameObject& object) {
  if (object.destroyPending_) return;
  if (inLaidOutUi(&object)) noteUiChange();
  // The whole subtree is flagged at once, but just its top is queued, since freeSubtree takes the
  // rest along. The objects exist until processDestructions runs.
  walkSubtree(object, [](GameObject& o) { o.destroyPending_ = true; });
  pendingDestroyObjects_.push_back(object.handle_);
}

void App::destroy(Component& component) {
  if (component.destroyPending_) return;
  // A rectangle's children lose its rectangle at once (lookups skip pending components).
  if (component.owner_->transform_.watchedForLayout()) noteUiChange();
  component.destroyPending_ = true;
  pendingDestroyComponents_.push_back(component.handle_);
}

void App::processDestructions() {
  // Destruction entries may ask for further destructions, so this repeats until both queues are
  // empty.
  while (!pendingDestroyObjects_.empty() || !pendingDestroyComponents_.empty()) {
    std::vector<Handle> components;
    // Swapping leaves the member empty for requests made during the loop, which would otherwise
    // grow the vector being walked.
    components.swap(pendingDestroyComponents_);
    for (Handle h : components) {
      Component* c = componentSlots_.get(h);
      if (!c) continue;
      GameObject& owner = *c->owner_;
      // The component's entries run while it is still in its owner's list; the erase below then
      // deletes it.
      finishComponent(*c);
      auto& list = owner.components_;
      list.erase(std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }));
    }
    std::vector<Handle> objects;
    objects.swap(pendingDestroyObjects_);
    for (Handle h : objects) {
      if (GameObject* o = objectSlots_.get(h)) freeSubtree(*o);
    }
  }
}

void App::finishComponent(Component& c) {
  disableComponent(c);
  // A component that was never created gets no destroy entry, and clearing the flag first prevents
  // a second one.
  if (c.created_) {
    c.created_ = false;
    c.onDestroy();
  }
  // The lists and routines are cleared again after onDestroy, in case that entry touched them.
  removeFromLists(c);
  scheduler_.stopOwnedBy(c.handle_);
  scheduler_.cancelInvokes(c.handle_, {}, true);
  // Done last, so the handle still resolves while onDestroy runs.
  componentSlots_.remove(c.handle_);
}

void App::freeSubtree(GameObject& object) {
  // Copied first, because the disable entries may free the object before the check below.
  const Handle h = object.handle_;
  // Entries first, for the whole subtree, while every object still exists.
  if (object.live_ && object.activeInHierarchy_) setActiveInHierarchy(object, false);
  if (!objectSlots_.get(h)) return;
  std::vector<GameObject*> order;  // children before parents
  walkSubtree<WalkOrder::ChildrenFirst>(object, [&order](GameObject& o) {
    o.destroyPending_ = true;
    order.push_back(&o);
  });
  // All components of the subtree are finished before any object is deleted, so a destroy entry
  // can still look at its parents and children.
  for (GameObject* o : order) {
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      if (componentSlots_.get(o->components_[i]->handle_)) finishComponent(*o->components_[i]);
    }
  }
  // Unlinking the top is enough, as everything below it is deleted with it.
  if (object.parent_) {
    std::erase(object.parent_->children_, &object);
  } else {
    std::erase(roots_, &object);
    std::erase(persistentRoots_, &object);
    std::erase(assets_, &object);
  }
  for (GameObject* o : order) {
    // The handle is withdrawn before the delete, so later lookups give null.
    objectSlots_.remove(o->handle_);
    --objectCount_;
    delete o;
  }
}

void App::dontDestroyOnLoad(GameObject& object) {
  // Survival is decided per tree: calling this on a child keeps its root and everything under it.
  GameObject* root = &object;
  while (root->parent_) root = root->parent_;
  if (root->persistent_) return;
  walkSubtree(*root, [](GameObject& o) { o.persistent_ = true; });
  if (std::find(roots_.begin(), roots_.end(), root) != roots_.end()) {
    std::erase(roots_, root);
    persistentRoots_.push_back(root);
  } else if (std::vector<GameObject*>* staged = scenes_.stagedRoots()) {
    // An object of a scene still being built in the background.
    std::erase(*staged, root);
    persistentRoots_.push_back(root);
  } else if (buildTarget_) {
    std::erase(*buildTarget_, root);
    persistentRoots_.push_back(root);
  }
}

// ---------------------------------------------------------------------------------------------
// Finding

GameObject* App::find(std::string_view name) const {
  GameObject* found = nullptr;
  // Returning true ends the visit, so the first active match is the one returned.
  visitActive([&](GameObject& o) {
    if (o.name() != name) return false;
    found = &o;
    return true;
  });
  return found;
}

GameObject* App::findWithTag(std::string_view tag) const {
  GameObject* found = nullptr;
  visitActive([&](GameObject& o) {
    if (o.tag() != tag) return false;
    found = &o;
    return true;
  });
  return found;
}

void App::findAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
  visitActive([&](GameObject& o) {
    if (o.tag() == tag) out.push_back(&o);
    // Returning false keeps the visit going, so every match is collected.
    return false;
  });
}

// ---------------------------------------------------------------------------------------------
// Scenes

bool App::loadScene(std::string_view name) {
  if (!scenes_.request(name)) return false;
  // Outside a frame the change is advanced at once; inside one it waits for the last stage of
  // runFrame.
  if (!frameRunning_) scenes_.advance(*this);
  return true;
}

// Works on the scene's own roots; persistent objects and assets are left in place. Systems are
// told after the objects are gone.
void App::unloadScene() {
  std::vector<GameObject*> old = roots_;
  for (GameObject* o : old) {
    if (objectSlots_.get(o->handle_)) freeSubtree(*o);
  }
  roots_.clear();
  pendingStart_.clear();
  for (auto& s : systems_) s->sceneUnloaded();
}

void App::buildScene(const SceneBuilder& builder, std::vector<GameObject*>& rootsOut) {
  std::vector<GameObject*>* saved = buildTarget_;
  // While the target is set, createObject and instantiate put new roots in `rootsOut` and run no
  // entries. The earlier target is put back afterwards, so builds can nest.
  buildTarget_ = &rootsOut;
  builder(*this);
  buildTarget_ = saved;
}

void App::activateScene(std::vector<GameObject*>& newRoots) {
  roots_ = newRoots;
  if (JsonWriter* w = trace_.beginEvent("scene")) {
    w->key("name").value(scenes_.activeSceneName());
    trace_.endEvent();
  }
  // Every creation and enable entry of the scene runs here, before any start entry; objects
  // its builder marked to survive loads come to life with it.
  // A snapshot by handles: creation entries may move objects to the persistent set (the sound
  // board does) or destroy them, which would shift a live list under an index.
  std::vector<Handle> order;
  order.reserve(roots_.size());
  for (GameObject* r : roots_) order.push_back(r->handle_);
  for (GameObject* r : persistentRoots_) order.push_back(r->handle_);
  for (Handle h : order) {
    // Persistent objects from earlier scenes are already live and are passed over.
    if (GameObject* r = objectSlots_.get(h); r && !r->live_) bringToLife(*r);
  }
}

void App::unloadUnusedAssets() {
  for (auto& hook : unusedAssetHooks_) hook();
}

// ---------------------------------------------------------------------------------------------
// Routines: the scheduler runs them; a routine starts only on an active, enabled component.

RoutineId App::startRoutineFor(Component& owner, Routine routine) {
  // An invalid routine is turned away silently, an inactive owner with a log line; both give an
  // empty id.
  if (!routine.isValid()) return {};
  if (!owner.isActiveAndEnabled()) {
    log("routine not started: object '" + owner.gameObject().name() + "' is inactive");
    return {};
  }
  // The routine is tied to the owner's handle, by which disableComponent stops it.
  return scheduler_.start(owner.handle_, std::move(routine));
}

}  // namespace engine
