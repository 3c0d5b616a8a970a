#pragma once
// FakerTools: the fixed prefix block that the stored module carries in front of its image. The
// block is the built-in resource "Faker/faker"; the start-up flow disguises every module it stores
// with Faker, the loader strips it with UnFaker.

#include <optional>
#include <string>
#include <string_view>

namespace engine {
class BuiltinAssets;
}

namespace framework {

class FakerTools {
 public:
  static FakerTools& Instance();
  static void ResetForTests();

  // Loads the prefix from the built-in resource "Faker/faker"; none when it is missing.
  void Init();
  void Init(const engine::BuiltinAssets& assets);

  // None for none; the bytes unchanged without a prefix; else prefix + bytes.
  std::optional<std::string> Faker(const std::optional<std::string>& bytes) const;
  // None for none; else the bytes without their first prefix-length bytes (unchanged without a
  // prefix). Bytes shorter than the prefix cannot be a stored module: none.
  std::optional<std::string> UnFaker(const std::optional<std::string>& bytes) const;

  std::optional<std::string> FakerBytesArray;

  static constexpr std::string_view kResourceName = "Faker/faker";
};

}  // namespace framework
