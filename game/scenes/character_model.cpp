/*
 * Assembles a figure from primitive shapes under one root and records the changeable parts in the
 * ModifyOutfit component on that root. Build does the work in the given scene and returns pointers
 * to the parts other code moves or hides; Prefab wraps the same call in a template. Parts are
 * placed relative to their parent, so whatever hangs on the head or racket pivot moves with it.
 * The order in which hair and hats are listed becomes their index in the outfit's lists.
 */
#include "game/scenes/character_model.h"

#include "game/shared/figure_slots.h"

namespace game {

using engine::GameObject;
using engine::MakeMaterial;
using engine::PrimitiveShape;
using engine::Vec3;

CharacterModel CharacterModel::Build(SceneKit& kit, const std::string& name, GameObject* parent, Vec3 at, float yaw,
                                     Options options) {
  // The scene look, worn until an outfit is applied; each model has its own assets.
  auto pants = MakeMaterial("Pants", {0.95f, 0.95f, 0.97f, 1});
  auto shirt = MakeMaterial("Shirt", {0.85f, 0.85f, 0.88f, 1});
  auto skin = MakeMaterial("Skin", {0.96f, 0.78f, 0.62f, 1});
  auto shoes = MakeMaterial("Shoes", {0.95f, 0.95f, 0.95f, 1});
  auto hairMat = MakeMaterial("Hair", {0.25f, 0.16f, 0.1f, 1});
  auto hatMat = MakeMaterial("Hat", {0.9f, 0.9f, 0.9f, 1});
  auto dark = MakeMaterial("Glasses", {0.08f, 0.08f, 0.1f, 1});
  auto skirtMat = MakeMaterial("Skirt", {0.97f, 0.97f, 0.99f, 1});
  auto racketMat = MakeMaterial("Racket", {0.2f, 0.2f, 0.25f, 1});
  auto grip = MakeMaterial("Grip", {0.15f, 0.12f, 0.1f, 1});

  CharacterModel m;
  m.root = kit.Empty(name, parent, at);
  m.root->transform().SetLocalRotation(engine::Euler(0.0f, yaw, 0.0f));
  GameObject* body = kit.Shape("Body", PrimitiveShape::Capsule, pants, {0.0f, 0.95f, 0.0f}, {0.56f, 1.9f, 0.4f}, m.root);
  auto* bodyRenderer = body->GetComponent<engine::MeshRenderer>();
  // Replaces the single material the capsule was created with by the four outfit slots;
  // FigureSlots::Of decides which slot each one takes.
  bodyRenderer->SetSharedMaterials(FigureSlots::Of(pants, shirt, skin, shoes));

  // Offsets below are measured from this pivot: the cap at 0.19 ends up 1.89 above the root.
  m.head = kit.Empty("Head", m.root, {0.0f, 1.7f, 0.0f});
  struct Part {
    const char* name;
    PrimitiveShape shape;
    Vec3 at;
    Vec3 size;
  };
  // The position in this table is the style number, so reordering entries changes what a stored
  // number shows. An entry fewer than kHairStyles would leave a zeroed Part with a null name.
  const Part hairs[kHairStyles] = {
      {"Short hair", PrimitiveShape::Sphere, {0.0f, 0.1f, -0.03f}, {0.54f, 0.26f, 0.46f}},
      {"Long hair", PrimitiveShape::Capsule, {0.0f, -0.02f, -0.1f}, {0.56f, 0.62f, 0.34f}},
      {"Mohawk", PrimitiveShape::Box, {0.0f, 0.2f, -0.02f}, {0.08f, 0.16f, 0.42f}},
      {"Curly hair", PrimitiveShape::Sphere, {0.0f, 0.12f, -0.04f}, {0.66f, 0.4f, 0.56f}},
      {"Ponytail", PrimitiveShape::Capsule, {0.0f, 0.0f, -0.12f}, {0.5f, 0.6f, 0.38f}},
  };
  // Seated on a head about 0.44 across and 0.44 tall, centred on the head pivot.
  const Part hats[kHats] = {
      {"Cap", PrimitiveShape::Cylinder, {0.0f, 0.19f, 0.03f}, {0.54f, 0.1f, 0.56f}},
      {"Beanie", PrimitiveShape::Sphere, {0.0f, 0.14f, -0.01f}, {0.56f, 0.3f, 0.5f}},
      {"Top hat", PrimitiveShape::Cylinder, {0.0f, 0.32f, 0.0f}, {0.34f, 0.36f, 0.34f}},
      {"Headband", PrimitiveShape::Torus, {0.0f, 0.08f, 0.0f}, {0.52f, 0.07f, 0.46f}},
      {"Visor", PrimitiveShape::Box, {0.0f, 0.1f, 0.17f}, {0.44f, 0.035f, 0.22f}},
  };

  auto* outfit = m.root->AddComponent<ModifyOutfit>();
  outfit->player = options.player;
  outfit->dontUpdateOnAwake = options.dontUpdateOnAwake;
  outfit->character = bodyRenderer;
  for (const Part& h : hairs) {
    GameObject* style = kit.Shape(h.name, h.shape, hairMat, h.at, h.size, m.head);
    // Compares addresses to find the first style, which works because h refers into the table;
    // looping over copies would leave every style hidden.
    style->SetActive(&h == &hairs[0]);
    outfit->hair.push_back(style);
  }
  for (const Part& h : hats) {
    GameObject* hat = kit.Shape(h.name, h.shape, hatMat, h.at, h.size, m.head);
    hat->SetActive(false);
    outfit->hats.push_back(hat);
    // Pushed together with the hat itself, so that one index finds the same hat in both lists.
    outfit->hatRenderers.push_back(hat->GetComponent<engine::MeshRenderer>());
  }
  // Glasses: two rims before the eyes, a bridge and the arms back to the ears.
  GameObject* glasses = kit.Empty("Glasses", m.head, {0.0f, 0.02f, 0.0f});
  // The two sides mirror each other: a rim 0.14 wide centred at 0.085 runs from 0.015 to 0.155,
  // and the 0.04 bridge spans the 0.03 gap between the rims.
  for (float side : {-1.0f, 1.0f}) {
    GameObject* rim = kit.Shape("Rim", PrimitiveShape::Torus, dark, {side * 0.085f, 0.0f, 0.215f}, {0.14f, 0.025f, 0.14f},
                                glasses);
    // The ring lies flat as created; the quarter turn about x stands it up before the eye.
    rim->transform().SetLocalRotation(engine::Euler(90.0f, 0.0f, 0.0f));
    kit.Shape("Arm", PrimitiveShape::Box, dark, {side * 0.2f, 0.01f, 0.1f}, {0.015f, 0.018f, 0.22f}, glasses);
  }
  kit.Shape("Bridge", PrimitiveShape::Box, dark, {0.0f, 0.01f, 0.222f}, {0.04f, 0.015f, 0.015f}, glasses);
  // Switching off the parent hides rims, arms and bridge together, so the outfit needs only this
  // one object.
  glasses->SetActive(false);
  outfit->glasses = glasses;
  // Wider and deeper than the hips all the way up to the shirt, so that the shorts never show
  // through it.
  GameObject* skirt =
      kit.Shape("Skirt", PrimitiveShape::Cylinder, skirtMat, {0.0f, 0.82f, 0.0f}, {0.52f, 0.42f, 0.4f}, m.root);
  skirt->SetActive(false);
  outfit->skirt = skirt;

  m.racket = kit.Empty("Racket", m.root, {0.42f, 1.0f, 0.25f});
  kit.Shape("Handle", PrimitiveShape::Cylinder, grip, {0.0f, -0.2f, 0.0f}, {0.05f, 0.35f, 0.05f}, m.racket);
  GameObject* frame = kit.Shape("Frame", PrimitiveShape::Cylinder, racketMat, {0.0f, 0.12f, 0.0f}, {0.32f, 0.03f, 0.42f},
                                m.racket);
  // Stands the flat disc upright, turning its 0.42 depth into height. It then reaches from -0.09
  // to 0.33 and overlaps the handle, whose upper end is at -0.025.
  frame->transform().SetLocalRotation(engine::Euler(90.0f, 0.0f, 0.0f));
  outfit->racket = frame->GetComponent<engine::MeshRenderer>();
  m.outfit = outfit;
  return m;
}

// The name, yaw and options are captured by value, since the template can be instantiated after
// the caller's arguments are gone. Only the root is returned, so users of the template have to
// find the outfit through the root's components.
engine::PrefabRef CharacterModel::Prefab(const std::string& name, float yaw, Options options) {
  return engine::MakePrefab(name, [name, yaw, options](engine::Scene& s) {
    SceneKit kit(s);
    return Build(kit, name, nullptr, Vec3(0.0f), yaw, options).root;
  });
}

}  // namespace game
