/*
 * Handles instance and unload requests for one loaded asset, reaching the scene and the event bus.
 */
#include "framework/core/resources/res_response.h"

#include "engine/scene/scene.h"
#include "framework/core/event/app_event.h"
#include "framework/core/event/event_keys.h"
#include "framework/core/log/log.h"

namespace framework {

engine::Ref<engine::GameObject> ResResponse::Instantiate() {
  if (!IsGamobject()) return nullptr;
  Log::Warning("object template " + name_ + " is data only in this build: no object is made from template bytes");
  return nullptr;
}

void ResResponse::Destroy(engine::Ref<engine::GameObject> instance) {
  engine::GameObject* object = instance.get();
  if (!object) return;
  // Instantiate here never raises the count, so it is above 0 only after SetReferencesCount.
  if (referencesCount_ > 0) --referencesCount_;
  object->scene().Destroy(object);
}

// Only announces the unload: data_ stays held, and the payload is a copy of the name.
void ResResponse::UnLoad() { AppEvent::BroadCastEvent(EventKeys::unload_asset, ObjectRef::Of(name_)); }

}  // namespace framework
