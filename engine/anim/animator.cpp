#include "engine/anim/animator.h"

#include "engine/scene/engine.h"

namespace engine {

namespace {
template <class M>
auto& Slot(M& map, std::string_view name) {
  auto it = map.find(name);
  if (it == map.end()) it = map.emplace(std::string(name), typename M::mapped_type{}).first;
  return it->second;
}
}  // namespace

double Animator::Now() const { return engine().time().time(); }

void Animator::SetTrigger(std::string_view name) {
  auto& t = Slot(triggers_, name);
  ++t.count;
  t.at = Now();
  lastTrigger_ = std::string(name);
  lastTriggerTime_ = t.at;
}

void Animator::ResetTrigger(std::string_view name) {
  auto it = triggers_.find(name);
  if (it != triggers_.end()) it->second.at = -1.0;
}

void Animator::SetBool(std::string_view name, bool value) {
  auto& b = Slot(bools_, name);
  if (b.value != value || b.changedAt < 0.0) b.changedAt = Now();
  b.value = value;
}

void Animator::SetInteger(std::string_view name, int value) { Slot(ints_, name) = value; }
void Animator::SetFloat(std::string_view name, float value) { Slot(floats_, name) = value; }

bool Animator::GetBool(std::string_view name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second.value;
}
int Animator::GetInteger(std::string_view name) const {
  auto it = ints_.find(name);
  return it == ints_.end() ? 0 : it->second;
}
float Animator::GetFloat(std::string_view name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}
int Animator::TriggerCount(std::string_view name) const {
  auto it = triggers_.find(name);
  return it == triggers_.end() ? 0 : it->second.count;
}
double Animator::LastTriggerTime(std::string_view name) const {
  auto it = triggers_.find(name);
  return it == triggers_.end() ? -1.0 : it->second.at;
}
double Animator::BoolChangedAt(std::string_view name) const {
  auto it = bools_.find(name);
  return it == bools_.end() ? -1.0 : it->second.changedAt;
}

}  // namespace engine
