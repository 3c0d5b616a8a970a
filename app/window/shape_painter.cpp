/*
 * Paints interface shapes by appending primitives to the caller's draw list, so later calls cover
 * earlier ones. Image picks a shape, limits it to its filled width and hands the richer ones to
 * Diamond, Cup and Portrait; button parts have their own calls. Points are mostly fractions of the
 * given box, and colours go through Colour for alpha and tint. No state is kept here, but clip
 * rectangles and paths live on the draw list, so each push needs its pop and each path must be
 * filled or stroked before the next begins.
 */
#include "app/window/shape_painter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace app::window {

namespace {
// Maps box fractions to screen pixels: with min.x 100 and size.x 200, u = 0.27 gives 154.
// Fractions are not clamped; Portrait uses 1.08 and −0.14 to reach outside the box.
ImVec2 At(ImVec2 min, ImVec2 size, float u, float v) { return {min.x + size.x * u, min.y + size.y * v}; }
glm::vec4 Shade(const glm::vec4& c, float k) { return {glm::vec3(c) * k, c.a}; }
// Moves each channel the share k of its way to white, keeping alpha: 0.2 with k = 0.45 becomes
// 0.56.
glm::vec4 Lighten(const glm::vec4& c, float k) { return {glm::mix(glm::vec3(c), glm::vec3(1.0f), k), c.a}; }
}  // namespace

ImU32 ShapePainter::Colour(const glm::vec4& c, float alpha, float tint) {
  const glm::vec3 rgb = glm::mix(glm::vec3(c), glm::vec3(1.0f), std::clamp(tint, 0.0f, 1.0f));
  // The element's alpha multiplies the colour's own, so a 0.85 frame on a half-faded element ends
  // at 0.425.
  return ImGui::ColorConvertFloat4ToU32(ImVec4(rgb.r, rgb.g, rgb.b, std::clamp(c.a * alpha, 0.0f, 1.0f)));
}

void ShapePainter::Image(ImDrawList* dl, engine::ImageShape shape, const glm::vec4& colour, ImVec2 min, ImVec2 size,
                         float fill, float alpha, float tint, float scale, const Figure* figure) {
  if (fill <= 0.0f || size.x <= 0.0f || size.y <= 0.0f) return;
  const ImU32 col = Colour(colour, alpha, tint);
  const ImVec2 max(min.x + size.x, min.y + size.y);
  // A fill above 1 counts as full, so the shape never grows past its box; 0.25 of a 200-pixel
  // width is 50.
  const float filledWidth = size.x * std::min(fill, 1.0f);
  const bool partial = fill < 1.0f;
  using engine::ImageShape;
  if (shape == ImageShape::Rect) {
    dl->AddRectFilled(min, ImVec2(min.x + filledWidth, max.y), col);
    return;
  }
  if (shape == ImageShape::RoundedRect) {
    // Half the shorter side is the largest radius that fits. At scale 1 a 200×40 bar gets 20, a
    // full pill, while a 200×100 one stops at 36.
    const float r = std::min({size.y * 0.5f, size.x * 0.5f, 36.0f * scale});
    // A partly filled bar keeps its round end while it is long enough for one.
    if (!partial || filledWidth >= 2.0f * r) {
      dl->AddRectFilled(min, ImVec2(min.x + filledWidth, max.y), col, r);
    } else {
      // Too short for two round ends, the bar is drawn whole and cut, so its left end keeps the
      // full curve. With r = 20 this covers filled widths below 40.
      dl->PushClipRect(min, ImVec2(min.x + filledWidth, max.y), true);
      dl->AddRectFilled(min, max, col, r);
      dl->PopClipRect();
    }
    return;
  }
  // Shapes that cannot be narrowed without distortion are drawn at full size and cut on the right.
  // The cases below must leave by break, not return, or the matching pop is skipped.
  if (partial) dl->PushClipRect(min, ImVec2(min.x + filledWidth, max.y), true);
  switch (shape) {
    case ImageShape::Circle: {
      const ImVec2 c(min.x + size.x * 0.5f, min.y + size.y * 0.5f);
      dl->AddCircleFilled(c, std::min(size.x, size.y) * 0.5f, col, 40);
      break;
    }
    case ImageShape::Diamond: Diamond(dl, min, size, colour, alpha, tint); break;
    case ImageShape::Cup: Cup(dl, min, size, colour, alpha, tint); break;
    case ImageShape::Portrait: {
      // Without a figure only the shirt takes the image's colour; skin, hair and background keep
      // their defaults, and player stays false, so there is no gold frame.
      Figure f;
      f.shirt = colour;
      Portrait(dl, min, size, figure ? *figure : f, alpha, tint, scale);
      break;
    }
    default: dl->AddRectFilled(min, max, col); break;
  }
  if (partial) dl->PopClipRect();
}

