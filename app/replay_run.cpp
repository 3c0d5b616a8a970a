#include "app/replay_run.h"

#include "engine/scene/engine.h"
#include "game/shared/match_info.h"

namespace app {

bool ReplayRun::Load(const std::string& path, std::string& error) {
  if (!recorded_.Load(path, error)) return false;
  input_.emplace(recorded_);
  return true;
}

bool ReplayRun::BeforeFrame(engine::Engine& eng, std::string& error) {
  const uint64_t frame = replayed_.trace.size();
  return input_->Tick(eng, frame, error);
}

void ReplayRun::AfterFrame(engine::Engine& eng) {
  replayed_.Trace(eng);
  // A decided match leaves its result for the results scene: one new record per match.
  if (auto* info = eng.scene().FindObjectOfType<game::MatchInfo>(); info && info != lastResult_.get()) {
    lastResult_ = info;
    replayed_.scores.push_back(info->scoreText);
  }
}

std::string ReplayRun::Finish(engine::Engine& eng) {
  replayed_.TakeKeys(eng.prefs());
  return recorded_.FirstDifference(replayed_);
}

}  // namespace app
