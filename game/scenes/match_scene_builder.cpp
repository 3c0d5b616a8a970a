/*
 * Builds one match scene in code: court, match controller, characters, camera, crowd and
 * interface. Build makes a scene kit and a palette of materials, then runs the builders in a fixed
 * order, because the GameManager made in the second step is the shared hub: later steps write
 * their objects into it and read the player back from it. Things that appear during play, such as
 * the ball, spectators, power-ups and shards, are prefabs whose recipes run later and so carry
 * copies of the values they need. The bonus flag swaps the power-ups and the points header for a
 * breakable target and a diamond count.
 */
#include "game/scenes/match_scene_builder.h"

#include "services/localization/language_setting.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/audio_source.h"
#include "engine/anim/particle_system.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/plane_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "engine/ui/canvas_group.h"
#include "game/actors/camera_movement.h"
#include "game/actors/opponent.h"
#include "game/actors/player.h"
#include "game/actors/powerup_ball.h"
#include "game/actors/powerup_ball_spawner.h"
#include "game/actors/random_force.h"
#include "game/ambience/encouraging_text.h"
#include "game/ambience/finger_trail.h"
#include "game/ambience/lifetime.h"
#include "game/ambience/move_up.h"
#include "game/ambience/random_pitch.h"
#include "game/ambience/rotate_referee.h"
#include "game/ambience/visitor.h"
#include "game/ambience/visitor_spawner.h"
#include "game/match/ball.h"
#include "game/match/court_trigger.h"
#include "game/match/game_manager.h"
#include "game/match/target.h"
#include "game/scenes/character_model.h"
#include "game/scenes/scene_kit.h"
#include "game/shared/figure_slots.h"