void ShapePainter::Diamond(ImDrawList* dl, ImVec2 min, ImVec2 size, const glm::vec4& colour, float alpha, float tint) {
  // A cut gem: a flat crown over a pointed pavilion, with lighter facets on the crown.
  const ImVec2 tl = At(min, size, 0.27f, 0.12f), tr = At(min, size, 0.73f, 0.12f);
  const ImVec2 r = At(min, size, 0.98f, 0.4f), l = At(min, size, 0.02f, 0.4f), tip = At(min, size, 0.5f, 0.95f);
  const ImVec2 ml = At(min, size, 0.36f, 0.4f), mr = At(min, size, 0.64f, 0.4f), top = At(min, size, 0.5f, 0.12f);
  const ImU32 base = Colour(colour, alpha, tint), dark = Colour(Shade(colour, 0.72f), alpha, tint);
  const ImU32 light = Colour(Lighten(colour, 0.45f), alpha, tint), edge = Colour(Lighten(colour, 0.7f), alpha, tint);
  // Three facets run from the girdle at 0.4 of the height down to the tip; the darker outer two
  // make the stone look round. The five crown triangles after them reuse the same corner points,
  // so neighbours meet without gaps.
  dl->AddTriangleFilled(l, ml, tip, dark);
  dl->AddTriangleFilled(ml, mr, tip, base);
  dl->AddTriangleFilled(mr, r, tip, dark);
  dl->AddTriangleFilled(tl, l, ml, light);
  dl->AddTriangleFilled(tl, ml, top, base);
  dl->AddTriangleFilled(top, ml, mr, light);
  dl->AddTriangleFilled(top, mr, tr, base);
  dl->AddTriangleFilled(tr, mr, r, light);
  // The outer corners in order around the gem. The points ml, mr and top are left out because they
  // lie inside it or on its straight top edge.
  const ImVec2 outline[] = {tl, tr, r, tip, l};
  dl->AddPolyline(outline, 5, edge, ImDrawFlags_Closed, std::max(1.0f, size.x * 0.02f));
}

void ShapePainter::Cup(ImDrawList* dl, ImVec2 min, ImVec2 size, const glm::vec4& colour, float alpha, float tint) {
  const ImU32 base = Colour(colour, alpha, tint), dark = Colour(Shade(colour, 0.7f), alpha, tint);
  const ImU32 light = Colour(Lighten(colour, 0.55f), alpha, tint);
  const float w = size.x, h = size.y, thick = std::max(2.0f, w * 0.07f);
  // Handles behind the bowl.
  dl->AddCircle(At(min, size, 0.17f, 0.3f), w * 0.14f, dark, 24, thick);
  dl->AddCircle(At(min, size, 0.83f, 0.3f), w * 0.14f, dark, 24, thick);
  // Bowl: a rim on top, rounding down to the stem.
  dl->PathLineTo(At(min, size, 0.2f, 0.1f));
  dl->PathLineTo(At(min, size, 0.8f, 0.1f));
  // The curve starts from the path's last point, the bowl's top right corner, so the order of
  // these path calls shapes the bowl. The second curve ends where the path began.
  dl->PathBezierCubicCurveTo(At(min, size, 0.8f, 0.45f), At(min, size, 0.66f, 0.58f), At(min, size, 0.55f, 0.62f));
  dl->PathLineTo(At(min, size, 0.45f, 0.62f));
  dl->PathBezierCubicCurveTo(At(min, size, 0.34f, 0.58f), At(min, size, 0.2f, 0.45f), At(min, size, 0.2f, 0.1f));
  // Filling also empties the path, so nothing of the bowl leaks into the next one.
  dl->PathFillConvex(base);
  // The rim is slightly wider than the bowl, 0.18 to 0.82 against 0.2 to 0.8, and hides its flat
  // top edge.
  dl->AddRectFilled(At(min, size, 0.18f, 0.07f), At(min, size, 0.82f, 0.13f), light, h * 0.02f);
  dl->AddRectFilled(At(min, size, 0.3f, 0.16f), At(min, size, 0.37f, 0.45f), light, w * 0.03f);
  // Stem and base.
  dl->AddRectFilled(At(min, size, 0.45f, 0.6f), At(min, size, 0.55f, 0.78f), dark);
  // Starts at 0.76, above the stem's end at 0.78, so no gap opens between them.
  dl->AddRectFilled(At(min, size, 0.32f, 0.76f), At(min, size, 0.68f, 0.84f), base, h * 0.02f);
  dl->AddRectFilled(At(min, size, 0.24f, 0.84f), At(min, size, 0.76f, 0.95f), dark, h * 0.025f);
}

