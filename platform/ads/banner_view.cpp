/*
 * Builds the strip for a banner and keeps it in step with the banner by polling. Presses go out
 * through the network as user clicks, while nothing is pushed back to the view: each Update reads
 * the banner's state and shows, hides or removes the strip.
 */
#include "platform/ads/banner_view.h"

#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/image.h"
#include "engine/ui/screen.h"
#include "engine/ui/ui_rect.h"
#include "platform/ads/ad_network.h"
#include "platform/ads/banner_ad.h"

namespace platform {

BannerView* BannerView::Create(engine::Scene& scene, const std::shared_ptr<BannerAd>& banner) {
  scene.BeginBuild();
  engine::GameObject* root = scene.CreateObject("Banner advert");
  root->SetSurvivesSceneLoad(true);
  auto* view = root->AddComponent<BannerView>();
  view->banner_ = banner;

  // The strip is a child object, so that it can be hidden while the root, which carries this view,
  // stays active.
  engine::GameObject* content = scene.CreateObject("Content", &root->transform());
  const bool top = banner->position() == AdPosition::Top;
  // Used for both anchor and pivot, which keeps the strip inside the screen: at the top both are
  // 1, so its 160 units hang down from the upper edge.
  const float edge = top ? 1.0f : 0.0f;
  auto* rect = content->AddComponent<engine::UiRect>(engine::Vec2{0.5f, edge}, engine::Vec2{0.0f, 0.0f},
                                                     engine::Vec2{float(engine::Screen::kDesignWidth), kHeight},
                                                     engine::Vec2{0.5f, edge});
  rect->layer = kLayer;
  content->AddComponent<engine::Image>(engine::Color{0.13f, 0.35f, 0.62f, 1.0f});
  // A strong pointer here would keep the banner alive through its own button, and Update would not
  // see it released.
  std::weak_ptr<BannerAd> weak = banner;
  view->button_ = content->AddComponent<engine::Button>("Zeph Tennis · house advert", [weak] {
    if (auto ad = weak.lock()) ad->network().UserClicks(*ad);
  });
  view->button_->color = engine::Color{0.13f, 0.35f, 0.62f, 1.0f};
  view->button_->labelColor = engine::Color{1.0f, 1.0f, 1.0f, 1.0f};
  content->SetActive(false);
  view->content_ = content;
  scene.EndBuild();
  return view;
}

void BannerView::Update() {
  std::shared_ptr<BannerAd> banner = banner_.lock();
  if (!banner || banner->destroyed()) {
    scene().Destroy(&gameObject());
    return;
  }
  // A reload leaves the Loaded state, so the strip disappears until the new load succeeds.
  if (content_) content_->SetActive(banner->state() == AdState::Loaded);
}

}  // namespace platform
