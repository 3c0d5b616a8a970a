#pragma once
// Wires the concrete game into an engine: scenes, engine configuration and the process-wide
// services. Used by every front end (headless, window) and by tests that run whole matches.

#include <filesystem>

namespace engine {
class Engine;
}

namespace app {

// Registers the scenes and sets up the services for the engine's data folder.
void RegisterScenes(engine::Engine& engine);
// Work the front end does once per frame besides the engine's frame (hand-overs from SDK threads).
void PumpServices();

}  // namespace app
