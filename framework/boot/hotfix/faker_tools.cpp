#include "framework/boot/hotfix/faker_tools.h"

#include <memory>

#include "engine/assets/builtin_assets.h"
#include "engine/core/process_state.h"

namespace framework {

namespace {
[[maybe_unused]] const bool kResetRegistered =
    engine::ProcessState::Register("FakerTools", 3, [] { FakerTools::ResetForTests(); });
}  // namespace

namespace {
std::unique_ptr<FakerTools>& Slot() {
  static std::unique_ptr<FakerTools> instance;
  return instance;
}
}  // namespace

FakerTools& FakerTools::Instance() {
  if (!Slot()) Slot() = std::make_unique<FakerTools>();
  return *Slot();
}

void FakerTools::ResetForTests() { Slot().reset(); }

void FakerTools::Init() { Init(engine::BuiltinAssets()); }

void FakerTools::Init(const engine::BuiltinAssets& assets) {
  const std::string* block = assets.Text(kResourceName);
  FakerBytesArray = block ? std::optional<std::string>(*block) : std::nullopt;
}

std::optional<std::string> FakerTools::Faker(const std::optional<std::string>& bytes) const {
  if (!bytes) return std::nullopt;
  if (!FakerBytesArray) return bytes;
  return *FakerBytesArray + *bytes;
}

std::optional<std::string> FakerTools::UnFaker(const std::optional<std::string>& bytes) const {
  if (!bytes) return std::nullopt;
  if (!FakerBytesArray) return bytes;
  // Equal length passes: with a 4-byte block, 4 stored bytes give an empty image and 3 give none.
  if (bytes->size() < FakerBytesArray->size()) return std::nullopt;
  return bytes->substr(FakerBytesArray->size());
}

}  // namespace framework
