#pragma once
// Scenes registered by name with a builder; LoadScene takes effect at the end of the frame.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

class Scene;

class SceneManager {
 public:
  using Builder = std::function<void(Scene&)>;

  void Register(std::string name, Builder builder);
  bool Has(std::string_view name) const;

  // Asks for `name` to replace the current scene at the end of this frame; the last request of a
  // frame wins. An unregistered name is refused with an error on the console.
  bool LoadScene(std::string_view name);

  std::optional<std::string> TakePending();
  bool pending() const { return pending_.has_value(); }
  const Builder* Find(std::string_view name) const;
  // How many scene loads have been carried out.
  uint64_t loads() const { return loads_; }
  void CountLoad() { ++loads_; }

 private:
  std::unordered_map<std::string, Builder> builders_;
  std::optional<std::string> pending_;
  uint64_t loads_ = 0;
};

}  // namespace engine
