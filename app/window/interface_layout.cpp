/*
 * Flattens the scene's UiRects into a sorted list of elements for drawing and hit-testing. Build
 * goes through the enabled rects, gets each one's inherited hiding, alpha, tint and scale from
 * EffectOf, and converts the rectangle from the engine's bottom-left origin to a top-left one.
 * ButtonAt reads the same list backwards, so its answers are those of the last Build.
 */
#include "app/window/interface_layout.h"

#include <algorithm>

#include "app/window/clip_player.h"
#include "engine/scene/engine.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"

namespace app::window {

namespace {
// Buttons fainter than this take no press, though Build still lists them for drawing.
constexpr float kClickableAlpha = 0.05f;
}

// Starts from a copy of the parent's effect, found by recursion, and adds this object's own.
// Results are stored in effects_, so siblings work out their shared ancestors only once per Build.
const InterfaceLayout::Effect& InterfaceLayout::EffectOf(const engine::GameObject& object, const ClipPlayer& clips) {
  auto it = effects_.find(&object);
  if (it != effects_.end()) return it->second;
  Effect e;
  if (engine::Transform* parent = object.transform().parent()) e = EffectOf(parent->gameObject(), clips);
  if (const auto* group = object.GetComponent<engine::CanvasGroup>(); group && group->enabled()) e.alpha *= group->alpha;
  if (const ClipPlayer::UiState* s = clips.UiOf(object)) {
    e.hidden = e.hidden || s->hidden;
    e.alpha *= s->alpha;
    // Tints don't add up along the way: the strongest one wins.
    e.tint = std::max(e.tint, s->tint);
    if (s->scale != 1.0f) {
      glm::vec2 centre = screen_ * 0.5f;
      if (const auto* rect = object.GetComponent<engine::UiRect>()) {
        glm::vec2 min, extent;
        rect->ScreenRect(static_cast<int>(screen_.x), static_cast<int>(screen_.y), min, extent);
        centre = {min.x + extent.x * 0.5f, screen_.y - (min.y + extent.y * 0.5f)};
      }
      // Own scale about the centre first, then the ancestors' mapping.
      e.offset = e.scale * (centre * (1.0f - s->scale)) + e.offset;
      // Changed only after the offset, which needs the ancestors' scale alone. With an ancestor
      // scale of 2 and an own scale of 0.5 about 100, the offset is 2 * 50 = 100 and the scale 1,
      // so the centre still lands on 200.
      e.scale *= s->scale;
    }
  }
  return effects_.emplace(&object, e).first->second;
}

void InterfaceLayout::Build(engine::Engine& eng, const ClipPlayer& clips) {
  elements_.clear();
  // Effects hold for one frame: clip states change, and the keys are plain object pointers.
  effects_.clear();
  const int w = eng.screen().width(), h = eng.screen().height();
  screen_ = {static_cast<float>(w), static_cast<float>(h)};
  uiScale_ = std::min(screen_.x / engine::Screen::kDesignWidth, screen_.y / engine::Screen::kDesignHeight);

  for (engine::UiRect* rect : eng.scene().FindObjectsOfType<engine::UiRect>()) {
    if (!rect->enabled()) continue;
    const engine::GameObject& go = rect->gameObject();
    auto* text = go.GetComponent<engine::Text>();
    auto* image = go.GetComponent<engine::Image>();
    auto* button = go.GetComponent<engine::Button>();
    if (text && !text->enabled()) text = nullptr;
    if (image && !image->enabled()) image = nullptr;
    if (button && !button->enabled()) button = nullptr;
    if (!text && !image && !button) continue;
    const Effect& e = EffectOf(go, clips);
    if (e.hidden || e.alpha <= 0.0f) continue;
    glm::vec2 min, extent;
    rect->ScreenRect(w, h, min, extent);
    Element el;
    el.text = text;
    el.image = image;
    el.button = button;
    // On a screen 1080 high, a rect with its bottom at 100 and a height of 50 gets its top at 930
    // before the effect applies.
    el.min = e.scale * glm::vec2(min.x, screen_.y - (min.y + extent.y)) + e.offset;
    el.size = extent * e.scale;
    el.scale = e.scale;
    el.alpha = std::min(e.alpha, 1.0f);
    el.tint = e.tint;
    el.layer = rect->layer;
    elements_.push_back(el);
  }
  std::stable_sort(elements_.begin(), elements_.end(), [](const Element& a, const Element& b) { return a.layer < b.layer; });
}

// Walks from the topmost element down. Elements without a usable button are passed over, so an
// image or text on top doesn't block the button beneath it.
engine::Button* InterfaceLayout::ButtonAt(glm::vec2 p) const {
  const glm::vec2 q(p.x, screen_.y - p.y);
  for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
    engine::Button* b = it->button.get();
    if (!b || !b->interactable || !b->isActiveAndEnabled() || it->alpha < kClickableAlpha) continue;
    if (q.x >= it->min.x && q.y >= it->min.y && q.x <= it->min.x + it->size.x && q.y <= it->min.y + it->size.y) return b;
  }
  return nullptr;
}

}  // namespace app::window
