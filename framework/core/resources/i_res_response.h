#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/scene/game_object.h"
#include "engine/scene/ref.h"
#include "framework/core/object_ref.h"
#include "framework/core/resources/res_asset.h"

namespace framework {

// The handle of a loaded asset, shared by every caller that loads the same name.
class IResResponse {
 public:
  virtual ~IResResponse() = default;

  virtual const std::string& SourceDataName() const = 0;
  virtual void SetSourceDataName(std::string name) = 0;
  virtual const std::shared_ptr<const ResAsset>& Data() const = 0;
  virtual void SetData(std::shared_ptr<const ResAsset> data) = 0;
  // Live instances made from a template.
  virtual int32_t ReferencesCount() const = 0;
  virtual void SetReferencesCount(int32_t count) = 0;
  // Not used by the framework.
  virtual const ObjectRef& Holder() const = 0;
  virtual void SetHolder(ObjectRef holder) = 0;
  // A new instance of a template; none for any other asset.
  virtual engine::Ref<engine::GameObject> Instantiate() = 0;
  // Destroys an instance made by Instantiate (none is ignored); the count never goes below 0.
  virtual void Destroy(engine::Ref<engine::GameObject> instance) = 0;
  // Broadcasts "unload_asset" with the asset name.
  virtual void UnLoad() = 0;
  virtual bool IsGamobject() const = 0;
};

}  // namespace framework
