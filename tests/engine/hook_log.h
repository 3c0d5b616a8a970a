#pragma once
// A component that writes every hook it receives to a shared log as "<object>.<hook>", so that a
// test can read the order in which the engine called them.

#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace enginetest {

class HookLog final : public engine::Component {
 public:
  explicit HookLog(std::vector<std::string>& log) : log_(log) {}

  void Awake() override { Note("Awake"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnCollisionEnter(const engine::Collision& c) override { Note("Collision:" + c.gameObject->name()); }
  void OnTriggerEnter(engine::Collider& other) override { Note("Trigger:" + other.gameObject().name()); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  void Note(const std::string& hook) { log_.push_back(gameObject().name() + "." + hook); }
  std::vector<std::string>& log_;
};

}  // namespace enginetest
