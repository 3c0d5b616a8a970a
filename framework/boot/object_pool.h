#pragma once
// The framework's object pool: released objects of a kind kept for reuse. Not used by the
// start-up road; the module may use it.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/object_ref.h"

namespace framework {

class ObjectPool {
 public:
  // A kept object of that kind, or none.
  ObjectRef Fetch(const std::string& kind) {
    auto& kept = pool_[kind];
    if (kept.empty()) return {};
    ObjectRef object = kept.back();
    kept.pop_back();
    return object;
  }
  void Recycle(const std::string& kind, ObjectRef object) {
    if (object) pool_[kind].push_back(std::move(object));
  }
  size_t count(const std::string& kind) const {
    auto it = pool_.find(kind);
    return it == pool_.end() ? 0 : it->second.size();
  }
  void Clear() { pool_.clear(); }

 private:
  std::map<std::string, std::vector<ObjectRef>> pool_;
};

}  // namespace framework
