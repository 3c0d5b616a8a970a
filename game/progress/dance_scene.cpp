/*
 * Turns one match result into saved progress and a timed results show. Awake takes the result,
 * Start applies it to the prefs and the scene, and Update waits for a tap or a full bar before
 * starting Continue. After a loss that loads the next scene; after a win it opens the panel, where
 * AssignTextures and Update work side by side through indicatorTarget_ and moveIndicator_.
 */
#include "game/progress/dance_scene.h"

#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "engine/store/prefs_transaction.h"
#include "game/progress/saved_progress.h"
#include "game/progress/tournament_progress.h"
#include "game/shared/match_info.h"
#include "game/shared/prefs_keys.h"
#include "game/shared/scene_names.h"
#include "services/localization/language_setting.h"

namespace game {

void DanceScene::Awake() {
  // Update starts Continue only while this panel is hidden, so it has to begin hidden.
  if (tournamentInfo) tournamentInfo->SetActive(false);
  if (bonusButton) bonusButton->SetActive(false);
  // One match result is consumed per visit: the newest record; any other is stale and removed, so
  // that no result is ever counted twice.
  const std::vector<MatchInfo*> records = scene().FindObjectsOfType<MatchInfo>(true);
  if (!records.empty()) {
    const MatchInfo* info = records.back();
    won_ = info->won;
    if (score) score->text = info->scoreText;
  }
  for (MatchInfo* record : records) scene().Destroy(&record->gameObject());
}

void DanceScene::Start() {
  if (bar) bar->SetFillAmount(0.0f);
  if (won_)
    StartWon();
  else
    StartLost();
  if (auto* jingle = (won_ ? winAudio : loseAudio).get()) jingle->Play();
  if (titleAnim) titleAnim->SetBool("Won", won_);
  const engine::MaterialRef& m = won_ ? winMat : loseMat;
  for (auto& r : renderers)
    if (r && m) r->SetSharedMaterial(m);
}

void DanceScene::StartLost() {
  engine().renderSettings().fogColor = loseFog;
  if (auto* cam = scene().FindObjectOfType<engine::Camera>()) cam->backgroundColor = loseFog;
  if (title) title->text = services::LanguageSetting::Instance().GetText("Keep trying!");
  const int dance = engine().random().Range(1, kDances + 1);
  if (opponent) opponent->SetInteger("Type", dance);
  TournamentProgress(engine().prefs()).RecordLoss();
}

void DanceScene::StartWon() {
  auto& prefs = engine().prefs();
  engine().renderSettings().fogColor = winFog;
  if (auto* cam = scene().FindObjectOfType<engine::Camera>()) cam->backgroundColor = winFog;
  if (title) title->text = services::LanguageSetting::Instance().GetText("Winner");
  const int dance = engine().random().Range(1, kDances + 1);
  if (player) player->SetInteger("Type", dance);

  // The bracket drawn for this tournament and the win that needs it are one change.
  engine::PrefsTransaction change(prefs);
  TournamentProgress progress(prefs);
  // Read before RecordWin, so the title and label below stay with the tournament this match was
  // played in.
  const int t = progress.tournament();
  // A later match of the same tournament keeps the stored bracket. The draw must come before the
  // loop below, which reads the opponents back from the prefs.
  if (progress.matchInTournament() == 0) progress.DrawBracket(engine().random());
  for (int k = 1; k < kBracketSlots && k < static_cast<int>(characters.size()); ++k)
    if (characters[static_cast<size_t>(k)]) characters[static_cast<size_t>(k)]->Initialize(SavedProgress::Get(prefs, PrefsKeys::Opponent(k)));

  if (!tournamentNames.empty()) {
    const int n = static_cast<int>(tournamentNames.size());
    // The second modulo keeps the index in range for a negative count: with 3 names, -1 gives 2
    // and 4 gives 1.
    const TournamentTitle& name = tournamentNames[static_cast<size_t>(((t % n) + n) % n)];
    if (tournamentTitle) {
      tournamentTitle->text = name.name;
      tournamentTitle->color = name.textColor;
      tournamentTitle->shadowColor = {name.textColor.r, name.textColor.g, name.textColor.b, 0.5f};
    }
  }
  if (tournamentSmallLabel)
    tournamentSmallLabel->text = services::LanguageSetting::Instance().GetText("Tournament #") + std::to_string(t + 1);
  // The transaction is still in scope here, so the win is recorded together with the bracket.
  wonTournament_ = progress.RecordWin();
}

void DanceScene::Update() {
  const float dt = engine().time().deltaTime();
  // With a duration of 4, a frame of 0.02 s adds 0.005, so the bar fills in 200 frames. The test
  // also prevents a division by zero.
  if (bar && duration > 0.0f) bar->SetFillAmount(bar->fillAmount() + dt / duration);
  const bool tapped = engine().input().pointerDown();
  const bool full = bar && bar->fillAmount() >= 1.0f;
  // After a win Continue shows the panel, which turns this condition off while the bracket or cup
  // is on view.
  if ((tapped || full) && PanelHidden()) StartSequence(Continue());
  if (moveIndicator_) {
    if (playerIndicator) {
      auto& t = playerIndicator->transform();
      t.SetPosition(engine::MoveTowards(t.position(), indicatorTarget_, dt * indicatorSpeed));
    }
    if (tapped) StartSequence(LoadScene(false));
  }
}

bool DanceScene::PanelHidden() const { return !tournamentInfo || !tournamentInfo->activeSelf(); }

void DanceScene::LoadBonus() { StartSequence(LoadScene(true)); }

engine::Sequence DanceScene::Continue() {
  if (!won_) {
    engine().scenes().LoadScene(nextScene);
    co_return;
  }
  if (tournamentInfo) tournamentInfo->SetActive(true);
  if (mainPanel) mainPanel->SetTrigger("Fade");
  // Returning here leaves moveIndicator_ false, so in the cup view a tap does not load the next
  // scene; LoadBonus does the leaving.
  if (wonTournament_) {
    if (tournamentGroup) tournamentGroup->alpha = 0.0f;
    if (cupGroup) cupGroup->alpha = 1.0f;
    if (bonusButton) bonusButton->SetActive(true);
    co_return;
  }
  // RecordWin has already run in Start, so a saved number of 1 gives 0, the first match.
  StartSequence(AssignTextures(SavedProgress::Get(engine().prefs(), PrefsKeys::TournamentMatchNumber) - 1));
  // At a revealDelay of 0.3 this is 1.5 s, which is when the first-match reveal reaches picture 3.
  // Taps before that do not leave the scene.
  co_await engine::Wait(5.0 * revealDelay);
  moveIndicator_ = true;
}

void DanceScene::Reveal(int picture, int slot) {
  // The slot can come from the prefs, so it is checked at both ends; picture is a constant from
  // AssignTextures and needs only the upper check.
  if (picture >= static_cast<int>(images.size()) || slot < 0 || slot >= static_cast<int>(characterTextures.size()))
    return;
  if (auto* image = images[static_cast<size_t>(picture)].get())
    image->SetTexture(characterTextures[static_cast<size_t>(slot)]);
}

engine::Sequence DanceScene::AssignTextures(int tournamentMatch) {
  auto& prefs = engine().prefs();
  const int middleLayerTop = SavedProgress::Get(prefs, PrefsKeys::MiddleLayerTopCharacter);
  const int middleLayerBottom = SavedProgress::Get(prefs, PrefsKeys::MiddleLayerBottomCharacter);
  // Match 0 walks the marker from target 0 to 1, a later match from target 1 to 2. The marker is
  // first put on the starting target.
  const int targetIndex = tournamentMatch > 0 ? 2 : 1;
  if (targetIndex < static_cast<int>(targets.size()) && targets[static_cast<size_t>(targetIndex)]) {
    indicatorTarget_ = targets[static_cast<size_t>(targetIndex)]->transform().position();
    if (playerIndicator && targets[static_cast<size_t>(targetIndex - 1)])
      playerIndicator->transform().SetPosition(targets[static_cast<size_t>(targetIndex - 1)]->transform().position());
  }
  // In the first match pictures 0 to 3 appear after 2, 3, 4 and 5 delays. In later ones they get
  // no added pause, and just pictures 4 and 5 are spaced out.
  const double delay = tournamentMatch < 1 ? revealDelay : 0.0;
  co_await engine::Wait(2.0 * delay);
  Reveal(0, 0);
  co_await engine::Wait(delay);
  Reveal(1, SavedProgress::Get(prefs, PrefsKeys::MiddleLayerPlayerOpponent));
  co_await engine::Wait(delay);
  Reveal(2, middleLayerTop);
  co_await engine::Wait(delay);
  Reveal(3, middleLayerBottom);
  if (tournamentMatch < 1) co_return;
  co_await engine::Wait(revealDelay);
  Reveal(4, 0);
  co_await engine::Wait(revealDelay);
  // A stored winner of 0 means the top character goes on to picture 5; a non-zero value means the
  // bottom one.
  const int bottomMostTexture = SavedProgress::Get(prefs, PrefsKeys::MiddleLayerWinner) != 0 ? middleLayerBottom : middleLayerTop;
  Reveal(5, bottomMostTexture);
}

engine::Sequence DanceScene::LoadScene(bool bonus) {
  if (transition) transition->SetTrigger("transition");
  // Gives the transition a quarter of a second on screen before the scene is replaced.
  co_await engine::Wait(0.25);
  engine().scenes().LoadScene(bonus ? std::string(SceneNames::Bonus) : nextScene);
}

}  // namespace game
