#pragma once
// Game: the framework's process-wide entity root, type registry and object pool, each created on
// first read. Close() disposes the root and clears all three. Main thread only.

#include "framework/boot/entity.h"
#include "framework/boot/event_system.h"
#include "framework/boot/object_pool.h"

namespace framework {

class Game {
 public:
  Game() = delete;

  static Entity& Scene();
  static framework::EventSystem& EventSystem();
  static framework::ObjectPool& ObjectPool();
  static void Close();
  // True while the registry exists (it is created by the first EventSystem()).
  static bool HasEventSystem();
};

}  // namespace framework
