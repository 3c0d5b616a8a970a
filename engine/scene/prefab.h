#pragma once
// An object template: a named builder that makes a fresh object tree in a scene. The builder sets
// the template's own rotation; Scene::Instantiate places the result.

#include <functional>
#include <memory>
#include <string>

namespace engine {

class GameObject;
class Scene;

class Prefab {
 public:
  using Builder = std::function<GameObject*(Scene&)>;

  Prefab(std::string name, Builder builder) : name_(std::move(name)), builder_(std::move(builder)) {}

  const std::string& name() const { return name_; }
  // Builds the tree at the origin of the world, in the template's own rotation.
  GameObject* Build(Scene& scene) const { return builder_ ? builder_(scene) : nullptr; }

 private:
  std::string name_;
  Builder builder_;
};

// Templates are shared by the scene values that refer to them.
using PrefabRef = std::shared_ptr<const Prefab>;

inline PrefabRef MakePrefab(std::string name, Prefab::Builder builder) {
  return std::make_shared<const Prefab>(std::move(name), std::move(builder));
}

}  // namespace engine
