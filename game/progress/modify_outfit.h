#pragma once
// Dresses one character model in an outfit. At run time every material it sets is a copy owned by
// this model, so dressing one model never changes another; the editor form swaps the shared assets.

#include <string_view>
#include <vector>

#include "engine/render/mesh_renderer.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/ref.h"
#include "game/progress/outfit.h"

namespace game {

class ModifyOutfit final : public engine::Component {
 public:
  // How far a female outfit moves the shown hat along the hat's forward axis, per application.
  static constexpr float kFemaleHatShift = 0.06f;

  // --- scene values ---
  OutfitRef outfit;                                       // the outfit applied (none: keep the look)
  engine::Ref<engine::MeshRenderer> character;            // body; slots 0-3: pants, shirt, skin, shoes
  engine::Ref<engine::MeshRenderer> racket;               // the racket
  std::vector<engine::Ref<engine::MeshRenderer>> hatRenderers;  // same index as hats
  engine::Ref<engine::GameObject> glasses;
  std::vector<engine::Ref<engine::GameObject>> hats;      // index = hat type
  std::vector<engine::Ref<engine::GameObject>> hair;      // index = hair type; each carries a renderer
  engine::Ref<engine::GameObject> skirt;
  bool player = false;             // the player's character: wears "Player_" + the selected one
  bool dontUpdateOnAwake = false;  // dressed by its owner (results scene, shop), not at creation

  // Loads "Outfit_" + index and applies it in the run-time form.
  void Initialize(int index);
  // Applies outfit; editor = true is the scene-editing preview form (shared assets, no hat shift).
  void SetOutfit(bool editor);
  // Scene editor hook: previews the outfit when one is set.
  void OnValidate();

  void Awake() override;

 private:
  void Load(std::string_view name);
};

}  // namespace game