void ShapePainter::Portrait(ImDrawList* dl, ImVec2 min, ImVec2 size, const Figure& f, float alpha, float tint,
                            float scale) {
  const ImVec2 max(min.x + size.x, min.y + size.y);
  const float r = std::min(size.x, size.y) * 0.16f;
  dl->AddRectFilled(min, max, Colour(f.background, alpha, tint), r);
  // Needed because the shoulders are a circle centred below the box. In a 100×100 box its centre
  // is at 108 with radius 42, so only the part from 66 down to 100 shows.
  dl->PushClipRect(min, max, true);
  // Shoulders, head, hair: a bust cut off by the frame.
  const ImVec2 chest = At(min, size, 0.5f, 1.08f);
  dl->AddCircleFilled(chest, size.x * 0.42f, Colour(f.shirt, alpha, tint), 40);
  // The neck goes over the shirt but before the head, which then covers its upper end; the darker
  // skin sets it apart from the face.
  dl->AddRectFilled(At(min, size, 0.43f, 0.58f), At(min, size, 0.57f, 0.72f), Colour(Shade(f.skin, 0.85f), alpha, tint));
  const ImVec2 head = At(min, size, 0.5f, 0.46f);
  const float headR = size.x * 0.21f;
  dl->AddCircleFilled(head, headR, Colour(f.skin, alpha, tint), 32);
  // Angles grow clockwise on screen, so this arc passes over the top of the head. Filling closes
  // it with a straight chord about a quarter of the head's radius above its centre, which forms
  // the hairline. The extra 4% of radius hides the skin's edge.
  dl->PathArcTo(head, headR * 1.04f, 3.4f, 6.02f, 24);
  dl->PathFillConvex(Colour(f.hair, alpha, tint));
  // A tint of 0 keeps the eyes dark while the rest of the bust is whitened; the frame and tag
  // below also ignore the tint.
  const ImU32 eye = Colour({0.12f, 0.1f, 0.12f, 1.0f}, alpha, 0.0f);
  dl->AddCircleFilled(ImVec2(head.x - headR * 0.38f, head.y + headR * 0.1f), headR * 0.1f, eye, 12);
  dl->AddCircleFilled(ImVec2(head.x + headR * 0.38f, head.y + headR * 0.1f), headR * 0.1f, eye, 12);
  // Popped before the frame is drawn, since its stroke and the player's tab extend beyond the box.
  dl->PopClipRect();
  if (!f.player) {
    dl->AddRect(min, max, Colour({1.0f, 1.0f, 1.0f, 0.85f}, alpha, 0.0f), r, 0, std::max(1.5f, 5.0f * scale));
    return;
  }
  const glm::vec4 gold{1.0f, 0.82f, 0.25f, 1.0f};
  dl->AddRect(min, max, Colour(gold, alpha, 0.0f), r, 0, std::max(2.5f, 9.0f * scale));
  // A tab on the frame's top edge.
  const ImVec2 tabMin = At(min, size, 0.2f, -0.14f), tabMax = At(min, size, 0.8f, 0.1f);
  dl->AddRectFilled(tabMin, tabMax, Colour(gold, alpha, 0.0f), r * 0.6f);
  if (ImFont* font = ImGui::GetFont()) {
    // The text is 80% of the tab's height: a 200-pixel portrait has a 48-pixel tab and 38.4-pixel
    // letters. Without a font the tab stays blank.
    const float px = (tabMax.y - tabMin.y) * 0.8f;
    const char* you = "YOU";
    const ImVec2 w = font->CalcTextSizeA(px, FLT_MAX, 0.0f, you);
    dl->AddText(font, px, ImVec2(0.5f * (tabMin.x + tabMax.x) - 0.5f * w.x, 0.5f * (tabMin.y + tabMax.y) - 0.5f * w.y),
                Colour({0.15f, 0.1f, 0.05f, 1.0f}, alpha, 0.0f), you);
  }
}

