#pragma once
// An entity of the framework's entity system: a name and child entities. The start-up road needs
// only the root (Game::Scene) and its disposal.

#include <memory>
#include <string>
#include <vector>

namespace framework {

class Entity {
 public:
  explicit Entity(std::string name = {}) : name(std::move(name)) {}

  Entity& AddChild(std::string childName) {
    children.push_back(std::make_unique<Entity>(std::move(childName)));
    return *children.back();
  }
  // Releases the children; a disposed entity stays disposed.
  void Dispose() {
    children.clear();
    disposed = true;
  }

  std::string name;
  std::vector<std::unique_ptr<Entity>> children;
  bool disposed = false;
};

}  // namespace framework
