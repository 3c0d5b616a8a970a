#pragma once

#include "framework/core/resources/i_res_response.h"

namespace framework {

class ResResponse : public IResResponse {
 public:
  ResResponse() = default;
  ResResponse(std::string name, std::shared_ptr<const ResAsset> data)
      : name_(std::move(name)), data_(std::move(data)) {}

  const std::string& SourceDataName() const override { return name_; }
  void SetSourceDataName(std::string name) override { name_ = std::move(name); }
  const std::shared_ptr<const ResAsset>& Data() const override { return data_; }
  void SetData(std::shared_ptr<const ResAsset> data) override { data_ = std::move(data); }
  int32_t ReferencesCount() const override { return referencesCount_; }
  void SetReferencesCount(int32_t count) override { referencesCount_ = count; }
  const ObjectRef& Holder() const override { return holder_; }
  void SetHolder(ObjectRef holder) override { holder_ = std::move(holder); }
  // The engine's object templates are builders registered in code, not data: a template loaded
  // from bundle bytes cannot be turned into an object by this build, so this logs a Warning and
  // answers none.
  engine::Ref<engine::GameObject> Instantiate() override;
  void Destroy(engine::Ref<engine::GameObject> instance) override;
  void UnLoad() override;
  bool IsGamobject() const override { return data_ && data_->IsObjectTemplate(); }

 private:
  std::string name_;
  std::shared_ptr<const ResAsset> data_;
  int32_t referencesCount_ = 0;
  ObjectRef holder_;
};

}  // namespace framework
