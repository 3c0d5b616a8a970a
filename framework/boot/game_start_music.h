#pragma once
// GameStartMusic: the start music of the boot scene. Its sound source is switched off when the
// module reports "Event_UI_Already_EnterGame".

#include <memory>

#include "engine/anim/audio_source.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "framework/core/event/event_item_handler.h"

namespace framework {

class GameStartMusic : public engine::Component {
 public:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  engine::AudioSource* audioSource() const { return audio_; }

 private:
  engine::AudioSource* audio_ = nullptr;
  std::shared_ptr<EventItemHandler> receipt_;
};

}  // namespace framework
