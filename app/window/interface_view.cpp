/*
 * Paints the laid-out interface elements into ImGui's background draw list. Prepare must run
 * first, outside the ImGui frame: it gathers the characters of texts and labels, refreshes the
 * atlas and maps images to their portraits. Draw then records each element's image, button and
 * text in a list from the cache and adds it to the output in layout order. Measuring and drawing
 * use the same atlas font, so line breaks and alignment fit the glyphs shown.
 */
#include "app/window/interface_view.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/window/shape_painter.h"
#include "app/window/text_lines.h"
#include "engine/scene/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/progress/portrait_image.h"

namespace app::window {

void InterfaceView::Prepare(engine::Engine& eng, float uiScale) {
  // The map holds raw pointers to scene objects, so it is filled afresh on each call and not
  // carried over.
  portraits_.clear();
  for (const game::PortraitImage* p : eng.scene().FindObjectsOfType<game::PortraitImage>())
    if (const engine::Image* img = p->image.get()) portraits_[img] = p;
  // Hidden texts too: their glyphs are ready before they pop in.
  for (engine::Text* t : eng.scene().FindObjectsOfType<engine::Text>(true)) atlas_.Require(t->text);
  for (engine::Button* b : eng.scene().FindObjectsOfType<engine::Button>(true)) atlas_.Require(b->label);
  // Baked near the size of the larger texts on this screen; smaller ones are scaled down.
  const float size = std::clamp(std::round(128.0f * uiScale / 8.0f) * 8.0f, 24.0f, 128.0f);
  // Steps of 8 keep small scale changes from rebuilding the atlas: scales of 0.5 and 0.51 give 64
  // and 65.28, and both bake at 64.
  atlas_.Refresh(size);
}

std::vector<std::string_view> InterfaceView::WrapLines(std::string_view text, float px, float width) const {
  ImFont* font = atlas_.font();
  // Advances come back at the baked size, so k brings them to px: a font baked at 64 and drawn at
  // 32 halves them.
  const float k = font ? px / font->FontSize : 1.0f;
  return WrapText(text, width, [&](uint32_t cp) {
    // Characters beyond 16 bits are measured as the fallback glyph, since the atlas never holds
    // them. Before the first bake there is no font, and half of px stands in for each advance.
    return font ? font->GetCharAdvance(static_cast<ImWchar>(cp <= 0xFFFF ? cp : 0xFFFD)) * k : px * 0.5f;
  });
}

void InterfaceView::DrawText(ImDrawList* dl, std::string_view text, const glm::vec4& colour, const glm::vec4& shadow,
                             float px, int align, ImVec2 min, ImVec2 size, float alpha, float tint, bool wrap) {
  if (text.empty() || px < 1.0f) return;
  ImFont* font = atlas_.font();
  const auto lines = WrapLines(text, px, wrap ? size.x : 0.0f);
  const float lineHeight = px * 1.12f;
  // Centres the block of lines, then moves down by half the gap between lines: at px 50 a line is
  // 56 high, so two lines in a 200 high box start 44 + 3 below its top.
  float y = min.y + (size.y - lineHeight * static_cast<float>(lines.size())) * 0.5f + (lineHeight - px) * 0.5f;
  const ImU32 col = ShapePainter::Colour(colour, alpha, tint);
  const ImU32 shadowCol = ShapePainter::Colour(shadow, alpha);
  const float off = std::max(1.0f, px * 0.06f);
  // The font has no bold face: larger texts are drawn three times, a hair apart, to carry weight.
  const float bold = px >= 24.0f ? px * 0.02f : 0.0f;
  for (std::string_view line : lines) {
    // The line is a view without a terminating zero, so its end is passed along here and when
    // drawing.
    const float w = font->CalcTextSizeA(px, FLT_MAX, 0.0f, line.data(), line.data() + line.size()).x;
    float x = min.x;
    if (align == static_cast<int>(engine::TextAlign::Center)) x = min.x + (size.x - w) * 0.5f;
    else if (align == static_cast<int>(engine::TextAlign::Right)) x = min.x + size.x - w;
    auto draw = [&](float dx, float dy, ImU32 c) {
      // The unshifted copy comes last and lies on top. With bold at 0 all three copies would
      // coincide, so the loop ends after the first.
      for (float b : {-bold, bold, 0.0f}) {
        dl->AddText(font, px, ImVec2(std::round(x + dx + b), std::round(y + dy)), c, line.data(), line.data() + line.size());
        if (bold == 0.0f) break;
      }
    };
    if (shadow.a > 0.0f) draw(off, off, shadowCol);
    draw(0.0f, 0.0f, col);
    y += lineHeight;
  }
}

void InterfaceView::Draw(const InterfaceLayout& layout, const engine::Button* pressed) {
  ImDrawList* out = ImGui::GetBackgroundDrawList();
  const float ui = layout.uiScale();
  // A rebuilt atlas can move glyphs within the texture, which would leave kept vertices pointing
  // at the wrong texels; the generation makes such a rebuild visible to the cache.
  cache_.BeginFrame(static_cast<int>(layout.screenSize().x), static_cast<int>(layout.screenSize().y), atlas_.generation());
  for (const InterfaceLayout::Element& el : layout.elements()) {
    ImDrawList* dl = &cache_.ElementList();
    const ImVec2 min(el.min.x, el.min.y), size(el.size.x, el.size.y);
    const float scale = ui * el.scale;
    if (el.image) {
      // A bracket picture keeps the colours of the character it films next to its image.
      ShapePainter::Figure figure;
      // Stays null for images that are not portraits or have no portrait object. It points at
      // `figure`, which is declared outside the branch so that it lives until the Image call.
      const ShapePainter::Figure* painted = nullptr;
      auto it = portraits_.find(el.image);
      if (it != portraits_.end() && el.image->imageShape == engine::ImageShape::Portrait) {
        const game::PortraitImage* p = it->second;
        figure.skin = p->colors.skin;
        figure.hair = p->colors.hair;
        figure.shirt = p->colors.shirt;
        figure.background = glm::vec4(glm::vec3(p->emptyColor) * 1.4f, 1.0f);
        figure.player = p->texture && p->texture->player;
        painted = &figure;
      }
      ShapePainter::Image(dl, el.image->imageShape, el.image->color, min, size, el.image->fillAmount(), el.alpha, el.tint,
                          scale, painted);
    }
    if (engine::Button* b = el.button.get()) {
      const float alpha = el.alpha * (b->interactable ? 1.0f : 0.5f);
      const bool down = b == pressed;
      if (b->face) ShapePainter::ButtonFace(dl, min, size, b->color, alpha, el.tint, down, scale);
      // A plain text button (a tool panel's) sits on a dark plate of its own, so that its label
      // never lies bare over the court.
      else ShapePainter::Plate(dl, min, size, alpha, down);
      // The label fills about 40 % of the face's height, smaller when it would not fit across.
      float px = b->labelPixels > 0.0f ? b->labelPixels : size.y * 0.4f;
      // Only the automatic size is fitted to the width; a label with its own labelPixels keeps
      // that size even if it is wider than the button.
      if (ImFont* font = atlas_.font(); font && b->labelPixels <= 0.0f) {
        const float w = font->CalcTextSizeA(px, FLT_MAX, 0.0f, b->label.c_str()).x;
        // A 200 px wide button allows 168 px, so a label 210 px wide at size 40 shrinks to size
        // 32.
        if (w > size.x * 0.84f) px *= size.x * 0.84f / w;
      }
      // A pressed label or icon moves down with the face: 5.6 px at scale 1, and at least 1.4 px
      // at small scales.
      const float sink = down ? std::max(2.0f, 8.0f * scale) * 0.7f : 0.0f;
      if (b->icon != engine::ButtonIcon::None) {
        ShapePainter::Icon(dl, b->icon, ImVec2(min.x, min.y + sink), size, b->labelColor, alpha);
        // An icon replaces the label, and the rest of the element is skipped, so its list has to
        // be added here before moving on.
        cache_.Add(out);
        continue;
      }
      DrawText(dl, b->label, b->face ? b->labelColor : glm::vec4(1.0f), glm::vec4(0.0f), px, static_cast<int>(engine::TextAlign::Center),
               ImVec2(min.x, min.y + sink), size, alpha, 0.0f, false);
    }
    if (el.text)
      DrawText(dl, el.text->text, el.text->color, el.text->shadowColor, el.text->fontSize * scale,
               static_cast<int>(el.text->align), min, size, el.alpha, el.tint, true);
    cache_.Add(out);
  }
  cache_.EndFrame(out);
}

}  // namespace app::window
