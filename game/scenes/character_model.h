#pragma once
// The one tennis character model every scene builds (match, results, shop): a figure whose body
// renderer has the four outfit slots pants, shirt, skin, shoes (drawn bottom to top as shoes,
// trousers, shirt, skin: the top band is the head), a head pivot carrying the hair styles, hats
// and glasses, a skirt, and a racket. Faces +z at yaw 0. Its ModifyOutfit knows every part.
//
// Hair styles: 0 short, 1 long, 2 mohawk, 3 curly, 4 ponytail.
// Hats: 0 cap, 1 beanie, 2 top hat, 3 headband, 4 visor.

#include <string>

#include "engine/core/math.h"
#include "engine/scene/game_object.h"
#include "engine/scene/prefab.h"
#include "game/progress/modify_outfit.h"
#include "game/scenes/scene_kit.h"

namespace game {

class CharacterModel final {
 public:
  static constexpr int kHairStyles = 5;
  static constexpr int kHats = 5;

  struct Options {
    bool player = false;             // wears the selected character's outfit
    bool dontUpdateOnAwake = false;  // dressed by its owner instead of at creation
  };

  engine::GameObject* root = nullptr;
  engine::GameObject* head = nullptr;    // turns to look; carries hair, hats and glasses
  engine::GameObject* racket = nullptr;  // the racket's root (hidden when it breaks)
  ModifyOutfit* outfit = nullptr;

  static CharacterModel Build(SceneKit& kit, const std::string& name, engine::GameObject* parent, engine::Vec3 at,
                              float yaw, Options options);
  // A template of the model at the origin, turned by yaw (the shop's mannequin).
  static engine::PrefabRef Prefab(const std::string& name, float yaw, Options options);
};

}  // namespace game