namespace game {

using engine::Color;
using engine::GameObject;
using engine::MakeMaterial;
using engine::MaterialRef;
using engine::PrimitiveShape;
using engine::Vec2;
using engine::Vec3;

namespace {

// Shared materials of one match scene.
struct Palette {
  // The floor, stadium and court materials are also handed to the match controller next to its
  // colour schemes, so the ground, stands and court should keep using these handles and not
  // materials of their own.
  MaterialRef floor = MakeMaterial("Floor", {0.22f, 0.55f, 0.32f, 1});
  MaterialRef stadium = MakeMaterial("Stadium", {0.16f, 0.26f, 0.42f, 1});
  MaterialRef court = MakeMaterial("Court", {0.20f, 0.45f, 0.75f, 1});
  MaterialRef lines = MakeMaterial("Lines", {0.96f, 0.96f, 0.96f, 1});
  MaterialRef net = MakeMaterial("Net", {0.12f, 0.12f, 0.14f, 1});
  MaterialRef netTape = MakeMaterial("NetTape", {0.97f, 0.97f, 0.97f, 1});
  MaterialRef ball = MakeMaterial("Ball", {0.86f, 0.95f, 0.25f, 1});
  MaterialRef flame = MakeMaterial("Flame", {1.0f, 0.45f, 0.1f, 1}, 1.0f);
  MaterialRef kill = MakeMaterial("Kill", {0.65f, 0.25f, 1.0f, 0.8f}, 1.0f);
  MaterialRef marker = MakeMaterial("Marker", {1.0f, 1.0f, 1.0f, 0.7f}, 0.5f);
  MaterialRef crack = MakeMaterial("Crack", {0.15f, 0.1f, 0.08f, 1});
  MaterialRef out = MakeMaterial("Out", {0.95f, 0.2f, 0.2f, 0.9f}, 0.6f);
  MaterialRef ring = MakeMaterial("Ring", {1.0f, 1.0f, 1.0f, 0.55f}, 0.4f);
  MaterialRef skin = MakeMaterial("Skin", {0.96f, 0.78f, 0.62f, 1});
  MaterialRef playerShirt = MakeMaterial("PlayerShirt", {0.95f, 0.3f, 0.3f, 1});
  MaterialRef shorts = MakeMaterial("Shorts", {0.95f, 0.95f, 0.97f, 1});
  MaterialRef racket = MakeMaterial("Racket", {0.2f, 0.2f, 0.25f, 1});
  MaterialRef target = MakeMaterial("Target", {0.95f, 0.85f, 0.2f, 1}, 0.3f);
  MaterialRef shard = MakeMaterial("Shard", {0.95f, 0.75f, 0.2f, 1});
};

// lifetime 0: kept until removed by its owner; driftUp > 0: rises at that speed meanwhile.
engine::PrefabRef EffectPrefab(const std::string& name, PrimitiveShape shape, MaterialRef m, Vec3 size, float lifetime,
                               float driftUp = 0.0f) {
  // Capturing by value matters here: the recipe runs after this function has returned, and the
  // copy includes the string behind the name reference.
  return engine::MakePrefab(name, [=](engine::Scene& s) {
    SceneKit kit(s);
    GameObject* go = kit.Shape(name, shape, m, Vec3(0.0f), size);
    // Zero adds no component at all, so the bounce marker, built with 0, has no timer, while the
    // floor cracks get 4 seconds and the out mark 2.
    if (lifetime > 0.0f) go->AddComponent<Lifetime>()->lifetime = lifetime;
    if (driftUp > 0.0f) go->AddComponent<MoveUp>()->speed = driftUp;
    return go;
  });
}

// The effect prefabs are made once, here, and every ball made from the returned prefab is given
// the same handles.
engine::PrefabRef BallPrefab(const MatchSceneValues& v, const Palette& p) {
  auto marker = EffectPrefab("Bounce marker", PrimitiveShape::Cylinder, p.marker, {0.5f, 0.02f, 0.5f}, 0.0f);
  auto crack = EffectPrefab("Floor crack", PrimitiveShape::Cylinder, p.crack, {1.2f, 0.03f, 1.2f}, 4.0f);
  auto killCrack = EffectPrefab("Kill crack", PrimitiveShape::Cylinder, p.kill, {1.5f, 0.03f, 1.5f}, 4.0f);
  auto outFx = EffectPrefab("Out", PrimitiveShape::Cylinder, p.out, {0.8f, 0.02f, 0.8f}, 2.0f, v.outDriftSpeed);
  // Unlike the cracks and the out mark, this effect gets no Lifetime, so nothing in the prefab
  // itself ends it.
  auto killFx = engine::MakePrefab("Kill effect", [p](engine::Scene& s) {
    SceneKit kit(s);
    GameObject* go = kit.Shape("Kill effect", PrimitiveShape::Sphere, p.kill, Vec3(0.0f), Vec3(0.45f));
    auto* ps = go->AddComponent<engine::ParticleSystem>();
    ps->kind = "sparks";
    ps->color = p.kill->color;
    ps->playOnAwake = true;
    return go;
  });
  // Copies the values and the palette, since the palette is a local of Build and is gone by the
  // time a ball may be created during play.
  return engine::MakePrefab("Ball", [v, p, marker, crack, killCrack, outFx, killFx](engine::Scene& s) {
    SceneKit kit(s);
    // Shapes are sized by full width but the collider takes a radius. A ball radius of 0.25 gives
    // a mesh 0.5 wide, a collider of 0.25 and a flame shell 0.8 wide (0.5 times 1.6).
    const float d = v.ballRadius * 2.0f;
    GameObject* go = kit.Shape("Ball", PrimitiveShape::Sphere, p.ball, Vec3(0.0f), Vec3(d));
    go->SetTag("Ball");
    auto* col = go->AddComponent<engine::SphereCollider>(v.ballRadius);
    col->bounciness = v.ballBounciness;
    col->friction = 0.3f;
    auto* rb = go->AddComponent<engine::RigidBody>(v.ballMass);
    rb->continuous = true;
    // Held until it is first struck, so a new ball waits at the serve point like a reused one.
    rb->SetKinematic(true);
    auto* ball = go->AddComponent<Ball>();
    ball->rb = rb;
    ball->offset = v.ballRadius;
    ball->ballEffect = marker;
    ball->brokenFloor = crack;
    ball->brokenFloor_Kill = killCrack;
    ball->wrongSideEffect = outFx;
    ball->KillEffect = killFx;
    ball->flameMat = p.flame;
    ball->anim = kit.AddAnimator(go, "ball");
    // The ring is a child with an animator of its own, so its clips run apart from those on the
    // ball.
    GameObject* ring = kit.Shape("Circle", PrimitiveShape::Torus, p.ring, Vec3(0.0f), Vec3(0.5f, 0.05f, 0.5f), go);
    ball->circle = kit.AddAnimator(ring, "ring");
    GameObject* flames = kit.Shape("Flames", PrimitiveShape::Sphere, p.flame, Vec3(0.0f), Vec3(d * 1.6f), go);
    auto* fire = flames->AddComponent<engine::ParticleSystem>();
    fire->kind = "fire";
    fire->color = p.flame->color;
    fire->playOnAwake = true;
    // Hidden at the start; the ball keeps the pointer below so that the flames can be switched on
    // later without building them again.
    flames->SetActive(false);
    ball->flames = flames;
    return go;
  });
}

// Names are numbered from 0, so two colours under "Hat" give "Hat 0" and "Hat 1". An empty colour
// list gives an empty result, with no fallback material.
std::vector<MaterialRef> Materials(const std::string& name, const std::vector<Color>& colours) {
  std::vector<MaterialRef> out;
  for (size_t i = 0; i < colours.size(); ++i) out.push_back(MakeMaterial(name + " " + std::to_string(i), colours[i]));
  return out;
}

// A spectator: one body renderer in four slots (pants, shirt, skin, shoes, banded bottom to top),
// eyes and a hat; the body animator's "crowd" clips have a variant for each "Type" 0 to 4 and
// blend their cheering and sad moves by "CheeringType" and "SadType" (0, 0.5, 1).
engine::PrefabRef SpectatorPrefab(const Palette& p) {
  return engine::MakePrefab("Spectator", [p](engine::Scene& s) {
    SceneKit kit(s);
    GameObject* go = kit.Shape("Spectator", PrimitiveShape::Capsule, p.shorts, {0.0f, 0.55f, 0.0f}, {0.5f, 1.1f, 0.4f});
    auto* body = go->GetComponent<engine::MeshRenderer>();
    // The order of the arguments is the order of the slots. The palette has no trousers or shoes
    // of its own for the crowd, so the shorts material fills the first slot and the dark racket
    // material the last.
    body->SetSharedMaterials(FigureSlots::Of(p.shorts, p.playerShirt, p.skin, p.racket));
    body->castShadows = false;
    auto* visitor = go->AddComponent<Visitor>();
    visitor->rend = body;
    visitor->anim = kit.AddAnimator(go, "crowd");
    GameObject* eyes = kit.Shape("Eyes", PrimitiveShape::Box, p.net, {0.0f, 1.0f, 0.2f}, {0.22f, 0.05f, 0.02f}, go);
    visitor->eyes = kit.AddAnimator(eyes, "eyes");
    visitor->hat = kit.Shape("Hat", PrimitiveShape::Cylinder, p.lines, {0.0f, 1.16f, 0.0f}, {0.36f, 0.12f, 0.36f}, go);
    // Too small at the back of the stands to throw a shadow worth drawing.
    eyes->GetComponent<engine::MeshRenderer>()->castShadows = false;
    visitor->hat->GetComponent<engine::MeshRenderer>()->castShadows = false;
    return go;
  });
}

// The stands' seat rows with the crowd that fills them at scene start.
VisitorSpawner* Crowd(SceneKit& kit, const MatchSceneValues& v, const Palette& p) {
  // Rows and seat steps all hang under this one root at the origin, so their positions can be read
  // as world positions.
  GameObject* root = kit.Empty("Visitors");
  auto* crowd = root->AddComponent<VisitorSpawner>();
  crowd->visitor = SpectatorPrefab(p);
  crowd->numRow = v.crowdSeatsPerRow;
  crowd->space = v.crowdSeatSpace;
  crowd->randomPos = v.crowdJitter;
  crowd->rotation = v.crowdRotation;
  crowd->kidSize = v.kidSize;
  crowd->kidOffset = v.kidOffset;
  // The spawner gets lists of materials built once for the whole crowd, so spectators can share
  // them and need none of their own.
  crowd->pants = Materials("Pants", v.crowdPants);
  crowd->shirts = Materials("Shirt", v.crowdShirts);
  crowd->skinTones = Materials("Skin tone", v.crowdSkinTones);
  crowd->shoes = Materials("Shoes", v.crowdShoes);
  crowd->hats = Materials("Hat", v.crowdHats);
  // Half the width of a row, which centres it on x = 0. With 11 seats 1 apart this is 10 / 2 = 5:
  // the first seat is at 5 and, stepping towards negative x, the last is at -5.
  const float firstSeat = (v.crowdSeatsPerRow - 1) * v.crowdSeatSpace / 2.0f;
  // Each row is higher and further towards negative z than the one before. With a front height of
  // 1, a rise of 0.5, a front z of -10 and a depth of 1, row 2 lies at height 2 and z -12. Odd
  // rows shift by half a seat, so their seats fall between those of the row in front.
  for (int r = 0; r < v.crowdRows; ++r) {
    const float y = v.crowdFrontHeight + r * v.crowdRowRise;
    const float z = v.crowdFrontZ - r * v.crowdRowDepth;
    const float x = firstSeat - (r % 2) * v.crowdSeatSpace / 2.0f;
    crowd->rows.push_back(kit.Empty("Row " + std::to_string(r), root, {x, y, z}));
    // The box reaches from the ground up to the row's height, so the row stands on its top. Its
    // extra width covers the shift of odd rows: 11 seats 1 apart give a step from -6 to 6, and a
    // shifted row from 4.5 to -5.5 still has 0.5 to spare.
    kit.Shape("Seat step", PrimitiveShape::Box, p.stadium, {0.0f, y / 2.0f, z},
              {v.crowdSeatsPerRow * v.crowdSeatSpace + 1.0f, y, v.crowdRowDepth}, root);
  }
  return crowd;
}

// A glowing ball over the court; its trigger volume catches the player's shots.
PowerupBallSpawner* PowerupSpawner(SceneKit& kit, const MatchSceneValues& v, const Palette& p) {
  auto* spawner = kit.Empty("Powerup spawner", nullptr, v.powerupSpawnerPos)->AddComponent<PowerupBallSpawner>();
  spawner->range = v.powerupRange;
  spawner->chance = v.powerupChance;
  // A local copy lets the recipe carry one float and not the whole set of match values.
  const float radius = v.powerupRadius;
  spawner->powerup = engine::MakePrefab("Powerup", [p, radius](engine::Scene& s) {
    // This kit hides the outer one on purpose of scope: the recipe must build into the scene it is
    // given, and the outer kit belongs to a Build call that has ended by then.
    SceneKit kit(s);
    // Drawn smaller than its trigger volume: a shot that brushes it still collects it.
    GameObject* go = kit.Shape("Powerup", PrimitiveShape::Sphere, p.flame, Vec3(0.0f), Vec3(radius * 1.2f));
    // With a radius of 0.5 this volume is 1.0 across, while the ball drawn in it is 0.6 across.
    go->AddComponent<engine::SphereCollider>(radius)->isTrigger = true;
    go->AddComponent<PowerupBall>();
    kit.AddAnimator(go, "ring");
    auto* glow = go->AddComponent<engine::ParticleSystem>();
    glow->kind = "fire";
    glow->color = p.flame->color;
    glow->playOnAwake = true;
    return go;
  });
  return spawner;
}

// The referee on a high chair beside the net, watching the ball.
void Referee(SceneKit& kit, const MatchSceneValues& v, const Palette& p) {
  // A high chair: four legs, a seat and a back rest, the seat's top at the referee's height.
  auto wood = MakeMaterial("Referee chair", {0.2f, 0.42f, 0.3f, 1});
  // The chair's root lies on the ground, not at the seat, so the heights of its parts are measured
  // from the floor.
  GameObject* chair = kit.Empty("Referee chair", nullptr, {v.refereePos.x, 0.0f, v.refereePos.z});
  // The legs stop where the seat begins. With a height of 1.8 they are 1.72 tall and centred at
  // 0.86, and the 0.08 thick seat is centred at 1.76, so it fills 1.72 to 1.80.
  const float h = v.refereePos.y;
  for (float sx : {-1.0f, 1.0f})
    for (float sz : {-1.0f, 1.0f})
      kit.Shape("Chair leg", PrimitiveShape::Box, wood, {sx * 0.3f, (h - 0.08f) / 2.0f, sz * 0.3f}, {0.07f, h - 0.08f, 0.07f},
                chair);
  kit.Shape("Chair rung", PrimitiveShape::Box, wood, {0.0f, h * 0.45f, 0.3f}, {0.6f, 0.05f, 0.05f}, chair);
  kit.Shape("Chair rung", PrimitiveShape::Box, wood, {0.0f, h * 0.45f, -0.3f}, {0.6f, 0.05f, 0.05f}, chair);
  kit.Shape("Chair seat", PrimitiveShape::Box, wood, {0.0f, h - 0.04f, 0.0f}, {0.75f, 0.08f, 0.75f}, chair);
  // A root object of its own and not a child of the chair, so that turning the referee leaves the
  // chair where it stands.
  GameObject* ref = kit.Empty("Referee", nullptr, v.refereePos);
  // Seated like a spectator: the body centred on the seat, the eyes 1 above it.
  GameObject* body = kit.Shape("Body", PrimitiveShape::Capsule, p.shorts, Vec3(0.0f), {0.5f, 1.1f, 0.4f}, ref);
  // The same slot order as for spectators: dark trousers, white shirt, skin, dark shoes.
  body->GetComponent<engine::MeshRenderer>()->SetSharedMaterials(FigureSlots::Of(p.net, p.netTape, p.skin, p.net));
  kit.Shape("Eyes", PrimitiveShape::Box, p.net, {0.0f, 1.0f, 0.2f}, {0.22f, 0.05f, 0.02f}, ref);
  ref->AddComponent<RotateReferee>();
  // Facing the court until the first ball is in play.
  ref->transform().SetRotation(engine::Euler(0.0f, -90.0f, 0.0f));
}

// Pieces of the bonus round's target, flung apart once and left to fall.
engine::PrefabRef ShatteredTarget(const MatchSceneValues& v, const Palette& p) {
  return engine::MakePrefab("Shattered target", [v, p](engine::Scene& s) {
    SceneKit kit(s);
    GameObject* root = kit.Empty("Shattered target");
    // The timer sits on the root alone; the shards are its children, so the whole burst is removed
    // as one.
    root->AddComponent<Lifetime>()->lifetime = 2.0f;
    for (int i = 0; i < v.shardCount; ++i) {
      // Spreads the shards evenly round a circle of radius 0.2 in the upright x-y plane. With 4
      // shards the angles are 0, 1.57, 3.14 and 4.71, so the first starts at (0.2, 0) and the
      // second at (0, 0.2). A count of 0 leaves an empty root.
      const float a = 6.2832f * static_cast<float>(i) / static_cast<float>(std::max(v.shardCount, 1));
      GameObject* shard = kit.Shape("Shard", PrimitiveShape::Box, p.shard, {0.2f * std::cos(a), 0.2f * std::sin(a), 0.0f},
                                    {0.25f, 0.25f, 0.06f}, root);
      // A solid collider, not a trigger, with the same size as the drawn shard; change the two
      // sizes together.
      shard->AddComponent<engine::BoxCollider>(Vec3(0.25f, 0.25f, 0.06f), false);
      shard->AddComponent<engine::RigidBody>(0.2f);
      shard->AddComponent<RandomForce>()->force = v.shardForce;
    }
    return root;
  });
}

// The finger trail: small round interface elements, placed from the screen's bottom-left corner.
void Trail(SceneKit& kit, const MatchSceneValues& v) {
  // Has no parent, so it is not part of the match canvas. Its draw order of 50 is the highest in
  // this scene, above the transition's 40.
  GameObject* root = kit.UiObject("Finger trail", nullptr, {0.0f, 0.0f}, {0, 0}, {0, 0}, 50);
  auto* trail = root->AddComponent<FingerTrail>();
  for (int i = 0; i < v.fingerTrailLength; ++i) {
    // Dots get smaller and fainter towards the tail. With 10 dots, dot 0 has factor 1.0 and
    // opacity 0.7, dot 5 has 0.7 and 0.49, and dot 9 has 0.46 and about 0.32. The factor stays
    // above 0.4 because i never reaches the length.
    const float shrink = 1.0f - 0.6f * static_cast<float>(i) / static_cast<float>(std::max(v.fingerTrailLength, 1));
    const float alpha = 0.7f * shrink;
    engine::Image* dot = kit.UiImage("Trail", root, {1.0f, 1.0f, 1.0f, alpha}, {0.0f, 0.0f}, {0, 0},
                                     Vec2(v.fingerTrailSize * shrink), engine::ImageShape::Circle, 50);
    // The order in the list carries meaning: the first entry is the largest and most opaque dot,
    // the last the smallest.
    trail->sprites.push_back(dot->gameObject().GetComponent<engine::UiRect>());
  }
}

// A sound source of its own object under parent, playing the named clip.
engine::AudioSource* Sound(SceneKit& kit, const std::string& name, GameObject* parent, const std::string& clip) {
  // One object per sound lets several sources hang under the same parent, and lets a component
  // such as RandomPitch be put beside a single one of them.
  auto* a = kit.Empty(name, parent)->AddComponent<engine::AudioSource>();
  a->clip = clip;
  return a;
}

// The court: ground, lines, net and stands.
void BuildCourt(SceneKit& kit, const MatchSceneValues& v, const Palette& p) {
  // The plane is the one collider this function adds; the court slab, lines, net and stands are
  // given none here. The net and the zones behind the baselines get their trigger volumes in
  // BuildMatchController.
  GameObject* ground = kit.Shape("Ground", PrimitiveShape::Plane, p.floor, Vec3(0.0f), {80.0f, 1.0f, 120.0f});
  ground->SetTag("Ground");
  ground->AddComponent<engine::PlaneCollider>();
  // Slab and lines are stacked by small heights so that their surfaces do not coincide and
  // flicker. The slab fills 0 to 0.01; the lines, centred at 0.012 and 0.01 thick, end at 0.017.
  kit.Shape("Court", PrimitiveShape::Box, p.court, {0.0f, 0.005f, 0.0f},
            {v.courtHalfWidth * 2.0f, 0.01f, v.courtHalfLength * 2.0f});
  const float lw = 0.08f;
  for (float sx : {-1.0f, 1.0f})
    kit.Shape("Side line", PrimitiveShape::Box, p.lines, {sx * v.courtHalfWidth, 0.012f, 0.0f},
              {lw, 0.01f, v.courtHalfLength * 2.0f});
  for (float sz : {-1.0f, 1.0f}) {
    kit.Shape("Base line", PrimitiveShape::Box, p.lines, {0.0f, 0.012f, sz * v.courtHalfLength},
              {v.courtHalfWidth * 2.0f, 0.01f, lw});
    // Placed by the ball's own constant and not by a tuning value, so the painted line moves with
    // the limit that Ball defines.
    kit.Shape("Service line", PrimitiveShape::Box, p.lines, {0.0f, 0.012f, sz * Ball::kOutLineZ},
              {v.courtHalfWidth * 2.0f, 0.01f, lw});
  }
  // Runs from one service line to the other, hence twice the same constant.
  kit.Shape("Centre line", PrimitiveShape::Box, p.lines, {0.0f, 0.012f, 0.0f}, {lw, 0.01f, Ball::kOutLineZ * 2.0f});
  // Uses a see-through material of its own, because the palette's net material is opaque and also
  // colours eyes and the referee's clothes.
  kit.Shape("Net", PrimitiveShape::Box, MakeMaterial("Net mesh", {0.12f, 0.12f, 0.14f, 0.55f}), {0.0f, v.netHeight / 2.0f, 0.0f},
            {v.courtHalfWidth * 2.0f + 1.0f, v.netHeight, 0.03f});
  // Centred on the net's top edge, so half of its 0.06 thickness rises above the net height.
  kit.Shape("Net tape", PrimitiveShape::Box, p.netTape, {0.0f, v.netHeight, 0.0f},
            {v.courtHalfWidth * 2.0f + 1.0f, 0.06f, 0.05f});
  // The net reaches 0.5 past each side line and the posts are centred at 0.55, just outside its
  // ends. Their height of 1.1 is fixed and does not follow the tuned net height.
  for (float sx : {-1.0f, 1.0f})
    kit.Shape("Net post", PrimitiveShape::Cylinder, p.racket, {sx * (v.courtHalfWidth + 0.55f), 0.55f, 0.0f},
              {0.08f, 1.1f, 0.08f});
  // Stands: walls around the court in the stadium colour.
  kit.Shape("Stand far", PrimitiveShape::Box, p.stadium, {0.0f, 2.0f, -22.0f}, {40.0f, 4.0f, 2.0f});
  // Centred at 11 and 2 wide, so the inner faces are 10 from the middle; a wider court has to stay
  // within that.
  for (float sx : {-1.0f, 1.0f})
    kit.Shape("Stand side", PrimitiveShape::Box, p.stadium, {sx * 11.0f, 1.2f, 0.0f}, {2.0f, 2.4f, 44.0f});
}

// The match controller, made early: the triggers refer to it.
GameManager* BuildMatchController(SceneKit& kit, const Tuning& t, const Palette& p, bool bonus) {
  const MatchSceneValues& v = t.match;
  GameObject* gmObject = kit.Empty("GameManager");
  // The pointer returned from here is what the later builders fill in. Until they have run, the
  // player, opponent, camera, crowd and interface fields are not set.
  auto* gm = gmObject->AddComponent<GameManager>();
  gm->bonus = bonus;
  gm->playerServeOnly = v.playerServeOnly;
  gm->maxBonusTargets = v.maxBonusTargets;
  gm->characterAvailableAt = t.shop.availableMark;
  gm->bonusTargetDiamonds = t.rewards.bonusTargetDiamonds;
  gm->colorSchemes = v.colorSchemes;
  gm->floor = p.floor;
  gm->stadium = p.stadium;
  gm->court = p.court;
  // This is the prefab, not a ball: no ball is placed in the scene while it is being built.
  gm->ball = BallPrefab(v, p);

  // Captures by reference, which holds because the helper is called only inside this function. The
  // net flag is how a trigger tells the net from the two zones.
  auto trigger = [&](const std::string& name, Vec3 at, Vec3 size, bool net) {
    GameObject* go = kit.Empty(name, nullptr, at);
    go->AddComponent<engine::BoxCollider>(size, true);
    auto* ct = go->AddComponent<CourtTrigger>();
    ct->manager = gm;
    ct->net = net;
  };
  // Covers the same width and height as the drawn net but has a depth of its own, as the mesh is
  // only 0.03 thick.
  trigger("Net trigger", {0.0f, v.netHeight / 2.0f, 0.0f}, {v.courtHalfWidth * 2.0f + 1.0f, v.netHeight, v.netTriggerDepth},
          true);
  // The zones begin exactly at the baselines. With a half length of 12 and a depth of 6 the centre
  // is at 15 and the zone covers 12 to 18; the far one mirrors it on the negative side.
  const float zoneZ = v.courtHalfLength + v.zoneDepth / 2.0f;
  const Vec3 zoneSize{30.0f, v.zoneHeight, v.zoneDepth};
  // Lowered by 1 so that the floor lies inside the volume and not on its edge: a zone height of 10
  // gives a centre at 4 and a span from -1 to 9.
  trigger("Court zone near", {0.0f, v.zoneHeight / 2.0f - 1.0f, zoneZ}, zoneSize, false);
  trigger("Court zone far", {0.0f, v.zoneHeight / 2.0f - 1.0f, -zoneZ}, zoneSize, false);

  GameObject* spawn = kit.Empty("Serve spawn", nullptr, v.spawnPos);
  GameObject* oppSpawn = kit.Empty("Opponent serve spawn", nullptr, v.opponentSpawnPos);
  gm->spawnPos = spawn;
  gm->opponentSpawnPos = oppSpawn;
  return gm;
}

// The player and the opponent, with their effects and sounds; the bonus round's target.
void BuildCharacters(SceneKit& kit, const Tuning& t, const Palette& p, bool bonus, GameManager* gm) {
  const MatchSceneValues& v = t.match;
  // Dressed at creation: the player in "Player_" + the selected character, the opponent in
  // "Outfit_" + the stored match number.
  const CharacterModel playerModel = CharacterModel::Build(kit, "Player", nullptr, v.playerStart, 180.0f, {.player = true});
  // Yaw 0 against the player's 180 makes the two look in opposite directions along z.
  const CharacterModel opponentModel = CharacterModel::Build(kit, "Opponent", nullptr, v.opponentStart, 0.0f, {});
  GameObject* playerGo = playerModel.root;
  GameObject* opponentGo = opponentModel.root;
  GameObject *playerHead = playerModel.head, *playerRacket = playerModel.racket, *oppHead = opponentModel.head;

  auto* player = playerGo->AddComponent<Player>();
  auto* opponent = opponentGo->AddComponent<Opponent>();
  // Must happen before BuildCamera and BuildInterface, which fetch the player from the controller
  // and use it without a check.
  gm->player = player;
  gm->opponent = opponent;

  player->speed = v.playerSpeed;
  player->turnSpeed = v.playerTurnSpeed;
  player->ballRange = v.ballRange;
  player->force = v.playerForce;
  player->upForce = v.playerUpForce;
  player->moveRange = v.playerMoveRange;
  player->powerbarSpeedMin = v.powerbarSpeedMin;
  player->powerbarSpeedMax = v.powerbarSpeedMax;
  player->powerbarMaxSlowdown = v.powerbarMaxSlowdown;
  player->swipeSensitivity = v.swipeSensitivity;
  player->timeScaleTest = v.timeScaleTest;
  player->barShotDiamonds = t.rewards.barShotDiamonds;
  player->barShotMinFill = t.rewards.barShotMinFill;
  player->anim = kit.AddAnimator(playerGo, "character");
  // The dance animator sits on an empty child because the character's root already carries the
  // "character" animator. The opponent is set up the same way.
  player->anim_dance = kit.AddAnimator(kit.Empty("Dance", playerGo), "dance");
  player->head = playerHead;
  // A root object and not a child, so it does not move or turn with the player.
  player->lookAt = kit.Empty("Player look-at", nullptr, {0.0f, 1.5f, 0.0f});
  GameObject* dust = kit.Empty("Dust", playerGo);
  player->moveParticles = dust->AddComponent<engine::ParticleSystem>();
  player->opponent = opponentGo;
  player->racket = playerRacket;
  player->brokenRacket = EffectPrefab("Broken racket", PrimitiveShape::Box, p.racket, {0.3f, 0.05f, 0.4f}, 3.0f);
  // Drawn at twice the range because sizes are full widths: a ball range of 3 gives a ring 6
  // across, with its edge 3 from the player.
  GameObject* ring = kit.Shape("Range circle", PrimitiveShape::Torus, p.ring, {0.0f, 0.02f, 0.0f},
                               {v.ballRange * 2.0f, 0.03f, v.ballRange * 2.0f}, playerGo);
  player->rangeCircle = kit.AddAnimator(ring, "popup");
  player->hitAudio = Sound(kit, "Hit sound", playerGo, "hit");
  // Added to the hit sound's own object, so it sits beside that source and not beside the fire
  // sound.
  player->randomPitch = player->hitAudio->gameObject().AddComponent<RandomPitch>();
  player->fireBallAudio = Sound(kit, "Fire sound", playerGo, "fireball");
  // One object in the scene and not a prefab, so it can be reused for each hit. With no parent, it
  // does not follow the player.
  GameObject* flash = kit.Empty("Hit effect");
  flash->AddComponent<engine::ParticleSystem>()->kind = "flash";
  player->hitEffect = flash;

  opponent->speed = v.opponentSpeed;
  opponent->turnSpeed = v.opponentTurnSpeed;
  opponent->force = v.opponentForce;
  opponent->upForce = v.opponentUpForce;
  opponent->moveRange = v.opponentMoveRange;
  opponent->rules = t.opponent;
  opponent->anim = kit.AddAnimator(opponentGo, "character");
  opponent->anim_dance = kit.AddAnimator(kit.Empty("Dance", opponentGo), "dance");
  opponent->head = oppHead;
  opponent->lookAt = kit.Empty("Opponent look-at", nullptr, {0.0f, 1.5f, 0.0f});
  opponent->moveParticles = kit.Empty("Dust", opponentGo)->AddComponent<engine::ParticleSystem>();
  opponent->arrow = kit.AddAnimator(kit.Empty("Arrow", opponentGo, {0.0f, 2.3f, 0.0f}), "flash");
  opponent->player = playerGo;
  // A fixed point in the world worked out from the start position; it does not follow the opponent
  // about the court.
  opponent->servePoint = kit.Empty("Serve point", nullptr, v.opponentStart + v.servePointOffset);
  opponent->hitAudio = Sound(kit, "Hit sound", opponentGo, "hit");
  opponent->randomPitch = opponent->hitAudio->gameObject().AddComponent<RandomPitch>();
  auto* reach = opponentGo->AddComponent<engine::BoxCollider>(v.opponentReachBox, true);
  // Raises the box so that it stands on the opponent's origin. With a height of 3 the centre is at
  // 1.5 and the box covers 0 to 3; left at the origin, half of it would be under the floor.
  reach->center = {0.0f, v.opponentReachBox.y / 2.0f, 0.0f};
  if (bonus) {
    // A child of the opponent, so the target moves with it and has to be aimed at.
    GameObject* board = kit.Shape("Target", PrimitiveShape::Cylinder, p.target, {0.0f, 2.3f, -0.2f},
                                  {0.9f, 0.08f, 0.9f}, opponentGo);
    // The cylinder's thin side is its height, so without this quarter turn the disc would lie flat
    // and not face along the court.
    board->transform().SetLocalRotation(engine::Euler(90.0f, 0.0f, 0.0f));
    // From here to the end of the block, t names the Target and hides the tuning parameter, so
    // tuning values have to be read before this line.
    auto* t = board->AddComponent<Target>();
    t->anim = kit.AddAnimator(board, "flash");
    t->brokenTarget = ShatteredTarget(v, p);
  }
}

void BuildCamera(SceneKit& kit, const MatchSceneValues& v, GameManager* gm) {
  // Needs BuildCharacters to have run: the next line dereferences the player at once.
  Player* player = gm->player.get();
  GameObject* playerGo = &player->gameObject();
  // The scene pose is the pose the camera's own view would take behind the player's start, so that
  // switching the controller on at the first hit moves nothing.
  const Vec3 camStart = v.camIsMove0
                            ? Vec3{v.playerStart.x, v.playerStart.y + v.camHeight, v.playerStart.z - v.camDistance}
                            : Vec3{0.0f, v.playerStart.y + v.camHeightNoMove, v.playerStart.z - v.camDistanceNoMove};
  // The start position uses the same distance and height values that go to CameraMovement below,
  // so change both uses together. A player start of (1, 0, 12), a height of 5 and a distance of -7
  // give (1, 5, 19). In the mode that does not follow, x is 0 whatever the player's start.
  GameObject* camGo = kit.Empty("Main Camera", nullptr, camStart);
  // Only the following mode takes its pitch from the tuning; the other uses the fixed angle here,
  // so changing camPitch does not affect it.
  camGo->transform().SetRotation(engine::Euler(v.camIsMove0 ? v.camPitch : 52.883f, 180.0f, 0.0f));
  auto* cam = camGo->AddComponent<engine::Camera>();
  cam->fieldOfView = v.camFieldOfView;
  cam->backgroundColor = {0.55f, 0.72f, 0.9f, 1.0f};
  auto* cm = camGo->AddComponent<CameraMovement>();
  cm->distance = v.camDistance;
  cm->height = v.camHeight;
  cm->distance_noMove = v.camDistanceNoMove;
  cm->height_noMove = v.camHeightNoMove;
  cm->smoothness = v.camSmoothness;
  cm->rotationForce = v.camRotationForce;
  cm->zoomHeightMultiplier = v.camZoomHeightMultiplier;
  cm->camTarget = playerGo;
  cm->isMove_0 = v.camIsMove0;
  // Off until the first hit switches it on; until then the camera holds its scene pose.
  cm->SetEnabled(false);
  // Both the controller and the player hold the camera movement, as does the last line of this
  // function for the player, so either can reach it.
  gm->cameraMovement = cm;
  gm->cameraZoom = kit.AddAnimator(camGo, "zoom");
  player->cameraMovement = cm;
}

// The crowd, the power-ups, the umpire, confetti and the point sounds.
void BuildAmbience(SceneKit& kit, const MatchSceneValues& v, const Palette& p, bool bonus, GameManager* gm) {
  GameObject* gmObject = &gm->gameObject();
  gm->visitors = Crowd(kit, v, p);
  // The bonus round has no power-ups.
  if (!bonus) PowerupSpawner(kit, v, p);
  Referee(kit, v, p);
  for (int i = 0; i < v.confettiCount; ++i) {
    // The spacing is centred for a count of 3, which gives x = -2.5, 0 and 2.5. More bursts extend
    // to the positive side only: a count of 5 ends at 7.5.
    GameObject* c = kit.Empty("Confetti", nullptr, {(i - 1) * 2.5f, 2.5f, 6.5f});
    auto* ps = c->AddComponent<engine::ParticleSystem>();
    ps->kind = "confetti";
    gm->confetti.push_back(c);
  }
  gm->scorePointAudio = Sound(kit, "Score sound", gmObject, "score");
  gm->losePointAudio = Sound(kit, "Lose sound", gmObject, "lose");
  gm->matchPointAudio = Sound(kit, "Match point sound", gmObject, "matchpoint");
}

// What the interface's parts are built on.
struct MatchUi {
  // The fields are filled by position in BuildInterface, so their order here has to match the
  // braces there. The struct owns nothing and lives only for that call.
  SceneKit& kit;
  GameObject* canvas;
  GameManager* gm;
  Player* player;
  bool bonus;
  Color white, gold;

