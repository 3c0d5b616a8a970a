/*
 * Keeps a controller's parameters in four named lists and stamps trigger fires and boolean changes
 * with game time. Setters make a missing parameter, while the getters by name make nothing and
 * answer a default. SetBool ends in SetBoolAt, so setting by name or by position stamps alike.
 */
#include "engine/anim/animator.h"

#include "engine/scene/engine.h"

namespace engine {

double Animator::Now() const { return engine().time().time(); }

void Animator::SetTrigger(std::string_view name) {
  auto& t = triggers_.Slot(name);
  ++t.count;
  t.at = Now();
  lastTrigger_.assign(name);
  lastTriggerTime_ = t.at;
}

void Animator::ResetTrigger(std::string_view name) {
  // Only this trigger's time returns to −1; its count and lastTrigger_ stay.
  if (auto* t = triggers_.Find(name)) t->at = -1.0;
}

void Animator::SetBool(std::string_view name, bool value) { SetBoolAt(bools_.IndexOf(name), value); }

void Animator::SetBoolAt(size_t index, bool value) {
  auto& b = bools_.At(index);
  // The first set stamps even when false meets the default false, since changedAt is still −1;
  // repeating a value later keeps the old stamp.
  if (b.value != value || b.changedAt < 0.0) b.changedAt = Now();
  b.value = value;
}

void Animator::SetInteger(std::string_view name, int value) { ints_.Slot(name) = value; }
void Animator::SetFloat(std::string_view name, float value) { floats_.Slot(name) = value; }

bool Animator::GetBool(std::string_view name) const {
  const auto* b = bools_.Find(name);
  return b && b->value;
}
int Animator::GetInteger(std::string_view name) const {
  const int* v = ints_.Find(name);
  return v ? *v : 0;
}
float Animator::GetFloat(std::string_view name) const {
  const float* v = floats_.Find(name);
  return v ? *v : 0.0f;
}
int Animator::TriggerCount(std::string_view name) const {
  const auto* t = triggers_.Find(name);
  return t ? t->count : 0;
}
double Animator::LastTriggerTime(std::string_view name) const {
  const auto* t = triggers_.Find(name);
  return t ? t->at : -1.0;
}
double Animator::BoolChangedAt(std::string_view name) const {
  const auto* b = bools_.Find(name);
  return b ? b->changedAt : -1.0;
}

}  // namespace engine
