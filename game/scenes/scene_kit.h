#pragma once
// Small builders shared by the scene builders: shaped objects and interface elements.
//
// Interface conventions the window front end follows (by the Animator's clipSet):
//   "popup"    the element is shown while its boolean "Show" is true (or "Active" for "bar")
//   "bar"      shown while "Active"; flashes on "Max"
//   "flash"    shown for a moment after any trigger ("Show", "Play", "Effect", "Countdown", "Hit")
//   "hide"     shown until the trigger "Hide"
//   "fade"     a full-screen fade after "transition"
//   "character", "dance", "crowd", "ring", "ball"   motion clips of the 3D objects

#include <functional>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"

namespace game {

class SceneKit {
 public:
  explicit SceneKit(engine::Scene& scene) : scene_(scene) {}

  engine::Scene& scene() const { return scene_; }

  engine::GameObject* Empty(const std::string& name, engine::GameObject* parent = nullptr,
                            engine::Vec3 localPos = engine::Vec3(0.0f));
  // A shaped object: local position and size (the shape's extents, not the object's scale).
  engine::GameObject* Shape(const std::string& name, engine::PrimitiveShape shape, engine::MaterialRef material,
                            engine::Vec3 localPos, engine::Vec3 size, engine::GameObject* parent = nullptr);
  engine::Animator* AddAnimator(engine::GameObject* go, const std::string& clipSet);

  // Interface elements, placed in design pixels (anchor on the screen, offset, size).
  engine::GameObject* UiObject(const std::string& name, engine::GameObject* parent, engine::Vec2 anchor,
                               engine::Vec2 offset, engine::Vec2 size, int layer = 0);
  engine::Text* UiText(const std::string& name, engine::GameObject* parent, const std::string& text,
                       engine::Vec2 anchor, engine::Vec2 offset, float fontSize, engine::Color color,
                       int layer = 0);
  engine::Image* UiImage(const std::string& name, engine::GameObject* parent, engine::Color color,
                         engine::Vec2 anchor, engine::Vec2 offset, engine::Vec2 size,
                         engine::ImageShape shape = engine::ImageShape::RoundedRect, int layer = 0);
  engine::Button* UiButton(const std::string& name, engine::GameObject* parent, const std::string& label,
                           engine::Vec2 anchor, engine::Vec2 offset, engine::Vec2 size, std::function<void()> onClick,
                           int layer = 10);

 private:
  engine::Scene& scene_;
};

}  // namespace game
