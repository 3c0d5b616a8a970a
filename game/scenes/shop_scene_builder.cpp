/*
 * Assembles the shop scene around one PlayerShop component. That component is created and given
 * its names, price and model first, because the camera holder, labels and buttons made afterwards
 * are stored in its fields and the button callbacks call back into it. SceneKit does the object
 * creation; browsing, unlocking and selecting are left to PlayerShop.
 */
#include "game/scenes/shop_scene_builder.h"

#include "services/localization/language_setting.h"

#include <string>

#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "game/progress/player_shop.h"
#include "game/scenes/character_model.h"
#include "game/scenes/scene_kit.h"

namespace game {

using engine::Color;
using engine::GameObject;
using engine::ImageShape;
using engine::MakeMaterial;
using engine::PrimitiveShape;
using engine::Vec3;

void ShopSceneBuilder::Build(engine::Scene& scene) const {
  SceneKit kit(scene);
  const Color white{1, 1, 1, 1};
  // The same colour as the camera background below, so distant fog blends into the empty part of
  // the view.
  scene.engine().renderSettings().fogColor = {0.2f, 0.22f, 0.35f, 1.0f};

  GameObject* shopObject = kit.Empty("PlayerShop");
  auto* shop = shopObject->AddComponent<PlayerShop>();
  shop->names = {"Alex", "Mia", "Jordan", "Zoe", "Viktor", "Lena", "Kofi", "Ines", "Ravi", "Suki"};
  for (const auto& [index, name] : liveNames_) {
    // Live names replace or extend the packaged ones by index, which must not be negative. With
    // ten names, index 12 grows the list to 13 and leaves 10 and 11 empty unless they are supplied
    // too.
    if (index >= static_cast<int>(shop->names.size())) shop->names.resize(static_cast<size_t>(index) + 1);
    shop->names[static_cast<size_t>(index)] = name;
  }
  shop->dist = 2.5f;
  shop->maxDragTime = 0.4f;
  shop->dragDistance = 90.0f;
  shop->transitionSpeed = 12.0f;
  shop->costs = tuning_.characterPrice;
  // The models face the camera, which looks along +z from in front of the row.
  shop->mannequin = CharacterModel::Prefab("Mannequin", 180.0f, {.dontUpdateOnAwake = true});

  auto stage = MakeMaterial("Shop floor", {0.32f, 0.36f, 0.55f, 1});
  kit.Shape("Floor", PrimitiveShape::Plane, stage, Vec3(0.0f), {80.0f, 1.0f, 30.0f});
  // Centred 4 up with a height of 8, so its lower edge meets the floor at y = 0.
  kit.Shape("Backdrop", PrimitiveShape::Box, MakeMaterial("Shop wall", {0.22f, 0.25f, 0.42f, 1}), {0.0f, 4.0f, 4.0f},
            {80.0f, 8.0f, 0.5f});
  GameObject* rig = kit.Empty("Camera holder");
  // The camera keeps this offset and its downward tilt inside the holder; moving the holder
  // carries the view along the row.
  GameObject* cam = kit.Empty("Main Camera", rig, {0.0f, 1.5f, -4.6f});
  cam->transform().SetLocalRotation(engine::Euler(8.0f, 0.0f, 0.0f));
  cam->AddComponent<engine::Camera>()->backgroundColor = {0.2f, 0.22f, 0.35f, 1.0f};
  shop->cameraHolder = rig;

  GameObject* canvas = kit.UiObject("Canvas", nullptr, {0.5f, 0.5f}, {0, 0}, {1080, 1920});
  kit.UiText("Heading", canvas, "Characters", {0.5f, 0.92f}, {0, 0}, 72, white);
  shop->nameLabel = kit.UiText("Name", canvas, "", {0.5f, 0.84f}, {0, 0}, 96, {1.0f, 0.82f, 0.25f, 1.0f});
  kit.UiImage("Diamond icon", canvas, {0.4f, 0.9f, 1.0f, 1.0f}, {1.0f, 1.0f}, {-210, -80}, {60, 60}, ImageShape::Diamond);
  shop->diamonds = kit.UiText("Diamonds", canvas, "0", {1.0f, 1.0f}, {-110, -80}, 64, white);
  // The callbacks hold the raw shop pointer, so the component must live as long as the buttons can
  // be pressed.
  shop->leftButton = &kit.UiButton("Left arrow", canvas, "<", {0.0f, 0.5f}, {110, 0}, {150, 150},
                                   [shop] { shop->ChangeCharacter(false); })->gameObject();
  shop->rightButton = &kit.UiButton("Right arrow", canvas, ">", {1.0f, 0.5f}, {-110, 0}, {150, 150},
                                    [shop] { shop->ChangeCharacter(true); })->gameObject();
  // The two wordings are looked up apart from the price, so the number can change without needing
  // a text of its own. UiButton then passes the joined label through the lookup as well.
  shop->unlockButton = &kit.UiButton("Unlock button", canvas, services::LanguageSetting::Instance().GetText("Unlock · ") + std::to_string(tuning_.characterPrice) +
                                         services::LanguageSetting::Instance().GetText(" diamonds"),
                                     {0.5f, 0.12f}, {0, 0}, {620, 150}, [shop] { shop->Unlock(); })->gameObject();
  shop->unlockHint = kit.UiText("Unlock hint", canvas, "", {0.5f, 0.2f}, {0, 0}, 44, {1.0f, 0.75f, 0.55f, 1.0f});
  // Takes the same place as the unlock button, so the two overlap whenever both are active.
  shop->selectButton = &kit.UiButton("Select button", canvas, "Play", {0.5f, 0.12f}, {0, 0}, {460, 150},
                                     [shop] { shop->Select(); })->gameObject();
}

}  // namespace game
