/*
 * Turns a screen size in pixels into a content scale and a root size, both derived from the stored
 * design resolution. SetContentScaleFactor admits positive sizes alone, which keeps the divisions
 * here free of zero.
 */
#include "platform/uikit/ui_config.h"

#include <algorithm>

#include "engine/core/console.h"

namespace platform::uikit {

bool UiConfig::SetContentScaleFactor(int designWidth, int designHeight) {
  if (designWidth <= 0 || designHeight <= 0) {
    engine::Console::Error("uikit: design resolution " + std::to_string(designWidth) + " x " +
                           std::to_string(designHeight) + " refused");
    return false;
  }
  design_ = {designWidth, designHeight};
  return true;
}

float UiConfig::ContentScaleFactor(int screenWidth, int screenHeight) const {
  if (screenWidth <= 0 || screenHeight <= 0) return 1.0f;
  // The smaller ratio wins: design 1080 x 1920 on a 2160 x 4800 screen gives min(2, 2.5) = 2, and
  // RootSize then gives 1080 x 2400.
  return std::min(static_cast<float>(screenWidth) / static_cast<float>(design_.x),
                  static_cast<float>(screenHeight) / static_cast<float>(design_.y));
}

glm::vec2 UiConfig::RootSize(int screenWidth, int screenHeight) const {
  if (screenWidth <= 0 || screenHeight <= 0) return glm::vec2(design_);
  const float k = ContentScaleFactor(screenWidth, screenHeight);
  return {static_cast<float>(screenWidth) / k, static_cast<float>(screenHeight) / k};
}

}  // namespace platform::uikit
