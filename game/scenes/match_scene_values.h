#pragma once
// Every value of the match scenes that the rules leave to the scene, in one place.
// Units are metres and seconds; the net stands at z = 0, the player near z = +9, the opponent
// near z = −9, and the centre line is x = 0.

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "game/ambience/text_state.h"
#include "game/shared/color_scheme.h"

namespace game {

struct MatchSceneValues {
  // Court.
  float courtHalfWidth = 4.1f;
  float courtHalfLength = 10.5f;     // baselines at ±10.5; the court zones start there
  float netHeight = 0.9f;
  float netTriggerDepth = 0.3f;      // thin: fast balls are found by the swept trigger test
  float zoneDepth = 3.5f;            // court zones from the baseline outward
  float zoneHeight = 9.0f;

  // Ball.
  float ballRadius = 0.12f;
  float ballMass = 0.06f;
  float ballBounciness = 0.7f;
  engine::Vec3 spawnPos{0.35f, 1.9f, 8.6f};          // the player's serve
  engine::Vec3 opponentSpawnPos{-0.35f, 1.9f, -8.6f};  // the opponent's serve

  // Player.
  engine::Vec3 playerStart{0.0f, 0.0f, 9.0f};
  float playerSpeed = 7.5f;
  float playerTurnSpeed = 10.0f;
  float ballRange = 1.2f;
  float playerForce = 20.0f;
  float playerUpForce = 9.5f;
  float playerMoveRange = 3.2f;
  float powerbarSpeedMin = 2.4f;
  float powerbarSpeedMax = 3.0f;
  float powerbarMaxSlowdown = 3.0f;
  float swipeSensitivity = 1.0f;
  float timeScaleTest = 0.35f;

  // Opponent.
  engine::Vec3 opponentStart{0.0f, 0.0f, -9.0f};
  float opponentSpeed = 3.2f;
  float opponentTurnSpeed = 10.0f;
  float opponentForce = 16.0f;
  float opponentUpForce = 8.0f;
  float opponentMoveRange = 3.2f;
  engine::Vec3 servePointOffset{0.0f, 1.1f, 0.4f};  // from the opponent's start
  engine::Vec3 opponentReachBox{3.4f, 3.4f, 1.0f};   // its trigger volume, centred 1.7 up

  // Camera: the follow view from behind and above the player with a long lens, so that the player
  // stands in the lower part of the screen about a fifth of its height tall, the far court is
  // large below the score and little of the stands is in view. The follow view keeps the pitch it
  // starts with once that is steep enough, so the scene pose sets it.
  float camDistance = -4.6f;
  float camHeight = 7.4f;
  float camDistanceNoMove = -4.5f;
  float camHeightNoMove = 9.6f;
  float camSmoothness = 0.06f;  // a quick runner: a longer lag takes him to the side of the long lens
  float camRotationForce = 0.8f;  // a long lens: a small turn toward the middle keeps the player in view
  float camZoomHeightMultiplier = 1.15f;  // the serving view: a little higher
  float camFieldOfView = 58.0f;
  bool camIsMove0 = true;
  float camPitch = 37.5f;

  // Match.
  bool playerServeOnly = false;
  int maxBonusTargets = 8;
  int confettiCount = 3;
  float praiseDuration = 1.0f;

  std::vector<ColorScheme> colorSchemes{
      {{0.22f, 0.55f, 0.32f, 1}, {0.16f, 0.26f, 0.42f, 1}, {0.20f, 0.45f, 0.75f, 1}},
      {{0.78f, 0.42f, 0.27f, 1}, {0.30f, 0.20f, 0.35f, 1}, {0.86f, 0.52f, 0.33f, 1}},
      {{0.30f, 0.62f, 0.40f, 1}, {0.18f, 0.35f, 0.30f, 1}, {0.38f, 0.70f, 0.45f, 1}},
      {{0.35f, 0.38f, 0.62f, 1}, {0.14f, 0.15f, 0.30f, 1}, {0.45f, 0.35f, 0.70f, 1}},
      {{0.55f, 0.60f, 0.64f, 1}, {0.20f, 0.24f, 0.30f, 1}, {0.15f, 0.58f, 0.62f, 1}},
  };

  std::vector<TextState> praise{
      {{"Nice", "Good"}, {0.85f, 0.85f, 0.9f, 1.0f}, 0.0f},
      {{"Great!", "Well played!"}, {0.45f, 0.85f, 1.0f, 1.0f}, 0.5f},
      {{"Excellent!", "Superb!"}, {1.0f, 0.8f, 0.2f, 1.0f}, 0.8f},
      {{"PERFECT!", "Unstoppable!"}, {1.0f, 0.35f, 0.3f, 1.0f}, 0.95f},
  };

  // Crowd: stepped rows behind the far end, the front row first, seats centred on x = 0.
  int crowdRows = 6;
  int crowdSeatsPerRow = 30;         // even rows; odd rows hold one less, set half a seat in
  float crowdSeatSpace = 1.15f;
  float crowdFrontZ = -15.5f;
  float crowdRowDepth = 1.0f;        // each row further back (−z) ...
  float crowdFrontHeight = 0.3f;
  float crowdRowRise = 0.6f;         // ... and this much higher
  float crowdJitter = 0.15f;
  engine::Vec3 crowdRotation{0.0f};  // facing +z, toward the court
  float kidSize = 0.7f;
  float kidOffset = 0.25f;
  std::vector<engine::Color> crowdPants{
      {0.15f, 0.2f, 0.35f, 1}, {0.3f, 0.3f, 0.32f, 1}, {0.45f, 0.35f, 0.25f, 1}, {0.1f, 0.1f, 0.12f, 1}};
  std::vector<engine::Color> crowdShirts{{0.9f, 0.3f, 0.3f, 1}, {0.3f, 0.6f, 0.9f, 1}, {0.95f, 0.85f, 0.3f, 1},
                                         {0.35f, 0.75f, 0.4f, 1}, {0.95f, 0.95f, 0.95f, 1}, {0.6f, 0.35f, 0.8f, 1}};
  std::vector<engine::Color> crowdSkinTones{
      {0.98f, 0.84f, 0.7f, 1}, {0.9f, 0.7f, 0.55f, 1}, {0.7f, 0.5f, 0.35f, 1}, {0.45f, 0.3f, 0.2f, 1}};
  std::vector<engine::Color> crowdShoes{{0.1f, 0.1f, 0.1f, 1}, {0.95f, 0.95f, 0.95f, 1}, {0.5f, 0.3f, 0.2f, 1}};
  std::vector<engine::Color> crowdHats{{0.9f, 0.2f, 0.2f, 1}, {0.2f, 0.3f, 0.8f, 1}, {0.95f, 0.95f, 0.9f, 1}};

  // Power-ups: the band they appear in, over the opponent's half where the player's shots fly.
  engine::Vec3 powerupSpawnerPos{0.0f, 1.4f, -3.5f};
  float powerupRange = 2.5f;
  int powerupChance = 4;
  float powerupRadius = 0.7f;

  // Referee, on a high chair beside the net.
  engine::Vec3 refereePos{5.6f, 1.6f, 0.0f};

  // Finger trail: elements and their size in design pixels.
  int fingerTrailLength = 8;
  float fingerTrailSize = 56.0f;

  // Effects.
  float outDriftSpeed = 0.8f;        // the out effect rises as it fades
  int shardCount = 4;                // pieces of a shattered target
  float shardForce = 30.0f;          // base push of each piece (a plain force over one step)
};

}  // namespace game
