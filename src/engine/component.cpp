#include "engine/component.h"

#include "engine/app.h"
#include "engine/game_object.h"

namespace engine {

Transform& Component::transform() const { return owner_->transform(); }

void Component::setEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  if (owner_) owner_->app_->componentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }

RoutineId Component::startRoutine(Routine routine) { return owner_->app_->startRoutineFor(*this, std::move(routine)); }
void Component::stopRoutine(RoutineId id) { owner_->app_->scheduler_.stop(id); }
void Component::stopAllRoutines() { owner_->app_->scheduler_.stopOwnedBy(handle_); }

void Component::invoke(std::string_view name, float delaySeconds, std::function<void()> call) {
  owner_->app_->scheduler_.addInvoke(handle_, name, delaySeconds, -1.0F, std::move(call));
}

void Component::invokeRepeating(std::string_view name, float delaySeconds, float rateSeconds,
                                std::function<void()> call) {
  owner_->app_->scheduler_.addInvoke(handle_, name, delaySeconds, rateSeconds < 0.0F ? 0.0F : rateSeconds,
                                     std::move(call));
}

void Component::cancelInvoke(std::string_view name) { owner_->app_->scheduler_.cancelInvokes(handle_, name, false); }
void Component::cancelInvoke() { owner_->app_->scheduler_.cancelInvokes(handle_, {}, true); }
bool Component::isInvoking(std::string_view name) const { return owner_->app_->scheduler_.isInvoking(handle_, name); }

void Routine::promise_type::unhandled_exception() {
  // Game logic reports no errors by exceptions; one escaping a routine is a bug worth a stop.
  std::terminate();
}

}  // namespace engine
