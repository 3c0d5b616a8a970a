#pragma once
// The match controller of a match scene ("Game scene", or "Bonus" with `bonus` set): keeps the
// score to 3, turns the court's reports into points, runs the sequence after every point, hands
// out the serve, and ends the match with a MatchInfo for the results scene. It alone changes the
// score. The bonus round, court colours, the sound and vibration settings and the kill-bar offer
// live here too.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/audio_source.h"
#include "engine/render/material.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/prefab.h"
#include "engine/scene/ref.h"
#include "engine/ui/text.h"
#include "game/match/match_log.h"
#include "game/shared/color_scheme.h"

namespace game {

class Ball;
class CameraMovement;
class Opponent;
class Player;
class VisitorSpawner;

class GameManager final : public engine::Component {
 public:
  // The game speed of a match.
  static constexpr float kTimeScale = 1.3f;
  // Points that win a match.
  static constexpr int kPointsToWin = 3;

  bool playerServeOnly = false;                       // the player serves every point
  engine::Ref<engine::Animator> transition;           // full-screen transition: trigger "transition"
  engine::Ref<engine::Animator> cameraZoom;           // trigger "zoom" at match end
  engine::Ref<engine::GameObject> canvas;             // root of the match interface
  engine::Ref<VisitorSpawner> visitors;               // the crowd
  engine::Ref<CameraMovement> cameraMovement;         // not read by the match logic
  engine::PrefabRef ball;                             // ball template, copied at the first serve
  engine::Ref<Player> player;
  engine::Ref<Opponent> opponent;
  engine::Ref<engine::GameObject> spawnPos;           // where a serve puts the ball
  engine::Ref<engine::GameObject> opponentSpawnPos;   // where the opponent's serve puts it
  engine::Ref<engine::Animator> countDown;            // trigger "Countdown" before the opponent serves
  engine::Ref<engine::GameObject> scoreCamTarget;     // not read by the match logic
  std::vector<engine::Ref<engine::GameObject>> confetti;  // shown one by one on a won point
  engine::Ref<engine::Text> playerPointsLabel;
  engine::Ref<engine::Text> opponentPointsLabel;
  engine::Ref<engine::Animator> playerPointsAnim;     // trigger "Effect"
  engine::Ref<engine::Animator> opponentPointsAnim;   // trigger "Effect"
  engine::Ref<engine::Animator> matchPoint;           // match point banner: trigger "Show"
  engine::Color streakColor{1.0f};                    // not read by the match logic
  engine::Color streakGoneColor{1.0f};                // not read by the match logic
  std::vector<ColorScheme> colorSchemes;              // one picked per match
  engine::MaterialRef floor;
  engine::MaterialRef stadium;
  engine::MaterialRef court;
  engine::Ref<engine::AudioSource> scorePointAudio;
  engine::Ref<engine::AudioSource> losePointAudio;
  engine::Ref<engine::AudioSource> matchPointAudio;
  engine::Ref<engine::GameObject> audioLine;          // strike line over the sound button
  engine::Ref<engine::GameObject> vibrateLine;        // strike line over the vibration button
  engine::Ref<engine::Animator> pausePanel;           // boolean "Show"
  engine::Ref<engine::GameObject> characterAvailableIcon;  // shown from characterAvailableAt diamonds
  bool bonus = false;                                 // the bonus round
  engine::Ref<engine::Animator> bonuspopup;           // trigger "Play"
  engine::Ref<engine::Text> bonuspopupLabel;
  engine::Ref<engine::Text> diamondsLabel;            // diamonds collected in the bonus round
  engine::Ref<engine::Animator> diamondLabelAnim;     // trigger "Play"
  int32_t maxBonusTargets = 8;                        // ceiling of the bonus round's length
  int32_t characterAvailableAt = 20;                  // the badge's balance (the shop's price when tuned)
  int32_t bonusTargetDiamonds = 1;                    // diamonds paid per target of the bonus round

  // Targets hit in the bonus round; each pays bonusTargetDiamonds.
  int32_t bonusDiamonds = 0;

  // --- operations ---
  // Puts a ball at spawnPos, creating it at the first serve and reusing it afterwards.
  void Serve();
  void CourtTriggered(bool net);
  void FireBall();
  void Out();
  // The end-of-match sequence (started by the caller).
  engine::Sequence Done(bool wonMatch);
  void Pause();
  void CharacterSelection();
  void SetAudio(bool change);
  void SetHaptic(bool change);
  void AddBonus();
  void UpdatePlayerKillBar();
  void SetColorScheme();
  engine::Sequence BonusDone();
  engine::Sequence UpdateDiamondLabel();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // --- read by the opponent, the player, tests and the headless summary ---
  int32_t playerPoints() const { return playerPoints_; }
  int32_t opponentPoints() const { return opponentPoints_; }
  bool resetting() const { return resetting_; }
  bool decided() const { return decided_; }
  bool useHapticFeedback() const { return useHapticFeedback_; }
  bool paused() const { return paused_; }
  Ball* ballScript() const;
  engine::GameObject* newBall() const { return newBall_.get(); }
  MatchLog& log() { return log_; }
  const MatchLog& log() const { return log_; }

 private:
  void WinPoint();
  void LosePoint();
  engine::Sequence CheckAndReset(bool wonPoint);
  engine::Sequence LoseDance(bool wonPoint);
  engine::Sequence OpponentServe();
  engine::Sequence Freeze(bool freeze);
  void GameOver();
  void InterAdClosed();
  void HideConfetti();

  bool useHapticFeedback_ = false;
  int32_t playerPoints_ = 0;
  int32_t opponentPoints_ = 0;
  engine::Ref<Ball> ballScript_;
  bool resetting_ = false;
  bool playerServe_ = false;
  engine::Ref<engine::GameObject> newBall_;
  bool paused_ = false;
  uint64_t freezeRequest_ = 0;  // a later pause press cancels an earlier pending freeze
  uint64_t adClosedToken_ = 0;
  bool subscribed_ = false;
  bool decided_ = false;            // the match is over; its MatchInfo is (about to be) made
  bool showedInterstitial_ = false; // the interstitial on screen is the one this match end showed
  MatchLog log_;
};

}  // namespace game