void ShapePainter::ButtonFace(ImDrawList* dl, ImVec2 min, ImVec2 size, const glm::vec4& colour, float alpha, float tint,
                              bool pressed, float scale) {
  const float depth = std::max(2.0f, 8.0f * scale);
  const float r = std::min({size.y * 0.32f, size.x * 0.5f, 40.0f * scale});
  // At scale 1 the depth is 8 and the edge lies 4 pixels down. A raised face shows that edge below
  // it; a pressed one moves 5.6 pixels, covers the edge's bottom and leaves 2.4 pixels of shadow.
  // The shadow reaches below the box by the full depth.
  const float sink = pressed ? depth * 0.7f : 0.0f;
  const ImVec2 max(min.x + size.x, min.y + size.y);
  // The edge below gives the face its height; a pressed face sinks onto it.
  dl->AddRectFilled(ImVec2(min.x, min.y + depth), ImVec2(max.x, max.y + depth), Colour({0, 0, 0, 0.22f}, alpha), r);
  dl->AddRectFilled(ImVec2(min.x, min.y + depth * 0.5f), ImVec2(max.x, max.y + depth * 0.5f),
                    Colour(Shade(colour, 0.7f), alpha, tint), r);
  const ImVec2 fmin(min.x, min.y + sink), fmax(max.x, max.y + sink);
  dl->AddRectFilled(fmin, fmax, Colour(pressed ? Shade(colour, 0.9f) : colour, alpha, tint), r);
  // The gloss is placed from the face's moved corner, so it sinks with it.
  dl->AddRectFilled(ImVec2(fmin.x + r * 0.5f, fmin.y + size.y * 0.08f), ImVec2(fmax.x - r * 0.5f, fmin.y + size.y * 0.42f),
                    Colour({1.0f, 1.0f, 1.0f, 0.18f}, alpha), r * 0.8f);
}

void ShapePainter::Icon(ImDrawList* dl, engine::ButtonIcon icon, ImVec2 min, ImVec2 size, const glm::vec4& colour,
                        float alpha) {
  // Drawn in a square centred on the face, a little over half its height.
  const float s = std::min(size.x, size.y) * 0.56f;
  // Centres the square: on a 200×100 face its side is 56 and its offset 72 across and 22 down.
  const ImVec2 o(min.x + (size.x - s) * 0.5f, min.y + (size.y - s) * 0.5f);
  auto p = [&](float u, float v) { return ImVec2(o.x + s * u, o.y + s * v); };
  const ImU32 col = Colour(colour, alpha);
  const float line = std::max(2.0f, s * 0.09f);
  switch (icon) {
    case engine::ButtonIcon::Pause:
      dl->AddRectFilled(p(0.18f, 0.08f), p(0.40f, 0.92f), col, s * 0.06f);
      dl->AddRectFilled(p(0.60f, 0.08f), p(0.82f, 0.92f), col, s * 0.06f);
      break;
    case engine::ButtonIcon::Sound: {
      // A speaker and two waves.
      dl->AddRectFilled(p(0.02f, 0.36f), p(0.22f, 0.64f), col, s * 0.03f);
      // The cone starts at 0.20, inside the box that ends at 0.22, so the two parts join without a
      // seam.
      const ImVec2 cone[4] = {p(0.20f, 0.36f), p(0.48f, 0.10f), p(0.48f, 0.90f), p(0.20f, 0.64f)};
      dl->AddConvexPolyFilled(cone, 4, col);
      for (float r : {0.22f, 0.40f}) {
        dl->PathArcTo(p(0.50f, 0.50f), s * r, -0.9f, 0.9f, 12);
        // Stroking empties the path; otherwise the second wave would be joined to the first by a
        // line.
        dl->PathStroke(col, 0, line);
      }
      break;
    }
    case engine::ButtonIcon::Vibration: {
      // A phone with shake marks either side.
      dl->AddRect(p(0.30f, 0.06f), p(0.70f, 0.94f), col, s * 0.08f, 0, line);
      dl->AddRectFilled(p(0.43f, 0.80f), p(0.57f, 0.85f), col, s * 0.02f);
      for (float side : {-1.0f, 1.0f}) {
        // The sign mirrors the marks about the middle: x0 and x1 are 0.18 and 0.08 on the left,
        // 0.82 and 0.92 on the right.
        const float x0 = 0.5f + side * 0.32f, x1 = 0.5f + side * 0.42f;
        const ImVec2 zig[4] = {p(x0, 0.26f), p(x1, 0.40f), p(x0, 0.56f), p(x1, 0.72f)};
        dl->AddPolyline(zig, 4, col, 0, line * 0.8f);
      }
      break;
    }
    case engine::ButtonIcon::None: break;
  }
}

void ShapePainter::Plate(ImDrawList* dl, ImVec2 min, ImVec2 size, float alpha, bool pressed) {
  // Both limits are in screen pixels, as no scale is passed in: a 50-pixel button is inset by 4,
  // and from 100 pixels up the inset stays at 8.
  const float inset = std::min(size.y * 0.08f, 8.0f);
  const ImVec2 a(min.x + inset, min.y + inset), b(min.x + size.x - inset, min.y + size.y - inset);
  const float r = std::min(size.y * 0.25f, 18.0f);
  dl->AddRectFilled(a, b, Colour({0.06f, 0.08f, 0.14f, pressed ? 0.85f : 0.7f}, alpha), r);
  dl->AddRect(a, b, Colour({1.0f, 1.0f, 1.0f, 0.25f}, alpha), r, 0, 2.0f);
}

}  // namespace app::window
