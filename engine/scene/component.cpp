/*
 * Forwards a component's queries to its owner, which GameObject::Register sets only after
 * construction, so a component's constructor must not call them.
 */
#include "engine/scene/component.h"

#include "engine/scene/engine.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"

namespace engine {

// From here on each Ref to this component reads as absent.
Component::~Component() { ObjectTable::Release(handle_); }

bool Component::isActiveAndEnabled() const { return enabled_ && owner_->activeInHierarchy(); }
Transform& Component::transform() const { return owner_->transform(); }
Scene& Component::scene() const { return owner_->scene(); }
Engine& Component::engine() const { return owner_->engine(); }

void Component::StartSequence(Sequence sequence) { engine().sequences().Start(owner_, std::move(sequence)); }

}  // namespace engine
