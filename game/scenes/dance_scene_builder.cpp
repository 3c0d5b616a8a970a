/*
 * Creates the objects of the dance scene and stores pointers to them in one DanceScene component,
 * which runs the scene afterwards. Order matters inside Build: the bracket characters come first
 * because the first-round pictures take their portraits, and the marker targets exist before the
 * marker is placed on one. The bracket is computed rather than placed by hand: SlotY and PairY
 * give the heights, Picture makes a slot and JoinPair draws the lines between rounds. Its lists
 * are filled in slot order, so an index means the same bracket place in each list that covers a
 * round.
 */
#include "game/scenes/dance_scene_builder.h"

#include <string>

#include "engine/anim/audio_source.h"
#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "engine/ui/canvas_group.h"
#include "game/progress/character_portrait.h"
#include "game/progress/cup.h"
#include "game/progress/dance_scene.h"
#include "game/progress/portrait_image.h"
#include "game/progress/ui_follow_transform.h"
#include "game/scenes/character_model.h"
#include "game/scenes/scene_kit.h"
#include "game/shared/scene_names.h"

namespace game {

using engine::Color;
using engine::GameObject;
using engine::ImageShape;
using engine::MakeMaterial;
using engine::PrimitiveShape;
using engine::Vec2;
using engine::Vec3;

namespace {

// Bracket layout in design pixels from the bottom-left: one column per round.
constexpr float kPicture = 112.0f;
// Centres of the columns. With pictures 112 wide, 188 pixels stay free between two columns for the
// connecting lines.
constexpr float kColumnX[3] = {150.0f, 450.0f, 750.0f};
constexpr float kTopSlotY = 1420.0f;
// Ten pixels more than a picture is high, which is the gap between neighbouring slots.
constexpr float kSlotStep = 122.0f;

// Heights grow upwards, so later slots lie lower: slot 0 is at 1420 and slot 7 at 1420 - 7 × 122 =
// 566.
float SlotY(int slot) { return kTopSlotY - kSlotStep * static_cast<float>(slot); }
// Halfway between two slots, where their winner's picture goes: slots 0 and 1 at 1420 and 1298
// give 1359.
float PairY(int a, int b) { return 0.5f * (SlotY(a) + SlotY(b)); }

// Makes an empty bracket slot centred on a point measured from the bottom-left corner. The fill
// equals the default emptyColor of PortraitImage, and the component needs the image set here to
// have something to draw on.
PortraitImage* Picture(SceneKit& kit, const std::string& name, GameObject* parent, Vec2 at) {
  engine::Image* img = kit.UiImage(name, parent, {0.12f, 0.14f, 0.24f, 0.85f}, {0.0f, 0.0f}, at, Vec2(kPicture),
                                   ImageShape::RoundedRect, 22);
  auto* p = img->gameObject().AddComponent<PortraitImage>();
  p->image = img;
  return p;
}

// Draws a horizontal or vertical bar 6 pixels thick; a slanted pair of points would give a filled
// box instead. The added 6 also extends the bar 3 pixels past each end, so that bars meeting at a
// corner leave no notch. From x 206 to 300 the bar is 100 wide and 6 high.
void Line(SceneKit& kit, GameObject* parent, Vec2 from, Vec2 to) {
  const Color c{1.0f, 1.0f, 1.0f, 0.6f};
  const Vec2 mid = 0.5f * (from + to);
  const Vec2 size{std::max(6.0f, std::abs(to.x - from.x) + 6.0f), std::max(6.0f, std::abs(to.y - from.y) + 6.0f)};
  kit.UiImage("Bracket line", parent, c, {0.0f, 0.0f}, mid, size, ImageShape::Rect, 21);
}

// The lines of a knockout bracket from the pictures of a pair (centres a and b) to the picture
// of its winner (centre to, one column on): a stub from each, a bar joining them, a stub on.
void JoinPair(SceneKit& kit, GameObject* parent, Vec2 a, Vec2 b, Vec2 to, float picture) {
  // Only a.x is used for the pair's right edge, so a and b must share a column. For a at 150 and
  // to at 450 the edges are 206 and 394, and the vertical bar stands at 300.
  const float right = a.x + picture * 0.5f, left = to.x - picture * 0.5f;
  const float joint = 0.5f * (right + left);
  Line(kit, parent, {right, a.y}, {joint, a.y});
  Line(kit, parent, {right, b.y}, {joint, b.y});
  Line(kit, parent, {joint, a.y}, {joint, b.y});
  // Touches the vertical bar only if to.y lies between a.y and b.y, as it does for midpoints.
  Line(kit, parent, {joint, to.y}, {left, to.y});
}

}  // namespace

void DanceSceneBuilder::Build(engine::Scene& scene) const {
  SceneKit kit(scene);
  const Color white{1, 1, 1, 1};
  const Color gold{1.0f, 0.82f, 0.25f, 1.0f};

  GameObject* controller = kit.Empty("DanceScene");
  auto* dance = controller->AddComponent<DanceScene>();
  dance->nextScene = std::string(SceneNames::Game);
  dance->duration = 4.0f;
  dance->revealDelay = 0.3f;
  dance->indicatorSpeed = 420.0f;
  dance->winFog = {0.98f, 0.8f, 0.45f, 1.0f};
  dance->loseFog = {0.3f, 0.34f, 0.45f, 1.0f};
  dance->winMat = MakeMaterial("Stage win", {0.95f, 0.7f, 0.3f, 1});
  dance->loseMat = MakeMaterial("Stage lose", {0.36f, 0.4f, 0.52f, 1});
  dance->tournamentNames = {
      {"Sunrise Open", {1.0f, 0.85f, 0.3f, 1}},      {"Harbour Cup", {0.45f, 0.85f, 1.0f, 1}},
      {"Desert Masters", {1.0f, 0.6f, 0.3f, 1}},     {"Alpine Classic", {0.85f, 0.95f, 1.0f, 1}},
      {"Royal Championship", {0.8f, 0.55f, 1.0f, 1}},
  };

  // --- stage and dancers ---
  GameObject* cam = kit.Empty("Main Camera", nullptr, {0.0f, 1.6f, 5.6f});
  // The half turn points the camera from z = 5.6 down the negative z axis, towards the dancers at
  // 0 and the backdrop at -5. Models face +z at yaw 0, so the dancers look at the camera.
  cam->transform().SetRotation(engine::Euler(8.0f, 180.0f, 0.0f));
  cam->AddComponent<engine::Camera>()->fieldOfView = 55.0f;
  auto stage = MakeMaterial("Stage", {0.6f, 0.6f, 0.65f, 1});
  GameObject* floor = kit.Shape("Stage floor", PrimitiveShape::Plane, stage, Vec3(0.0f), {30.0f, 1.0f, 30.0f});
  GameObject* back = kit.Shape("Backdrop", PrimitiveShape::Box, stage, {0.0f, 4.0f, -5.0f}, {30.0f, 8.0f, 0.5f});
  // Floor and backdrop are listed together so that the result's material can be put on both.
  dance->renderers = {floor->GetComponent<engine::MeshRenderer>(), back->GetComponent<engine::MeshRenderer>()};
  const CharacterModel me = CharacterModel::Build(kit, "Player dancer", nullptr, {-0.9f, 0.0f, 0.0f}, 15.0f, {.player = true});
  const CharacterModel them = CharacterModel::Build(kit, "Opponent dancer", nullptr, {0.9f, 0.0f, 0.0f}, -15.0f, {});
  dance->player = kit.AddAnimator(kit.Empty("Dance", me.root), "dance");
  dance->opponent = kit.AddAnimator(kit.Empty("Dance", them.root), "dance");
  dance->winAudio = kit.Empty("Win jingle", controller)->AddComponent<engine::AudioSource>();
  dance->winAudio->clip = "win jingle";
  dance->loseAudio = kit.Empty("Lose jingle", controller)->AddComponent<engine::AudioSource>();
  dance->loseAudio->clip = "lose jingle";

  // --- the bracket characters, off stage, each filmed into its picture ---
  GameObject* studio = kit.Empty("Bracket studio", nullptr, {0.0f, 0.0f, 40.0f});
  // The studio lies at z = 40, behind the stage camera, so these figures stay out of its view.
  // They stand 2 units apart, which puts slot 7 at x = 14 within the studio.
  for (int k = 0; k < DanceScene::kBracketSlots; ++k) {
    CharacterModel::Options o;
    // Slot 0 is the player and wears the selected outfit; the other seven wait until they are
    // dressed explicitly, because their outfit numbers come from the bracket draw.
    o.player = k == 0;
    o.dontUpdateOnAwake = k != 0;
    const CharacterModel c = CharacterModel::Build(kit, "Bracket " + std::to_string(k), studio,
                                                   {2.0f * static_cast<float>(k), 0.0f, 0.0f}, 180.0f, o);
    auto* portrait = c.root->AddComponent<CharacterPortrait>();
    portrait->subject = c.outfit;
    portrait->player = o.player;
    // Outfit and portrait are appended in the same pass, so index k names one bracket slot in both
    // lists.
    dance->characters.push_back(c.outfit);
    dance->characterTextures.push_back(portrait);
  }

  // --- results panel ---
  GameObject* canvas = kit.UiObject("Canvas", nullptr, {0.5f, 0.5f}, {0, 0}, {1080, 1920});
  GameObject* main = kit.UiObject("Results panel", canvas, {0.5f, 0.5f}, {0, 0}, {1080, 1920});
  dance->mainPanel = kit.AddAnimator(main, "fadeout");
  dance->title = kit.UiText("Title", main, "", {0.5f, 0.86f}, {0, 0}, 130, white);
  dance->titleAnim = kit.AddAnimator(&dance->title->gameObject(), "title");
  dance->score = kit.UiText("Score", main, "", {0.5f, 0.78f}, {0, 0}, 96, gold);
  // Above the advert banner along the bottom edge.
  kit.UiText("Tap hint", main, "Tap to continue", {0.5f, 0.2f}, {0, 0}, 48, white);
  kit.UiImage("Timer back", main, {0.05f, 0.05f, 0.08f, 0.55f}, {0.5f, 0.16f}, {0, 0}, {640, 36});
  // Slightly smaller than its backing, leaving a rim of 5 pixels at the sides and 4 above and
  // below.
  dance->bar = kit.UiImage("Timer bar", main, {1.0f, 0.82f, 0.25f, 1.0f}, {0.5f, 0.16f}, {0, 0}, {630, 28},
                           ImageShape::RoundedRect, 1);

  // --- tournament panel ---
  GameObject* info = kit.UiObject("Tournament panel", canvas, {0.5f, 0.5f}, {0, 0}, {1080, 1920}, 20);
  dance->tournamentInfo = info;
  kit.UiImage("Panel shade", info, {0.04f, 0.05f, 0.12f, 0.4f}, {0.5f, 0.5f}, {0, 0}, {1080, 1920}, ImageShape::Rect, 20);
  dance->tournamentTitle = kit.UiText("Tournament title", info, "", {0.5f, 0.9f}, {0, 0}, 92, white, 21);
  dance->tournamentSmallLabel = kit.UiText("Tournament number", info, "", {0.5f, 0.85f}, {0, 0}, 48, white, 21);

  GameObject* bracket = kit.UiObject("Bracket", info, {0.5f, 0.5f}, {0, 0}, {1080, 1920}, 21);
  dance->tournamentGroup = bracket->AddComponent<engine::CanvasGroup>();
  // The card the bracket is drawn on, from below the last slot to above the round names.
  const float cardBottom = SlotY(DanceScene::kBracketSlots - 1) - kPicture * 0.5f - 40.0f;
  // The card runs from 566 - 56 - 40 = 470 up to 1580, which makes it 1110 high and centred at
  // 1025. Both edges follow the slot constants, so moving the slots moves the card too.
  const float cardTop = kTopSlotY + 160.0f;
  kit.UiImage("Bracket card", bracket, {0.13f, 0.16f, 0.3f, 0.55f}, {0.0f, 0.0f}, {540.0f, 0.5f * (cardBottom + cardTop)},
              {1000.0f, cardTop - cardBottom}, ImageShape::RoundedRect, 21);
  const char* heads[3] = {"Quarter-final", "Semi-final", "Final"};
  for (int r = 0; r < 3; ++r)
    kit.UiText(heads[r], bracket, heads[r], {0.0f, 0.0f}, {kColumnX[r], kTopSlotY + 110.0f}, 36, white, 22);
  for (int k = 0; k < DanceScene::kBracketSlots; ++k) {
    PortraitImage* p = Picture(kit, "First round " + std::to_string(k), bracket, {kColumnX[0], SlotY(k)});
    // First-round pictures get their portraits at once and are not added to dance->images; those
    // of later rounds start empty and are.
    p->SetTexture(dance->characterTextures[static_cast<size_t>(k)]);
  }
  // The pairs must agree with the slots TournamentProgress draws from: 2 or 3 for the player's
  // semi-final opponent, 4 or 5 for the top and 6 or 7 for the bottom. The four heights come to
  // 1359, 1115, 871 and 627.
  const Vec2 middle[4] = {{kColumnX[1], PairY(0, 1)}, {kColumnX[1], PairY(2, 3)}, {kColumnX[1], PairY(4, 5)},
                          {kColumnX[1], PairY(6, 7)}};
  // Each finalist sits midway between its two semi-finalists, at 1237 and 749, and the trophy
  // midway between those, at 993.
  const Vec2 final[2] = {{kColumnX[2], 0.5f * (middle[0].y + middle[1].y)}, {kColumnX[2], 0.5f * (middle[2].y + middle[3].y)}};
  const Vec2 trophy{960.0f, 0.5f * (final[0].y + final[1].y)};
  for (int i = 0; i < 4; ++i) {
    JoinPair(kit, bracket, {kColumnX[0], SlotY(2 * i)}, {kColumnX[0], SlotY(2 * i + 1)}, middle[i], kPicture);
    // The four middle pictures become images 0 to 3 and the two finalists 4 and 5, so the loops
    // must keep this order.
    dance->images.push_back(Picture(kit, "Middle layer " + std::to_string(i), bracket, middle[i]));
  }
  for (int i = 0; i < 2; ++i) {
    JoinPair(kit, bracket, middle[2 * i], middle[2 * i + 1], final[i], kPicture);
    dance->images.push_back(Picture(kit, "Final " + std::to_string(i), bracket, final[i]));
  }
  // The trophy is 120 wide but joined as if it were a picture of 112, so the last line ends just
  // inside its box rather than short of it.
  JoinPair(kit, bracket, final[0], final[1], trophy, kPicture);
  kit.UiImage("Trophy", bracket, gold, {0.0f, 0.0f}, trophy, {120, 140}, ImageShape::Cup, 22);
  // The marker stands left of the player's picture in the round it is in.
  const Vec2 targets[3] = {{kColumnX[0], SlotY(0)}, middle[0], final[0]};
  // The targets follow the player's path through slot 0, middle 0 and final 0. In the first column
  // the x is 150 - 56 - 30 = 64, so the 48 wide marker ends at 88, clear of the picture's edge at
  // 94.
  for (int r = 0; r < 3; ++r)
    dance->targets.push_back(kit.Empty("Marker target " + std::to_string(r), bracket,
                                       {targets[r].x - kPicture * 0.5f - 30.0f, targets[r].y, 0.0f}));
  engine::Image* marker = kit.UiImage("Player marker", bracket, gold, {0.0f, 0.0f}, {0, 0}, {48, 48}, ImageShape::Diamond, 24);
  // From here the marker is placed through its transform, not through the position given to
  // UiImage, so moving the transform between targets moves the picture.
  marker->gameObject().AddComponent<UiFollowTransform>();
  // Without this starting position the marker would first appear wherever its transform was
  // created.
  marker->transform().SetPosition(dance->targets[0]->transform().position());
  dance->playerIndicator = &marker->gameObject();

  GameObject* cupView = kit.UiObject("Cup view", info, {0.5f, 0.5f}, {0, 0}, {1080, 1920}, 21);
  dance->cupGroup = cupView->AddComponent<engine::CanvasGroup>();
  // Bracket and cup view fill the same area; the cup view starts transparent so that the bracket
  // is what shows first.
  dance->cupGroup->alpha = 0.0f;
  // Under the tournament's name, and the cup at the dancers' feet: both clear of the dancers.
  kit.UiText("Champion", cupView, "Champion!", {0.5f, 0.79f}, {0, 0}, 96, gold, 22);
  auto* cup = cupView->AddComponent<Cup>();
  const Color cups[] = {gold, {0.8f, 0.84f, 0.9f, 1}, {0.85f, 0.55f, 0.3f, 1}, {0.9f, 0.3f, 0.4f, 1}, {0.3f, 0.85f, 0.6f, 1}};
  // All five cups share one spot, and the order of the colours gives each its index in Cup::cups.
  for (const Color& c : cups)
    cup->cups.push_back(&kit.UiImage("Cup", cupView, c, {0.5f, 0.3f}, {0, 0}, {190, 220}, ImageShape::Cup, 22)->gameObject());
  // Sits on the panel itself, outside both canvas groups, so fading the bracket or the cup view
  // leaves it alone. The handler keeps a plain pointer to the controller, which therefore has to
  // exist for as long as the button can be pressed.
  dance->bonusButton = &kit.UiButton("Bonus button", info, "Bonus round", {0.5f, 0.2f}, {0, 0}, {520, 150},
                                     [dance] { dance->LoadBonus(); }, 25)->gameObject();

  GameObject* fade = kit.UiObject("Transition", canvas, {0.5f, 0.5f}, {0, 0}, {1080, 1920}, 40);
  fade->AddComponent<engine::Image>(Color{0.05f, 0.05f, 0.1f, 1.0f}, ImageShape::Rect);
  dance->transition = kit.AddAnimator(fade, "fade");
}

}  // namespace game
