#pragma once
// The on-screen form of a banner: a strip at the banner's position, shown while the banner is
// loaded; a press on it is the user's click. It survives scene loads and removes itself once its
// banner is destroyed or released.

#include <memory>

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/ref.h"
#include "engine/ui/button.h"

namespace engine {
class Scene;
}

namespace platform {

class BannerAd;

class BannerView final : public engine::Component {
 public:
  static constexpr float kHeight = 160.0f;
  static constexpr int kLayer = 1500;

  static BannerView* Create(engine::Scene& scene, const std::shared_ptr<BannerAd>& banner);

  void Update() override;

  engine::Button* button() const { return button_.get(); }
  // On screen: the banner has loaded.
  bool visible() const { return content_ && content_->activeSelf(); }

 private:
  std::weak_ptr<BannerAd> banner_;
  engine::Ref<engine::GameObject> content_;
  engine::Ref<engine::Button> button_;
};

}  // namespace platform
