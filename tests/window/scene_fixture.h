#pragma once
// A bare engine with a 540 × 960 screen for front-end tests that build their own few objects.

#include <memory>
#include <string>

#include "engine/anim/animator.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_rect.h"

namespace windowtest {

class SceneFixture {
 public:
  SceneFixture() {
    engine::EngineOptions o;
    o.screenWidth = 540;
    o.screenHeight = 960;
    eng = std::make_unique<engine::Engine>(o);
  }

  engine::GameObject* Object(const std::string& name, engine::GameObject* parent = nullptr) {
    return eng->scene().CreateObject(name, parent ? &parent->transform() : nullptr);
  }
  // An interface element in design pixels (anchor, offset, size), optionally with a clip set.
  engine::GameObject* Element(const std::string& name, engine::Vec2 anchor, engine::Vec2 size, int layer = 0,
                              engine::GameObject* parent = nullptr) {
    engine::GameObject* go = Object(name, parent);
    auto* r = go->AddComponent<engine::UiRect>(anchor, engine::Vec2(0.0f), size);
    r->layer = layer;
    return go;
  }
  engine::Animator* Clip(engine::GameObject* go, const std::string& clipSet) {
    auto* a = go->AddComponent<engine::Animator>();
    a->clipSet = clipSet;
    return a;
  }
  void Advance(double seconds) {
    for (double t = 0.0; t < seconds - 1e-9; t += 1.0 / 60.0) eng->RunFrame(1.0 / 60.0);
  }

  std::unique_ptr<engine::Engine> eng;
};

}  // namespace windowtest
