#pragma once
// The on-screen form of a shown interstitial or rewarded video: a full-screen house advert above
// every other interface element, with a close button. It survives scene loads and removes itself
// once its advert is no longer shown.

#include <cstdint>
#include <memory>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/ui/button.h"

namespace engine {
class Scene;
}

namespace platform {

class Advert;

class HouseAdvertView final : public engine::Component {
 public:
  static constexpr int kLayer = 2000;

  static HouseAdvertView* Create(engine::Scene& scene, const std::shared_ptr<Advert>& advert);

  void Update() override;

  engine::Button* closeButton() const { return close_.get(); }
  engine::Button* learnMoreButton() const { return learnMore_.get(); }

 private:
  std::weak_ptr<Advert> advert_;
  uint64_t epoch_ = 0;
  engine::Ref<engine::Button> close_;
  engine::Ref<engine::Button> learnMore_;
};

}  // namespace platform
