/*
 * Turns reports about the ball into points and drives what follows as timed sequences.
 * CourtTriggered, FireBall and Out note how the point ended and pass it to WinPoint or LosePoint,
 * which start CheckAndReset and LoseDance side by side. CheckAndReset then prepares the next
 * serve, ends the match through Done and GameOver, or hands a bonus round to BonusDone. resetting_
 * keeps a second point sequence from starting while one runs, and decided_ closes the score for
 * good.
 */
#include "game/match/game_manager.h"

#include <string>

#include "engine/anim/particle_system.h"
#include "engine/scene/engine.h"
#include "engine/store/prefs_transaction.h"
#include "framework/core/event/app_event.h"
#include "framework/core/event/event_keys.h"
#include "game/actors/opponent.h"
#include "game/actors/player.h"
#include "game/actors/powerup_ball_spawner.h"
#include "game/ambience/visitor_spawner.h"
#include "game/match/ball.h"
#include "game/progress/saved_progress.h"
#include "game/shared/match_info.h"
#include "game/shared/prefs_keys.h"
#include "game/shared/scene_names.h"
#include "services/ads/ads_manager.h"
#include "services/analytics/analytics_manager.h"

namespace game {

using engine::Wait;

Ball* GameManager::ballScript() const { return ballScript_.get(); }

void GameManager::Awake() {
  engine().screen().SetOrientation(engine::ScreenOrientation::PortraitUpsideDown);
  // The scale belongs to the engine, not to this scene, so another value, such as the 0 set by
  // Freeze, is replaced here.
  if (engine().time().timeScale() != kTimeScale) engine().time().SetTimeScale(kTimeScale);
  if (canvas) canvas->SetActive(true);
}

void GameManager::Start() {
  HideConfetti();
  SetColorScheme();
  if (player) player->SetBar(true);
  SetAudio(false);
  // In the bonus round the label stays hidden until AddBonus shows it at the first target; the
  // character badge is set only in a normal match.
  if (bonus) {
    if (diamondsLabel) diamondsLabel->gameObject().SetActive(false);
  } else if (characterAvailableIcon) {
    characterAvailableIcon->SetActive(SavedProgress::Get(engine().prefs(), PrefsKeys::Diamonds) >= characterAvailableAt);
  }
  services::AdsManager::Inst().StartSdk();
  services::AnalyticsManager::Inst().StartSdk();
  adClosedToken_ = services::AdsManager::Inst().OnInterHandleOnAdClosed.Subscribe([this] { InterAdClosed(); });
  subscribed_ = true;
}

// The subscribed callback captures this, so it must not outlive the component. subscribed_ covers
// a manager destroyed before Start, which has no token to return.
void GameManager::OnDestroy() {
  if (subscribed_) services::AdsManager::Inst().OnInterHandleOnAdClosed.Unsubscribe(adClosedToken_);
  subscribed_ = false;
}

void GameManager::Serve() {
  if (newBall_) {
    // Init clears the inactive flag that CheckAndReset set; without it the reused ball would
    // decide no further point by triggers or ordinary ground contacts.
    if (ballScript_) ballScript_->Init();
    if (spawnPos) newBall_->transform().SetPosition(spawnPos->transform().position());
    return;
  }
  if (!ball || !spawnPos) return;
  engine::GameObject* copy = scene().Instantiate(*ball, spawnPos->transform().position());
  newBall_ = copy;
  ballScript_ = copy->GetComponent<Ball>();
  // The player and the opponent get their references only when a ball is created; a reused ball is
  // the same object, so theirs still hold.
  if (player) {
    player->ball = copy;
    player->ballScript = ballScript_;
  }
  if (opponent) {
    opponent->ball = copy;
    opponent->ballScript = ballScript_;
  }
}

// A missing ball counts as hit by the opponent. Fire is tested before the kill effect, so a ball
// with both is logged as FireBall. The point itself depends only on net and playerHit: the
// player's ball in the net loses (true, true), the player's ball in a court zone wins (false,
// true).
void GameManager::CourtTriggered(bool net) {
  const bool playerHit = ballScript_ && ballScript_->playerHit;
  if (net)
    log_.ending = playerHit ? PointEnding::Net : PointEnding::OpponentNet;
  else if (playerHit && ballScript_->onFire())
    log_.ending = PointEnding::FireBall;
  else if (playerHit && ballScript_->hasKillEffect)
    log_.ending = PointEnding::KillBall;
  else if (playerHit)
    log_.ending = PointEnding::OutOfReach;
  else
    log_.ending = log_.ballReached ? PointEnding::PlayerLate : PointEnding::OpponentWinner;
  // The net costs the last hitter the point; a court zone gives it to the last hitter.
  if (net == playerHit)
    LosePoint();
  else
    WinPoint();
}

void GameManager::FireBall() {
  log_.ending = ballScript_ && ballScript_->onFire() ? PointEnding::FireBall : PointEnding::KillBall;
  WinPoint();
}

void GameManager::Out() {
  log_.ending = PointEnding::Out;
  LosePoint();
}

// Once the match is decided its score is final: nothing more is counted or recorded.
void GameManager::WinPoint() {
  if (decided_) return;
  ++playerPoints_;
  ++log_.pointsWon;
  if (resetting_) return;
  // PointOver files the rally under log_.ending, so the callers set the ending before they come
  // here.
  log_.PointOver();
  StartSequence(CheckAndReset(true));
  StartSequence(LoseDance(true));
}

void GameManager::LosePoint() {
  if (decided_) return;
  ++opponentPoints_;
  ++log_.pointsLost;
  if (resetting_) return;
  log_.PointOver();
  StartSequence(CheckAndReset(false));
  StartSequence(LoseDance(false));
}

void GameManager::HideConfetti() {
  for (auto& c : confetti)
    if (c) c->SetActive(false);
}

engine::Sequence GameManager::CheckAndReset(bool wonPoint) {
  resetting_ = true;
  // resetting_ stays true on this path, because BonusDone leaves the scene by loading a new one.
  if (bonus) {
    StartSequence(BonusDone());
    co_return;
  }
  if (player) {
    engine::Vec3 p = player->transform().position();
    player->SetTarget({0.0f, p.y, p.z});
    if (player->rangeCircle) player->rangeCircle->SetBool("Show", false);
  }
  if (engine().time().timeScale() != kTimeScale) engine().time().SetTimeScale(kTimeScale);
  if (opponent) {
    engine::Vec3 p = opponent->transform().position();
    opponent->SetTarget({0.0f, p.y, p.z}, true);
  }
  if (player) player->SetKillBar(false);
  // Marks the ball as spent, so that it cannot decide another point while the sequence waits.
  if (ballScript_ && !ballScript_->inactive) ballScript_->inactive = true;
  co_await Wait(0.75);

  co_await Wait(0.5);

  if (wonPoint) {
    if (visitors) visitors->Cheer();
    for (auto& c : confetti) {
      if (c) {
        c->SetActive(true);
        if (auto* ps = c->GetComponent<engine::ParticleSystem>()) ps->Play();
      }
      // The wait runs for empty entries too: four entries make a won point 0.6 s longer than a
      // lost one.
      co_await Wait(0.15);
    }
    if (playerPointsAnim) playerPointsAnim->SetTrigger("Effect");
    if (scorePointAudio) scorePointAudio->Play();
  } else {
    if (visitors) visitors->Disbelief();
    if (opponentPointsAnim) opponentPointsAnim->SetTrigger("Effect");
    if (losePointAudio) losePointAudio->Play();
  }
  co_await Wait(1.0 / 6.0);

  if (opponentPointsLabel) opponentPointsLabel->text = std::to_string(opponentPoints_);
  if (playerPointsLabel) playerPointsLabel->text = std::to_string(playerPoints_);
  if (auto* spawner = scene().FindObjectOfType<PowerupBallSpawner>()) spawner->RandomSpawn();
  co_await Wait(0.25);

  if (playerPoints_ >= kPointsToWin || opponentPoints_ >= kPointsToWin) {
    decided_ = true;
    StartSequence(Done(playerPoints_ >= kPointsToWin));
    // A decided match hands out no serve: nothing is played behind the advert, and the scene
    // stays resetting until it is left.
    co_return;
  } else if (playerPoints_ == kPointsToWin - 1 || opponentPoints_ == kPointsToWin - 1) {
    // Either side at 2 of 3 points gets the banner, at 2 - 0 as well as 2 - 2, and the break lasts
    // 2 s instead of 1 s.
    co_await Wait(0.5);
    if (matchPoint) matchPoint->SetTrigger("Show");
    if (matchPointAudio) matchPointAudio->Play();
    co_await Wait(0.5);
    co_await Wait(1.0);
  } else {
    co_await Wait(1.0);
  }

  HideConfetti();
  if (playerServeOnly) {
    if (player) player->SetBar(true);
  } else {
    // playerServe_ starts false and Start has already given the player the first serve, so the
    // opponent serves the second point, the player the third, and so on.
    if (playerServe_) {
      if (player) player->SetBar(true);
    } else {
      StartSequence(OpponentServe());
    }
    playerServe_ = !playerServe_;
  }
  co_await Wait(1.0);

  // Comes 1 s after the serve was handed out, well before OpponentServe brings the ball into play
  // at 3.28 s.
  resetting_ = false;
}

engine::Sequence GameManager::LoseDance(bool wonPoint) {
  if (bonus) co_return;
  // The side that lost the point dances.
  engine::Ref<engine::Animator> normal, dance;
  // Only the references are chosen here; if that side is absent both stay empty and the sequence
  // just waits.
  if (wonPoint && opponent) {
    normal = opponent->anim;
    dance = opponent->anim_dance;
  } else if (!wonPoint && player) {
    normal = player->anim;
    dance = player->anim_dance;
  }
  if (normal) normal->SetEnabled(false);
  if (dance) dance->SetEnabled(true);
  co_await Wait(5.0);
  if (dance) dance->SetEnabled(false);
  if (normal) normal->SetEnabled(true);
}

engine::Sequence GameManager::OpponentServe() {
  if (countDown) countDown->SetTrigger("Countdown");
  co_await Wait(3.0);
  if (opponent) {
    StartSequence(opponent->JustHit());
    if (opponent->anim) opponent->anim->SetTrigger("Serve");
  }
  co_await Wait(0.28);
  // Serve must come before HitBall: for a new ball it is what gives the opponent its reference.
  // The 0.28 s lets the serve animation start first.
  Serve();
  if (opponent) opponent->HitBall(true, opponentSpawnPos.get());
}

engine::Sequence GameManager::Done(bool wonMatch) {
  if (transition) transition->SetTrigger("transition");
  if (cameraZoom) cameraZoom->SetTrigger("zoom");
  co_await Wait(0.25);
  // The result is complete before GameOver, which may load the next scene at once, and its holder
  // survives that load. The player's points come first, as in "3 - 1".
  engine::GameObject* holder = scene().CreateObject("MatchInfo");
  holder->SetSurvivesSceneLoad(true);
  auto* info = holder->AddComponent<MatchInfo>();
  info->won = wonMatch;
  info->scoreText = std::to_string(playerPoints_) + " - " + std::to_string(opponentPoints_);
  GameOver();
}

void GameManager::GameOver() {
  auto& ads = services::AdsManager::Inst();
  if (ads.IsCanShowInterstitial()) {
    // Set before the advert is shown, so that its close is recognised however soon it is reported.
    // The close then loads the scene in place of the branch below.
    showedInterstitial_ = true;
    ads.ShowInterstitial();
  } else {
    engine().scenes().LoadScene(SceneNames::Dance);
  }
}

// Only the close of the advert this scene showed at its match end leads on; another one closed
// (the test panel's, or one closed mid-match) leaves the match alone.
void GameManager::InterAdClosed() {
  if (!showedInterstitial_) return;
  showedInterstitial_ = false;
  engine().scenes().LoadScene(SceneNames::Dance);
}

void GameManager::Pause() {
  if (!pausePanel) return;
  const bool show = !pausePanel->GetBool("Show");
  pausePanel->SetBool("Show", show);
  StartSequence(Freeze(show));
}

engine::Sequence GameManager::Freeze(bool freeze) {
  // Each press supersedes the freezes still pending, so that an unpause within the panel's
  // 1/3 s never leaves the game frozen behind a hidden panel.
  const uint64_t request = ++freezeRequest_;
  // The flag changes at the press, while time stops only after the wait.
  paused_ = freeze;
  if (!freeze) {
    engine().time().SetTimeScale(kTimeScale);
    co_return;
  }
  co_await Wait(1.0 / 3.0);
  // Pausing makes request 1; unpausing during the wait makes it 2, so the first sequence wakes,
  // finds 1 != 2 and leaves time running.
  if (request == freezeRequest_) engine().time().SetTimeScale(0.0f);
}

// Not once the match is decided: its result must reach the results scene, not travel to the shop.
void GameManager::CharacterSelection() {
  if (decided_) return;
  engine().scenes().LoadScene(SceneNames::PlayerShop);
}

void GameManager::AddBonus() {
  ++bonusDiamonds;
  if (scorePointAudio) scorePointAudio->Play();
  if (diamondsLabel && !diamondsLabel->gameObject().activeSelf()) diamondsLabel->gameObject().SetActive(true);
  const int b = SavedProgress::Get(engine().prefs(), PrefsKeys::BonusMax);
  // The stored level sets the length: at level 0 the first two targets update the label and the
  // third ends the round.
  if (bonusDiamonds < b + 3) {
    StartSequence(UpdateDiamondLabel());
  } else {
    // A ball lost from here on starts no CheckAndReset, which would start BonusDone again.
    resetting_ = true;
    if (diamondsLabel) diamondsLabel->gameObject().SetActive(false);
    StartSequence(BonusDone());
  }
}

engine::Sequence GameManager::UpdateDiamondLabel() {
  if (diamondLabelAnim) diamondLabelAnim->SetTrigger("Play");
  co_await Wait(1.0 / 6.0);
  if (diamondsLabel) diamondsLabel->text = std::to_string(bonusDiamonds * bonusTargetDiamonds);
}

engine::Sequence GameManager::BonusDone() {
  auto& prefs = engine().prefs();
  const int32_t pay = bonusDiamonds * bonusTargetDiamonds;
  {
    // The round's pay and the next round's level are one change.
    engine::PrefsTransaction change(prefs);
    prefs.SetInt(PrefsKeys::Diamonds, SavedProgress::Get(prefs, PrefsKeys::Diamonds) + pay);
    const int level = SavedProgress::Get(prefs, PrefsKeys::BonusMax);
    // The level rises however the round ended, even with no target hit. With a maximum of 8 it
    // stops at 5, which makes the longest round 5 + 3 = 8 targets.
    if (level < maxBonusTargets - 3) prefs.SetInt(PrefsKeys::BonusMax, level + 1);
  }
  if (bonuspopupLabel) bonuspopupLabel->text = std::string("+").append(std::to_string(pay));
  if (bonuspopup) bonuspopup->SetTrigger("Play");
  co_await Wait(1.0);
  if (transition) transition->SetTrigger("transition");
  co_await Wait(0.25);
  framework::AppEvent::BroadCastEvent(framework::EventKeys::Interstital);
  engine().scenes().LoadScene(SceneNames::Game);
}

void GameManager::UpdatePlayerKillBar() {
  if (!player) return;
  // The upper bound is exclusive, so one value in ten offers the kill bar and the other nine
  // withdraw it.
  player->SetKillBar(engine().random().Range(0, 10) == 0);
}

void GameManager::SetColorScheme() {
  // An empty list has no valid index to pick, so the materials keep their colours.
  if (colorSchemes.empty()) return;
  const ColorScheme& s = colorSchemes[engine().random().Range(0, static_cast<int>(colorSchemes.size()))];
  if (floor) floor->color = s.floor;
  if (stadium) stadium->color = s.background;
  if (court) court->color = s.court;
}

// The stored value means muted: 0 is sound on, 1 is off. With change false the stored setting is
// only applied, as Start does; with true it is flipped and saved first.
void GameManager::SetAudio(bool change) {
  auto& prefs = engine().prefs();
  int a = prefs.GetInt(PrefsKeys::Audio);
  if (change) {
    a = a == 0 ? 1 : 0;
    prefs.SetInt(PrefsKeys::Audio, a);
  }
  if (audioLine) audioLine->SetActive(a == 1);
  engine().audio().SetVolume(a != 0 ? 0.0f : 1.0f);
}

void GameManager::SetHaptic(bool change) {
  auto& prefs = engine().prefs();
  int a = prefs.GetInt(PrefsKeys::Haptic);
  if (change) {
    a = a == 0 ? 1 : 0;
    prefs.SetInt(PrefsKeys::Haptic, a);
  }
  if (vibrateLine) vibrateLine->SetActive(a == 1);
  // Same convention as the sound: a stored 0 means vibration is on.
  useHapticFeedback_ = a == 0;
}

}  // namespace game
