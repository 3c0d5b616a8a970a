/*
 * Creates scene objects through helpers that build on one another: Empty makes and places the
 * object, Shape adds a mesh to it, UiObject adds a rectangle, and the text, image and button
 * helpers start from UiObject. Each returns a plain pointer to what it added, so a scene builder
 * can set further fields on it. Text and button labels are looked up in the language setting here,
 * at build time.
 */
#include "game/scenes/scene_kit.h"

#include "services/localization/language_setting.h"

namespace game {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

GameObject* SceneKit::Empty(const std::string& name, GameObject* parent, Vec3 localPos) {
  // Without a parent the object gets no parent transform, and localPos is then its position in the
  // scene.
  GameObject* go = scene_.CreateObject(name, parent ? &parent->transform() : nullptr);
  go->transform().SetLocalPosition(localPos);
  return go;
}

GameObject* SceneKit::Shape(const std::string& name, engine::PrimitiveShape shape, engine::MaterialRef material,
                            Vec3 localPos, Vec3 size, GameObject* parent) {
  // The size goes to the renderer alone, so children attached to this object are not stretched by
  // it.
  GameObject* go = Empty(name, parent, localPos);
  go->AddComponent<engine::MeshRenderer>(shape, std::move(material), size);
  return go;
}

engine::Animator* SceneKit::AddAnimator(GameObject* go, const std::string& clipSet) {
  auto* a = go->AddComponent<engine::Animator>();
  a->clipSet = clipSet;
  return a;
}

GameObject* SceneKit::UiObject(const std::string& name, GameObject* parent, Vec2 anchor, Vec2 offset, Vec2 size,
                               int layer) {
  GameObject* go = Empty(name, parent);
  auto* r = go->AddComponent<engine::UiRect>(anchor, offset, size);
  r->layer = layer;
  return go;
}

engine::Text* SceneKit::UiText(const std::string& name, GameObject* parent, const std::string& text, Vec2 anchor,
                               Vec2 offset, float fontSize, engine::Color color, int layer) {
  // The box height follows the font: size 72 gives 100.8 design pixels, in a fixed width of 1000.
  GameObject* go = UiObject(name, parent, anchor, offset, {1000.0f, fontSize * 1.4f}, layer);
  // The scene's words in the player's language where the game texts have them.
  auto* t = go->AddComponent<engine::Text>(services::LanguageSetting::Instance().GetText(text), fontSize, color);
  t->shadowColor = {0.0f, 0.0f, 0.0f, 0.45f};
  return t;
}

engine::Image* SceneKit::UiImage(const std::string& name, GameObject* parent, engine::Color color, Vec2 anchor,
                                 Vec2 offset, Vec2 size, engine::ImageShape shape, int layer) {
  GameObject* go = UiObject(name, parent, anchor, offset, size, layer);
  return go->AddComponent<engine::Image>(color, shape);
}

engine::Button* SceneKit::UiButton(const std::string& name, GameObject* parent, const std::string& label,
                                   Vec2 anchor, Vec2 offset, Vec2 size, std::function<void()> onClick, int layer) {
  GameObject* go = UiObject(name, parent, anchor, offset, size, layer);
  return go->AddComponent<engine::Button>(services::LanguageSetting::Instance().GetText(label), std::move(onClick));
}

}  // namespace game