  // The start panel, the header label and the game panel's buttons.
  void Panels() const;
  // The score header, and the match point and serve announcements.
  void Score() const;
  // The power bar, the hints and the praise texts.
  void PowerBarAndHints(const MatchSceneValues& v) const;
  // The pause panel, the bonus round's diamond count and the scene transition.
  void PauseAndFade() const;
};

// The start panel, the header label and the game panel's buttons.
void MatchUi::Panels() const {
  GameObject* startPanel = kit.UiObject("Start panel", canvas, {0.5f, 0.5f}, {0, 0}, {1080, 1920});
  player->startPanel = kit.AddAnimator(startPanel, "hide");
  kit.UiText("Title", startPanel, bonus ? "BONUS ROUND" : "ZEPH TENNIS", {0.5f, 0.8f}, {0, 0}, 110, white);
  kit.UiText("Serve hint", startPanel, bonus ? "Every return breaks the target: +1 diamond" : "Tap when the bar is full to serve",
             {0.5f, 0.245f}, {0, 0}, 46, white);

  // In the header strip, which the score takes over once play starts.
  engine::Text* matchLabel = kit.UiText("Match label", canvas, "Tournament #1", {0.5f, 1.0f}, {0, -60}, 64, gold);
  player->matchLabel = &matchLabel->gameObject();

  GameObject* gamePanel = kit.UiObject("Game panel", canvas, {0.5f, 0.5f}, {0, 0}, {1080, 1920});
  player->gamePanel = gamePanel;
  // The callback copies the controller pointer and does not capture this, because the MatchUi is
  // gone long before a button is pressed. The other buttons do the same.
  kit.UiButton("Pause button", gamePanel, "II", {0.0f, 1.0f}, {90, -90}, {120, 120}, [gm = gm] { gm->Pause(); })
      ->icon = engine::ButtonIcon::Pause;
  kit.UiButton("Sound button", gamePanel, "Sound", {1.0f, 1.0f}, {-100, -90}, {160, 110}, [gm = gm] { gm->SetAudio(true); })
      ->icon = engine::ButtonIcon::Sound;
  // Shares the Sound button's anchor and offset so that the bar crosses it; move both together.
  // The last number is the draw order, which puts the strike above the button. The vibration
  // strike follows the same pattern.
  gm->audioLine = &kit.UiImage("Sound strike", gamePanel, {0.9f, 0.2f, 0.2f, 1}, {1.0f, 1.0f}, {-100, -90}, {150, 12},
                               engine::ImageShape::Rect, 11)->gameObject();
  kit.UiButton("Vibration button", gamePanel, "Vibrate", {1.0f, 1.0f}, {-100, -215}, {160, 110},
               [gm = gm] { gm->SetHaptic(true); })
      ->icon = engine::ButtonIcon::Vibration;
  gm->vibrateLine = &kit.UiImage("Vibration strike", gamePanel, {0.9f, 0.2f, 0.2f, 1}, {1.0f, 1.0f}, {-100, -215},
                                 {150, 12}, engine::ImageShape::Rect, 11)->gameObject();
  gm->vibrateLine->SetActive(false);  // vibration is on until the button says otherwise
  // In a bonus round neither the button nor the badge exists and characterAvailableIcon keeps its
  // default, so code that uses the icon has to allow for that.
  if (!bonus) {
    kit.UiButton("Character button", gamePanel, "Characters", {1.0f, 1.0f}, {-130, -340}, {220, 110},
                 [gm = gm] { gm->CharacterSelection(); });
    gm->characterAvailableIcon = &kit.UiImage("Character available", gamePanel, {1.0f, 0.3f, 0.3f, 1}, {1.0f, 1.0f},
                                              {-30, -295}, {40, 40}, engine::ImageShape::Circle, 12)->gameObject();
  }
}

// The score header, and the match point and serve announcements.
void MatchUi::Score() const {
  GameObject* scoreTexts = kit.UiObject("Score", canvas, {0.5f, 0.5f}, {0, 0}, {1080, 1920});
  // The labels are built in both kinds of round, so the controller's point labels are set either
  // way. In a bonus round the group is hidden and the player is not given it, so the player cannot
  // show it.
  if (bonus)
    scoreTexts->SetActive(false);  // the bonus round counts diamonds, not points
  else
    player->scoreTexts = scoreTexts;
  // A header along the top edge, above the far baseline and the opponent standing on it.
  kit.UiText("You", scoreTexts, "YOU", {0.32f, 1.0f}, {0, -34}, 40, white);
  kit.UiText("Them", scoreTexts, "CPU", {0.68f, 1.0f}, {0, -34}, 40, white);
  gm->playerPointsLabel = kit.UiText("Player points", scoreTexts, "0", {0.32f, 1.0f}, {0, -100}, 84, white);
  gm->opponentPointsLabel = kit.UiText("Opponent points", scoreTexts, "0", {0.68f, 1.0f}, {0, -100}, 84, white);
  gm->playerPointsAnim = kit.AddAnimator(&gm->playerPointsLabel->gameObject(), "pulse");
  gm->opponentPointsAnim = kit.AddAnimator(&gm->opponentPointsLabel->gameObject(), "pulse");

  // A child of the canvas and not of the score group, so hiding the group does not hide it. The
  // serve announcement below is placed likewise.
  engine::Text* mp = kit.UiText("Match point", canvas, "MATCH POINT", {0.5f, 0.62f}, {0, 0}, 96, gold, 20);
  gm->matchPoint = kit.AddAnimator(&mp->gameObject(), "flash");
  engine::Text* cd = kit.UiText("Count down", canvas, "Opponent serves...", {0.5f, 0.55f}, {0, 0}, 64, white, 20);
  gm->countDown = kit.AddAnimator(&cd->gameObject(), "flash");
}

// The power bar, the hints and the praise texts.
void MatchUi::PowerBarAndHints(const MatchSceneValues& v) const {
  // The back, fill and label repeat this anchor of 0.5, 0.14, so moving the bar means changing all
  // four.
  GameObject* bar = kit.UiObject("Power bar", canvas, {0.5f, 0.14f}, {0, 0}, {700, 56}, 15);
  player->indicator = kit.AddAnimator(bar, "bar");
  kit.UiImage("Power bar back", bar, {0.05f, 0.05f, 0.08f, 0.6f}, {0.5f, 0.14f}, {0, 0}, {700, 56},
              engine::ImageShape::RoundedRect, 15);
  // Each side is 10 smaller than the back, 690 by 46 in 700 by 56, which leaves a border of 5 all
  // round; the order of 16 draws it over the back's 15.
  player->indicatorFill = kit.UiImage("Power bar fill", bar, {1.0f, 0.75f, 0.2f, 1.0f}, {0.5f, 0.14f}, {0, 0},
                                      {690, 46}, engine::ImageShape::RoundedRect, 16);
  // Starts empty; the player holds the image and can change the fill from there.
  player->indicatorFill->SetFillAmount(0.0f);
  kit.UiText("Power bar label", bar, "POWER", {0.5f, 0.14f}, {-280, 50}, 34, white, 16);

  // Hints sit between the near baseline and the power bar, clear of the court's lines.
  engine::Text* hint = kit.UiText("Hint", canvas, "Tap the lower part of the screen to hit", {0.5f, 0.205f}, {0, 0}, 48,
                                  white, 18);
  player->swipeLabel = kit.AddAnimator(&hint->gameObject(), "flash");
  engine::Text* diamond = kit.UiText("Diamond effect", canvas, "+1 diamond", {0.5f, 0.45f}, {0, 0}, 64,
                                     {0.4f, 0.9f, 1.0f, 1.0f}, 19);
  player->diamondEffect = kit.AddAnimator(&diamond->gameObject(), "flash");

  engine::Text* praise = kit.UiText("Praise", canvas, "", {0.5f, 0.52f}, {0, 0}, 90, white, 19);
  auto* et = praise->gameObject().AddComponent<EncouragingText>();
  et->states = v.praise;
  // Translates the component's own copy in place, with the tuned text as the lookup key, so the
  // tuning keeps its wording. Both loops need references, or the results would be lost. It happens
  // once per build, so a later change of language does not reach these texts until the scene is
  // built again.
  for (TextState& state : et->states)
    for (std::string& words : state.texts) words = services::LanguageSetting::Instance().GetText(words);
  et->label = praise;
  et->anim = kit.AddAnimator(&praise->gameObject(), "popup");
  et->duration = v.praiseDuration;
  player->encouragingTexts = et;
}

// The pause panel, the bonus round's diamond count and the scene transition.
void MatchUi::PauseAndFade() const {
  // The pause parts use orders 30 to 32: the shade covers the play interface, and its text and
  // button lie above the shade.
  GameObject* pause = kit.UiObject("Pause panel", canvas, {0.5f, 0.5f}, {0, 0}, {1080, 1920}, 30);
  gm->pausePanel = kit.AddAnimator(pause, "popup");
  kit.UiImage("Pause shade", pause, {0.0f, 0.0f, 0.0f, 0.55f}, {0.5f, 0.5f}, {0, 0}, {1080, 1920},
              engine::ImageShape::Rect, 30);
  kit.UiText("Paused", pause, "PAUSED", {0.5f, 0.6f}, {0, 0}, 110, white, 31);
  // Calls the same method as the pause button, so Pause has to serve for both stopping and
  // resuming.
  kit.UiButton("Resume", pause, "Resume", {0.5f, 0.45f}, {0, 0}, {360, 130}, [gm = gm] { gm->Pause(); }, 32);

  // Outside a bonus round these four controller fields keep their defaults, so they may only be
  // used when the bonus flag is set.
  if (bonus) {
    gm->diamondsLabel = kit.UiText("Diamonds label", canvas, "0", {0.5f, 0.8f}, {0, 0}, 110, {0.4f, 0.9f, 1.0f, 1.0f});
    gm->diamondLabelAnim = kit.AddAnimator(&gm->diamondsLabel->gameObject(), "pulse");
    gm->bonuspopupLabel = kit.UiText("Bonus result", canvas, "+0", {0.5f, 0.55f}, {0, 0}, 140, {0.4f, 0.9f, 1.0f, 1.0f}, 25);
    gm->bonuspopup = kit.AddAnimator(&gm->bonuspopupLabel->gameObject(), "flash");
  }

  // Order 40 places the fade above the pause panel's 30 to 32, so it can cover the whole canvas.
  GameObject* fade = kit.UiObject("Transition", canvas, {0.5f, 0.5f}, {0, 0}, {1080, 1920}, 40);
  fade->AddComponent<engine::Image>(Color{0.05f, 0.05f, 0.1f, 1.0f}, engine::ImageShape::Rect);
  gm->transition = kit.AddAnimator(fade, "fade");
}

// The canvas: start and game panels, score, power bar, hints, pause, the bonus count, the fade.
void BuildInterface(SceneKit& kit, const MatchSceneValues& v, bool bonus, GameManager* gm) {
  const Color white{1, 1, 1, 1};
  const Color gold{1.0f, 0.82f, 0.25f, 1.0f};
  GameObject* canvas = kit.UiObject("Canvas", nullptr, {0.5f, 0.5f}, {0, 0}, {1080, 1920});
  canvas->SetActive(false);  // shown by the match controller at creation
  gm->canvas = canvas;
  // Reads the player from the controller, so BuildCharacters must come first. The value is a
  // local, which is why no callback may keep a pointer to it.
  const MatchUi ui{kit, canvas, gm, gm->player.get(), bonus, white, gold};
  ui.Panels();
  ui.Score();
  ui.PowerBarAndHints(v);
  ui.PauseAndFade();
  // Not a child of the canvas, so the trail is unaffected when the canvas is switched off.
  Trail(kit, v);
}

}  // namespace

void MatchSceneBuilder::Build(engine::Scene& scene, bool bonus) const {
  const MatchSceneValues& v = tuning_.match;
  SceneKit kit(scene);
  // Made anew for each build and dropped at its end; objects and prefab recipes hold their own
  // handles to the materials they use.
  Palette p;
  engine::Engine& eng = scene.engine();
  // Written to the engine's settings and not to the scene, so the colour stays in force after this
  // scene until something sets it again.
  eng.renderSettings().fogColor = {0.62f, 0.74f, 0.88f, 1.0f};

  BuildCourt(kit, v, p);
  // The order of the calls from here on is binding: the characters need the controller, and the
  // camera and interface need the player that BuildCharacters stores in it.
  GameManager* gm = BuildMatchController(kit, tuning_, p, bonus);
  BuildCharacters(kit, tuning_, p, bonus, gm);
  BuildCamera(kit, v, gm);
  BuildAmbience(kit, v, p, bonus, gm);
  BuildInterface(kit, v, bonus, gm);
}

}  // namespace game
