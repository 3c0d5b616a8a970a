#include "framework/boot/game_start_music.h"

#include "engine/scene/game_object.h"
#include "framework/core/event/app_event.h"
#include "framework/core/event/event_keys.h"

namespace framework {

void GameStartMusic::Awake() { audio_ = gameObject().GetComponent<engine::AudioSource>(); }

void GameStartMusic::Start() {
  // The handler may outlive this component only until OnDestroy disposes the receipt.
  receipt_ = AppEvent::OnEvent(EventKeys::Event_UI_Already_EnterGame, MakeEventAction([this](const ObjectRef&) {
                                 if (audio_) audio_->SetEnabled(false);
                               }));
}

void GameStartMusic::OnDestroy() {
  if (receipt_) receipt_->Dispose();
  receipt_.reset();
}

}  // namespace framework
