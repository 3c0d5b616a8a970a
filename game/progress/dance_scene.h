#pragma once
// The results scene's controller: shows who won, advances the saved tournament progress, and on a
// win opens the tournament panel, where the bracket pictures are revealed and the player's marker
// walks to the next round; after the third win it shows the cup and offers the bonus round.
// A visit without a match result counts as a lost match.

#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/anim/audio_source.h"
#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/ref.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/progress/character_portrait.h"
#include "game/progress/modify_outfit.h"
#include "game/progress/portrait_image.h"
#include "game/progress/tournament_title.h"

namespace game {

class DanceScene final : public engine::Component {
 public:
  static constexpr int kBracketSlots = 8;
  static constexpr int kPictures = 6;
  static constexpr int kRounds = 3;
  static constexpr int kDances = 7;  // "Type" 1 … kDances

  // --- scene values ---
  std::vector<engine::Ref<engine::MeshRenderer>> renderers;  // recoloured by result
  engine::MaterialRef winMat;                                // given to every renderer on a win
  engine::MaterialRef loseMat;                               // … on a loss
  float duration = 4.0f;                                     // seconds for the timer bar to fill
  std::vector<engine::Ref<ModifyOutfit>> characters;          // bracket characters, index = slot; 0 is the player
  std::vector<engine::Ref<CharacterPortrait>> characterTextures;  // their pictures, index = slot
  std::vector<engine::Ref<PortraitImage>> images;             // the six pictures the reveal fills
  engine::Color winFog{1, 1, 1, 1};                           // fog and camera background on a win
  engine::Color loseFog{1, 1, 1, 1};                          // … on a loss
  engine::Ref<engine::Text> title;                            // result title
  engine::Ref<engine::Animator> titleAnim;                    // bool "Won"
  std::string nextScene;                                      // loaded when no bonus round follows
  engine::Ref<engine::Animator> player;                       // dancers; integer "Type" picks a dance
  engine::Ref<engine::Animator> opponent;
  engine::Ref<engine::Text> score;                            // the match's score text
  engine::Ref<engine::Image> bar;                             // results timer bar
  engine::Ref<engine::AudioSource> winAudio;                  // result jingles
  engine::Ref<engine::AudioSource> loseAudio;
  engine::Ref<engine::Animator> mainPanel;                    // trigger "Fade" when the panel opens
  engine::Ref<engine::GameObject> tournamentInfo;             // the tournament panel
  engine::Ref<engine::Text> tournamentTitle;                  // tournament name, with a shadow
  std::vector<TournamentTitle> tournamentNames;               // used cyclically; at least one
  engine::Ref<engine::Text> tournamentSmallLabel;             // "Tournament #" + number
  engine::Ref<engine::GameObject> playerIndicator;            // the player's marker on the bracket
  std::vector<engine::Ref<engine::GameObject>> targets;       // marker positions: round 0, 1, 2
  float indicatorSpeed = 300.0f;                              // marker speed, units per second
  float revealDelay = 0.3f;                                   // pause unit of the bracket reveal
  engine::Ref<engine::Animator> transition;                   // trigger "transition"
  engine::Ref<engine::CanvasGroup> tournamentGroup;           // bracket view
  engine::Ref<engine::CanvasGroup> cupGroup;                  // cup view
  engine::Ref<engine::GameObject> bonusButton;                // calls LoadBonus

  // Bound to the bonus button: leaves for the bonus round.
  void LoadBonus();

  bool won() const { return won_; }
  bool wonTournament() const { return wonTournament_; }
  // The marker walks, and a tap leaves for the next match.
  bool moveIndicator() const { return moveIndicator_; }
  engine::Vec3 indicatorTarget() const { return indicatorTarget_; }

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  engine::Sequence Continue();
  engine::Sequence AssignTextures(int tournamentMatch);
  engine::Sequence LoadScene(bool bonus);
  void Reveal(int picture, int slot);
  bool PanelHidden() const;
  void StartLost();
  void StartWon();

  engine::Vec3 indicatorTarget_{0.0f};
  bool moveIndicator_ = false;
  bool won_ = false;
  bool wonTournament_ = false;
};

}  // namespace game
