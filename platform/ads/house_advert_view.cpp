/*
 * Lays out a full-screen advert and removes it when the show it was made for is over. The buttons
 * only report the user's action to the network; the view goes away when a later Update finds that
 * the advert's state or epoch has moved on.
 */
#include "platform/ads/house_advert_view.h"

#include <string>

#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/image.h"
#include "engine/ui/screen.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "platform/ads/ad_network.h"
#include "platform/ads/advert.h"

namespace platform {

namespace {

// Makes a child of parent with its own rectangle and layer. The default pivot centres the element
// on its anchor point; pass another pivot to align it by an edge or corner.
engine::GameObject* Element(engine::Scene& scene, engine::GameObject* parent, const std::string& name,
                            engine::Vec2 anchor, engine::Vec2 offset, engine::Vec2 size, int layer,
                            engine::Vec2 pivot = {0.5f, 0.5f}) {
  engine::GameObject* go = scene.CreateObject(name, &parent->transform());
  go->AddComponent<engine::UiRect>(anchor, offset, size, pivot)->layer = layer;
  return go;
}

}  // namespace

// Call this once the advert is in the Showing state with the epoch of that show; otherwise the
// first Update removes the view.
HouseAdvertView* HouseAdvertView::Create(engine::Scene& scene, const std::shared_ptr<Advert>& advert) {
  scene.BeginBuild();
  engine::GameObject* root = scene.CreateObject("House advert");
  root->SetSurvivesSceneLoad(true);
  auto* view = root->AddComponent<HouseAdvertView>();
  view->advert_ = advert;
  view->epoch_ = advert->epoch();

  const engine::Vec2 full{float(engine::Screen::kDesignWidth), float(engine::Screen::kDesignHeight)};
  // The backdrop takes layer 2000, the texts 2001 and the buttons 2002, so that each stays above
  // what it covers; a banner, at 1500, lies beneath them all.
  Element(scene, root, "Backdrop", {0.5f, 0.5f}, {0.0f, 0.0f}, full, kLayer)
      ->AddComponent<engine::Image>(engine::Color{0.05f, 0.07f, 0.12f, 1.0f});
  Element(scene, root, "Title", {0.5f, 0.62f}, {0.0f, 0.0f}, {960.0f, 200.0f}, kLayer + 1)
      ->AddComponent<engine::Text>("Zeph Tennis", 110.0f);
  const bool rewarded = advert->kind() == AdKind::RewardedVideo;
  Element(scene, root, "Kind", {0.5f, 0.52f}, {0.0f, 0.0f}, {960.0f, 120.0f}, kLayer + 1)
      ->AddComponent<engine::Text>(rewarded ? "Rewarded video · house advert" : "House advert", 56.0f,
                                   engine::Color{0.8f, 0.85f, 0.95f, 1.0f});

  std::weak_ptr<Advert> weak = advert;
  view->learnMore_ = Element(scene, root, "Learn more", {0.5f, 0.3f}, {0.0f, 0.0f}, {600.0f, 140.0f}, kLayer + 2)
                         ->AddComponent<engine::Button>("Learn more", [weak] {
                           if (auto ad = weak.lock()) ad->network().UserClicks(*ad);
                         });
  // Anchor and pivot are both the top right corner, so the negative offset moves the button
  // inwards: it spans 30 to 250 units from the right edge and 30 to 150 from the top.
  view->close_ = Element(scene, root, "Close", {1.0f, 1.0f}, {-30.0f, -30.0f}, {220.0f, 120.0f}, kLayer + 2,
                         {1.0f, 1.0f})
                     ->AddComponent<engine::Button>("Close", [weak] {
                       if (auto ad = weak.lock()) ad->network().UserCloses(*ad);
                     });
  scene.EndBuild();
  return view;
}

void HouseAdvertView::Update() {
  std::shared_ptr<Advert> advert = advert_.lock();
  // The epoch tells one show from the next: if the advert was loaded and shown again between two
  // updates, its state reads Showing, but this view belongs to the earlier show.
  if (!advert || advert->state() != AdState::Showing || advert->epoch() != epoch_) scene().Destroy(&gameObject());
}

}  // namespace platform
