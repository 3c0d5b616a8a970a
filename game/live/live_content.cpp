#include "game/live/live_content.h"

#include <algorithm>
#include <memory>

#include "engine/core/console.h"

namespace game {

namespace {
std::unique_ptr<LiveContent>& Slot() {
  static std::unique_ptr<LiveContent> slot = std::make_unique<LiveContent>();
  return slot;
}
}  // namespace

LiveContent& LiveContent::Inst() { return *Slot(); }

void LiveContent::ResetForTests() { Slot() = std::make_unique<LiveContent>(); }

void LiveContent::SetPublished(AssetText source) {
  published_ = std::move(source);
  made_ = false;
}

void LiveContent::SetOverride(std::optional<std::string> tuningText) { override_ = std::move(tuningText); }

const Tuning& LiveContent::Current() {
  std::optional<std::string> published = published_ ? published_(kTuningAsset) : std::nullopt;
  if (made_ && published == madeFromPublished_ && override_ == madeFromOverride_) return tuning_;
  tuning_ = Tuning{};
  applied_.clear();
  refused_.clear();
  auto apply = [&](const std::optional<std::string>& text, const char* from) {
    if (!text) return;
    TuningSchema::Result r = TuningSchema::Apply(*text, tuning_);
    for (const TuningSchema::Problem& p : r.refused) {
      engine::Console::Log(std::string("tuning (") + from + "): " + p.Text() + "; skipped");
      refused_.push_back(p);
    }
    for (std::string& key : r.applied)
      if (std::find(applied_.begin(), applied_.end(), key) == applied_.end()) applied_.push_back(std::move(key));
  };
  apply(published, "published");
  apply(override_, "module");
  madeFromPublished_ = std::move(published);
  madeFromOverride_ = override_;
  made_ = true;
  return tuning_;
}

}  // namespace game
