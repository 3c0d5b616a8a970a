#pragma once
// Wires the concrete game into an engine: scenes, engine configuration and the process-wide
// services. Used by every front end (headless, window) and by tests that run whole matches.

#include <string>

namespace engine {
class Engine;
}

namespace app {

// Registers the scenes and applies the game's engine configuration.
void RegisterScenes(engine::Engine& engine);

// Sets up the advertising and analytics services for the engine's data folder (its optional
// settings.json, its analytics.jsonl). Headless, the advertising network runs on the frame clock
// so that runs stay deterministic. False, with `error` naming the bad setting, when the settings
// are unusable.
bool StartServices(engine::Engine& engine, bool headless, std::string& error);
// Once per frame, before the engine's frame: hand-overs from the SDK threads.
void PumpServices(double frameSeconds = 1.0 / 60.0);
// Before the engine goes away.
void StopServices();

}  // namespace app
