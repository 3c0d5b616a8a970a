#pragma once
// What a publication changes in play without a new install: the tuning (tuning.json of the content
// folder, published as the asset "tuning") with the module's experiment over it, read each time a
// match or shop scene is built, so that a publication takes effect at the next scene after it
// arrives. Without a published asset or an override the built-in tuning is used. A key refused
// by the schema is skipped with one log line (once per text). Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/tuning/tuning.h"
#include "game/tuning/tuning_schema.h"

namespace game {

class LiveContent {
 public:
  // The text of a published asset by name; none when none is mapped.
  using AssetText = std::function<std::optional<std::string>(const std::string& assetName)>;

  static constexpr const char* kTuningAsset = "tuning";

  // The process's live content; ResetForTests gives a fresh one.
  static LiveContent& Inst();
  static void ResetForTests();

  void SetPublished(AssetText source);
  // The module's experiment, applied over the published tuning; none ends it.
  void SetOverride(std::optional<std::string> tuningText);
  const std::optional<std::string>& override() const { return override_; }

  // The tuning for a scene built now.
  const Tuning& Current();
  // The keys the current tuning took from the published file and the override, and those refused.
  const std::vector<std::string>& appliedKeys() const { return applied_; }
  const std::vector<TuningSchema::Problem>& refusedKeys() const { return refused_; }

 private:
  AssetText published_;
  std::optional<std::string> override_;
  // The inputs the cached tuning was made from.
  std::optional<std::string> madeFromPublished_, madeFromOverride_;
  bool made_ = false;
  Tuning tuning_;
  std::vector<std::string> applied_;
  std::vector<TuningSchema::Problem> refused_;
};

}  // namespace game
