/*
 * Draws a uikit page through an ImGui context of its own and turns mouse and touch events into
 * button clicks. Draw gathers the page's characters, refreshes the fonts and walks the component
 * tree, scaling positions to pixels and multiplying alpha on the way down. The same walk records
 * regions_ in drawing order; ButtonAt searches them backwards, so hit-tests follow what was last
 * drawn. HandleEvent converts event positions to pixels and calls PointerDown or PointerUp, which
 * share pressed_. Work on the private context ends by restoring the caller's.
 */
#include "app/window/loading_page_view.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <set>
#include <string_view>

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include "app/window/gl_api.h"
#include "app/window/glyph_atlas.h"
#include "app/window/glyph_set.h"
#include "app/window/render_target.h"
#include "app/window/text_lines.h"
#include "engine/core/console.h"
#include "platform/uikit/button.h"
#include "platform/uikit/graph.h"
#include "platform/uikit/image_loader.h"
#include "platform/uikit/progress_bar.h"
#include "platform/uikit/text_field.h"
#include "platform/uikit/ui_system.h"

namespace app::window {

namespace uikit = platform::uikit;

namespace {

ImVec2 V(glm::vec2 p) { return {p.x, p.y}; }

ImU32 Colour(const glm::vec4& c, float alpha = 1.0f) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, std::clamp(c.a * alpha, 0.0f, 1.0f)));
}

// Recolours the vertices added since `from` (drawn in opaque white) with a gradient from c0 to c1
// along one axis, keeping the shape's antialiased fringe.
void Shade(ImDrawList* dl, int from, bool vertical, float a, float b, const glm::vec4& c0, const glm::vec4& c1,
           float alpha) {
  for (int i = from; i < dl->VtxBuffer.Size; ++i) {
    ImDrawVert& v = dl->VtxBuffer[i];
    const float at = vertical ? v.pos.y : v.pos.x;
    // An empty span takes c0 throughout, which avoids dividing by zero.
    const float t = b > a ? std::clamp((at - a) / (b - a), 0.0f, 1.0f) : 0.0f;
    // In a shape drawn in opaque white, vertex alpha is pure coverage: 255 inside and 0 on the
    // outer fringe. Any other fill alpha would be multiplied in a second time.
    const float fringe = static_cast<float>((v.col >> IM_COL32_A_SHIFT) & 0xFF) / 255.0f;
    v.col = Colour(glm::mix(c0, c1, t), alpha * fringe);
  }
}

void Ellipse(glm::vec2 min, glm::vec2 size, std::vector<ImVec2>& out) {
  // The number of points follows the size: an ellipse of 100 by 60 pixels gets 40, and very small
  // or large ones stay within 24 and 96.
  const int n = std::clamp(static_cast<int>((size.x + size.y) * 0.25f), 24, 96);
  const glm::vec2 c = min + size * 0.5f, r = size * 0.5f;
  out.clear();
  // Increasing angles run clockwise on a screen whose y points down: the order ImGui's
  // antialiased fill needs.
  for (int i = 0; i < n; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
    out.emplace_back(c.x + r.x * std::cos(a), c.y + r.y * std::sin(a));
  }
}

}  // namespace

// The view's font atlas: the page's font at a few pixel sizes, holding only the characters the
// page's texts use (a CJK font holds tens of thousands).
class LoadingPageView::Fonts {
 public:
  void Require(std::string_view utf8) { glyphs_.Require(utf8); }

  // Outside an ImGui frame, with the view's context current. `sizes` ascending.
  void Refresh(const std::string& path, const std::vector<float>& sizes) {
    // The path and sizes last asked for are compared, not the font that came of them, so a missing
    // file is not tried again on every frame.
    if (!glyphs_.changed() && path == path_ && sizes == sizes_ && !fonts_.empty()) return;
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    const ImWchar* ranges = glyphs_.Ranges();
    fonts_.clear();
    for (float px : sizes) {
      ImFontConfig cfg;
      cfg.OversampleH = 2;
      cfg.OversampleV = 1;
      ImFont* f = path.empty() ? nullptr : io.Fonts->AddFontFromFileTTF(path.c_str(), px, &cfg, ranges);
      // One failed size gives up on the file. The count then differs from sizes.size(), and all
      // sizes use the built-in font, so that fonts_ and sizes_ keep matching by index.
      if (!f) break;
      fonts_.push_back(f);
    }
    if (fonts_.size() != sizes.size()) {
      // path_ still holds the path of the previous rebuild, so the error appears once per new path
      // and not at each change of size or characters.
      if (path != path_)
        engine::Console::Error("window: loading page font '" + path + "' not found; Chinese texts will not show");
      // Frees the fonts already loaded from the file, so the pointers in fonts_ must be dropped
      // along with them.
      io.Fonts->Clear();
      fonts_.clear();
      for (float px : sizes) {
        ImFontConfig cfg;
        cfg.SizePixels = px;
        fonts_.push_back(io.Fonts->AddFontDefault(&cfg));
      }
    }
    // Must follow the last AddFont call, since the bake covers the fonts added so far, and must
    // come while the ranges are still alive in glyphs_.
    GlyphSet::UploadAtlas();
    path_ = path;
    sizes_ = sizes;
  }

  // The smallest baked size that draws `px` without enlarging it much, else the largest.
  ImFont* For(float px) const {
    // With baked sizes 16, 28 and 48, a text of 18 px uses 16 because the limit is 18.4, while one
    // of 19 px uses 28. This needs the sizes in ascending order.
    for (size_t i = 0; i < fonts_.size(); ++i)
      if (px <= sizes_[i] * 1.15f) return fonts_[i];
    // Null before the first Refresh, so callers test the result.
    return fonts_.empty() ? nullptr : fonts_.back();
  }

 private:
  GlyphSet glyphs_;
  std::string path_;
  std::vector<float> sizes_;
  std::vector<ImFont*> fonts_;
};

LoadingPageView::LoadingPageView(uikit::UiSystem* ui) : ui_(ui), fonts_(std::make_unique<Fonts>()) {
  // The current context is global to ImGui and may belong to other drawing code, so it is put back
  // at the end; it may also be null.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // The backend stores its state in the current ImGui context, so context_ has to be current here,
  // as does an OpenGL context. If either step fails, ok_ stays false and Draw does nothing.
  ok_ = ImGui_ImplOpenGL3_Init("#version 330 core") && ImGui_ImplOpenGL3_CreateDeviceObjects();
  if (!ok_) engine::Console::Error("window: cannot set up the loading page's renderer");
  ImGui::SetCurrentContext(previous);
}

LoadingPageView::~LoadingPageView() {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context_);
  // Has to come before DestroyContext, because the backend's state is reached through the context.
  if (ok_) ImGui_ImplOpenGL3_Shutdown();
  ImGui::DestroyContext(context_);
  // If the view's own context was the current one, it no longer exists, and null replaces the
  // dangling pointer.
  ImGui::SetCurrentContext(previous == context_ ? nullptr : previous);
}

void LoadingPageView::Draw(const uikit::Component& page, const RenderTarget& target) {
  target.BindResolved();
  Draw(page, target.width(), target.height());
}

// Draws into whichever framebuffer is bound, since nothing in here binds one.
void LoadingPageView::Draw(const uikit::Component& page, int width, int height) {
  // Cleared before the early return, so a page that could not be drawn leaves no buttons to press.
  regions_.clear();
  if (!ok_ || width <= 0 || height <= 0) return;
  auto& ui = ui_ ? *ui_ : uikit::UiSystem::Instance();
  if (ui.root().size() != ui.config().RootSize(width, height)) ui.SetScreenSize(width, height);
  scale_ = ui.config().ContentScaleFactor(width, height);

  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context_);
  // Every text of the page, hidden overlays too, so that they show without a rebuild.
  float largest = 0.0f;
  // A std::function, because the lambda calls itself by name. The walk also records the largest
  // font size, from which the headline size is chosen.
  std::function<void(const uikit::Component&)> require = [&](const uikit::Component& c) {
    for (const auto& e : c.children()) {
      if (auto* t = dynamic_cast<const uikit::TextField*>(e.get())) {
        fonts_->Require(t->text());
        largest = std::max(largest, t->fontSize);
      } else if (auto* b = dynamic_cast<const uikit::Button*>(e.get())) {
        fonts_->Require(b->title);
        largest = std::max(largest, b->fontSize);
      } else if (auto* n = dynamic_cast<const uikit::Component*>(e.get())) {
        require(*n);
      }
    }
  };
  require(page);
  // The percentage is composed while the bar is drawn and is no element's text, so the walk above
  // cannot find it.
  fonts_->Require("0123456789%");
  const auto font = ui.ResolveFont("");
  const std::string path = font ? font->string() : GlyphAtlas::DefaultFontPath();
  // Small print, body and headline sizes; each text is drawn from the nearest baked size.
  auto bake = [&](float designPx, float lo, float hi) { return std::clamp(std::round(designPx * scale_), lo, hi); };
  // The three sizes must ascend for Fonts::For. At scale 0.5 with no text above 96 they are 16, 28
  // and 48.
  const float small = bake(32.0f, 10.0f, 64.0f), body = std::max(small + 1.0f, bake(56.0f, 16.0f, 96.0f));
  // Comes before NewFrame, because ImGui locks the atlas for the length of a frame.
  fonts_->Refresh(path, {small, body, std::max(body + 1.0f, bake(std::max(largest, 96.0f), 24.0f, 160.0f))});

  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
  io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
  // ImGui requires a positive time step; a fixed one will do, since nothing drawn here depends on
  // ImGui's clock.
  io.DeltaTime = 1.0f / 60.0f;
  ImGui_ImplOpenGL3_NewFrame();
  ImGui::NewFrame();
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  // Child rectangles are relative to their parent, so the page's own position is the first origin.
  // A hidden page still finishes the ImGui frame, with nothing in it.
  if (page.shown()) DrawComponent(dl, page, glm::vec2(page.rect().x, page.rect().y) * scale_, page.alpha);
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  ImGui::SetCurrentContext(previous);
}

// Children are drawn in list order, later ones on top. Alphas multiply: a child at 0.5 in a
// component at 0.5 is drawn at 0.25. A hidden child hides its whole subtree and records no
// regions.
void LoadingPageView::DrawComponent(ImDrawList* dl, const uikit::Component& c, glm::vec2 origin, float alpha) {
  for (const auto& e : c.children())
    if (e->shown()) DrawElement(dl, e, origin, alpha * e->alpha);
}

void LoadingPageView::DrawElement(ImDrawList* dl, const std::shared_ptr<uikit::Element>& el, glm::vec2 origin,
                                  float alpha) {
  const float k = scale_;
  const uikit::Rect& r = el->rect();
  const glm::vec2 min = origin + glm::vec2(r.x, r.y) * k, size = glm::vec2(r.width, r.height) * k, max = min + size;
  // Limited to half the shorter side: a corner radius of 30 on a box of 200 by 40 becomes 20,
  // which gives fully round ends.
  const float radius = std::min({el->cornerRadius * k, size.x * 0.5f, size.y * 0.5f});
  std::vector<ImVec2> pts;

  switch (el->kind()) {
    case uikit::ElementKind::Component: {
      // The component records no region itself, so a press in the gaps between its children
      // reaches what was drawn beneath.
      DrawComponent(dl, static_cast<const uikit::Component&>(*el), min, alpha);
      return;
    }
    case uikit::ElementKind::ImageLoader: {
      // No picture decoding here: the loader's colours stand for its picture.
      const auto& l = static_cast<const uikit::ImageLoader&>(*el);
      const int from = dl->VtxBuffer.Size;
      dl->AddRectFilled(V(min), V(max), IM_COL32_WHITE, radius);
      Shade(dl, from, true, min.y, max.y, l.color, l.colorBottom.value_or(l.color), alpha);
      // A region without a button: it stops a press from reaching buttons drawn earlier, and
      // nothing is clicked.
      regions_.push_back({min, max, {}});
      return;
    }
    case uikit::ElementKind::Graph: {
      const auto& g = static_cast<const uikit::Graph&>(*el);
      const glm::vec4 bottom = g.colorBottom.value_or(g.color);
      if (g.shape == uikit::GraphShape::Ellipse) Ellipse(min, size, pts);
      if (g.shape == uikit::GraphShape::Polygon)
        for (const glm::vec2& p : g.points) pts.push_back(V(min + p * size));
      if (g.color.a > 0.0f || bottom.a > 0.0f) {
        const int from = dl->VtxBuffer.Size;
        // AddConvexPolyFilled handles convex outlines only, and its smooth edge needs the points
        // in clockwise order on the screen, so a Polygon's points must keep to both.
        if (g.shape == uikit::GraphShape::Rect) dl->AddRectFilled(V(min), V(max), IM_COL32_WHITE, radius);
        else dl->AddConvexPolyFilled(pts.data(), static_cast<int>(pts.size()), IM_COL32_WHITE);
        Shade(dl, from, true, min.y, max.y, g.color, bottom, alpha);
        // A shade over most of the screen (an overlay's backdrop) takes the presses under it.
        if (std::max(g.color.a, bottom.a) * alpha >= 0.3f) regions_.push_back({min, max, {}});
      }
      if (g.lineWidth > 0.0f && g.lineColor.a > 0.0f) {
        const float w = std::max(1.0f, g.lineWidth * k);
        if (g.shape == uikit::GraphShape::Rect) dl->AddRect(V(min), V(max), Colour(g.lineColor, alpha), radius, 0, w);
        else dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), Colour(g.lineColor, alpha), ImDrawFlags_Closed, w);
      }
      return;
    }
    case uikit::ElementKind::Text: {
      const auto& t = static_cast<const uikit::TextField&>(*el);
      DrawText(dl, t.text(), t.fontSize * k, min, size, static_cast<int>(t.align), t.color, t.shadowColor, alpha, t.bold,
               !t.singleLine);
      return;
    }
    case uikit::ElementKind::ProgressBar: {
      const auto& p = static_cast<const uikit::ProgressBar&>(*el);
      dl->AddRectFilled(V(min), V(max), Colour(p.trackColor, alpha), radius);
      const float filled = size.x * static_cast<float>(std::clamp(p.fraction(), 0.0, 1.0));
      if (filled > 0.0f) {
        const glm::vec4 end = p.fillColorEnd.a > 0.0f ? p.fillColorEnd : p.color;
        const float inset = std::max(1.0f, 3.0f * k);
        // The inset leaves a rim of the track visible around the fill. For a very short fill
        // fmax.x can lie left of fmin.x; the minimum width below takes care of that.
        const glm::vec2 fmin = min + inset, fmax(min.x + filled - inset, max.y - inset);
        // A short fill keeps the bar's round end: the whole rounded shape, cut at the fill.
        dl->PushClipRect(V(min), ImVec2(min.x + filled, max.y), true);
        const int from = dl->VtxBuffer.Size;
        // The shape is at least two radii wide. With k at 1, a bar of 400 by 40 with radius 20 and
        // filled to 5 % has its fill end at 20 px; the shape runs on to 43 px and the clip cuts it
        // at 20.
        dl->AddRectFilled(V(fmin), ImVec2(std::max(fmax.x, fmin.x + 2.0f * radius), fmax.y), IM_COL32_WHITE,
                          std::max(0.0f, radius - inset));
        // The colour runs along the whole bar, so a fuller bar reaches warmer colours.
        Shade(dl, from, false, min.x, max.x, p.color, end, alpha);
        // Gloss on the upper part of the fill.
        dl->AddRectFilled(ImVec2(fmin.x + radius * 0.4f, fmin.y + size.y * 0.08f),
                          ImVec2(std::max(fmax.x - radius * 0.4f, fmin.x + radius), fmin.y + size.y * 0.36f),
                          Colour({1, 1, 1, 0.30f}, alpha), size.y * 0.14f);
        // Ends the cut before the outline and the percentage, which span the whole bar.
        dl->PopClipRect();
      }
      dl->AddRect(V(min), V(max), Colour({1, 1, 1, 0.18f}, alpha), radius, 0, std::max(1.0f, 2.0f * k));
      if (p.showPercent) {
        // Rounds down, so 99.9 % still shows as 99 %. The small addition absorbs binary error:
        // 0.29 * 100 is slightly under 29 and would otherwise show as 28.
        const std::string percent = std::to_string(static_cast<int>(std::floor(p.fraction() * 100.0 + 1e-6))) + "%";
        DrawText(dl, percent, p.fontSize * k, min, size, static_cast<int>(uikit::TextAlign::Center), glm::vec4(1.0f),
                 glm::vec4(0, 0, 0, 0.6f), alpha, false, false);
      }
      regions_.push_back({min, max, {}});
      return;
    }
    case uikit::ElementKind::Button: {
      const auto& b = static_cast<const uikit::Button&>(*el);
      const float a = alpha * (b.enabled ? 1.0f : 0.5f);
      // pressed_ changes only on a press or release, so the button stays pushed in while the
      // pointer slides off it.
      const bool down = pressed_.lock() == el;
      const float depth = std::max(2.0f, 10.0f * k), sink = down ? depth * 0.7f : 0.0f;
      const glm::vec4 top = b.color, bottom = b.colorBottom.a > 0.0f ? b.colorBottom : b.color;
      // Drop shadow, then the edge that gives the face its height, then the face.
      dl->AddRectFilled(ImVec2(min.x, min.y + depth * 1.6f), ImVec2(max.x, max.y + depth * 1.6f),
                        Colour({0, 0, 0, 0.22f}, a), radius);
      dl->AddRectFilled(ImVec2(min.x, min.y + depth), ImVec2(max.x, max.y + depth),
                        Colour({glm::vec3(bottom) * 0.72f, 1.0f}, a), radius);
      // Only the face sinks, while the shadow and edge stay put: at k = 1 the depth is 10 and the
      // sink 7, which leaves 3 px of the edge showing.
      const glm::vec2 fmin(min.x, min.y + sink), fmax(max.x, max.y + sink);
      const int from = dl->VtxBuffer.Size;
      dl->AddRectFilled(V(fmin), V(fmax), IM_COL32_WHITE, radius);
      // A pressed face is filled with the bottom colour alone, without the gradient.
      Shade(dl, from, true, fmin.y, fmax.y, down ? bottom : top, bottom, a);
      dl->AddRectFilled(ImVec2(fmin.x + radius * 0.5f, fmin.y + size.y * 0.07f),
                        ImVec2(fmax.x - radius * 0.5f, fmin.y + size.y * 0.40f), Colour({1, 1, 1, 0.20f}, a),
                        radius * 0.7f);
      float px = b.fontSize * k;
      if (ImFont* f = fonts_->For(px)) {
        const float w = f->CalcTextSizeA(px, FLT_MAX, 0.0f, b.title.c_str()).x;
        // A title 300 px wide at size 50 on a 300 px button may take 258 px, so it is drawn at
        // size 43. DrawText then looks up the baked font again for the reduced size.
        if (w > size.x * 0.86f) px *= size.x * 0.86f / w;
      }
      DrawText(dl, b.title, px, fmin, size, static_cast<int>(uikit::TextAlign::Center), b.titleColor,
               glm::vec4(glm::vec3(bottom) * 0.45f, 0.55f), a, true, false);
      // Reaches down by depth, so that the visible edge under the face can be pressed too.
      // Disabled buttons are recorded as well and still cover what lies beneath them.
      regions_.push_back({min, max + glm::vec2(0.0f, depth), el});
      return;
    }
  }
}

void LoadingPageView::DrawText(ImDrawList* dl, const std::string& text, float px, glm::vec2 min, glm::vec2 size,
                               int align, const glm::vec4& colour, const glm::vec4& shadow, float alpha, bool bold,
                               bool wrap) {
  if (text.empty() || px < 1.0f) return;
  ImFont* font = fonts_->For(px);
  if (!font) return;
  // Lines: at newlines, and where a line would leave the rectangle (at a space for Latin text,
  // before any character for Chinese).
  const float k = px / font->FontSize;
  const auto lines = WrapText(text, wrap ? size.x : 0.0f, [&](uint32_t cp) {
    // The advance is scaled from the baked size to px, and characters beyond 16 bits count as the
    // fallback glyph that is drawn for them.
    return font->GetCharAdvance(static_cast<ImWchar>(cp <= 0xFFFF ? cp : 0xFFFD)) * k;
  });

  const float lineHeight = px * 1.25f;
  float y = min.y + (size.y - lineHeight * static_cast<float>(lines.size())) * 0.5f + (lineHeight - px) * 0.5f;
  const ImU32 col = Colour(colour, alpha), shadowCol = Colour(shadow, alpha);
  // Bold is imitated by two copies drawn `weight` to either side: at px 40 that is 1 px each way,
  // with the shadow 2.4 px off.
  const float off = std::max(1.0f, px * 0.06f), weight = bold ? std::max(0.5f, px * 0.025f) : 0.0f;
  for (std::string_view line : lines) {
    const float w = font->CalcTextSizeA(px, FLT_MAX, 0.0f, line.data(), line.data() + line.size()).x;
    float x = min.x;
    if (align == static_cast<int>(uikit::TextAlign::Center)) x = min.x + (size.x - w) * 0.5f;
    else if (align == static_cast<int>(uikit::TextAlign::Right)) x = min.x + size.x - w;
    auto draw = [&](float dx, float dy, ImU32 c) {
      // Without bold the weight is 0, and only the second, unshifted copy is drawn.
      if (weight > 0.0f) dl->AddText(font, px, ImVec2(std::round(x + dx - weight), std::round(y + dy)), c, line.data(), line.data() + line.size());
      dl->AddText(font, px, ImVec2(std::round(x + dx + weight), std::round(y + dy)), c, line.data(), line.data() + line.size());
    };
    if (shadow.a > 0.0f) draw(off, off, shadowCol);
    draw(0.0f, 0.0f, col);
    y += lineHeight;
  }
}

std::shared_ptr<uikit::Element> LoadingPageView::ButtonAt(glm::vec2 pixel, bool& onPage) const {
  onPage = false;
  // Later regions were drawn on top, so the first hit from the back is the one the user sees.
  for (auto it = regions_.rbegin(); it != regions_.rend(); ++it) {
    // The right and bottom edges are excluded, so a point on the border of two adjoining regions
    // belongs to one of them only.
    if (pixel.x < it->min.x || pixel.y < it->min.y || pixel.x >= it->max.x || pixel.y >= it->max.y) continue;
    onPage = true;
    // Null with onPage true means that the point hit a plain region, or a button that has been
    // destroyed since the last drawing.
    return it->button.lock();
  }
  return nullptr;
}

void LoadingPageView::PointerDown(glm::vec2 pixel) {
  bool onPage = false;
  // A press away from any button stores null, which also drops a press still pending from before.
  pressed_ = ButtonAt(pixel, onPage);
}

void LoadingPageView::PointerUp(glm::vec2 pixel) {
  auto down = pressed_.lock();
  // Cleared before Click runs, so a handler finds no press in progress; `down` keeps the button
  // alive for the length of the call.
  pressed_.reset();
  bool onPage = false;
  auto up = ButtonAt(pixel, onPage);
  // The release must hit the button that was pressed, so sliding off cancels the click. Testing
  // `down` first keeps two nulls from counting as a match, and a button hidden since the press is
  // not clicked.
  if (down && up == down)
    if (auto* b = dynamic_cast<uikit::Button*>(down.get()); b && b->shownInTree()) b->Click();
}

bool LoadingPageView::HandleEvent(const SDL_Event& event, glm::ivec2 windowSize, glm::ivec2 drawableSize) {
  glm::vec2 pixel;
  bool down = false;
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // SDL also reports touches as mouse events marked SDL_TOUCH_MOUSEID. The finger events below
      // handle those touches, so taking both would process each one twice.
      if (event.button.button != SDL_BUTTON_LEFT || event.button.which == SDL_TOUCH_MOUSEID) return false;
      // Mouse positions are in window units: with an 800 by 600 window and a 1600 by 1200
      // drawable, (100, 50) becomes (200, 100). The lower limit of 1 avoids dividing by a zero
      // window size.
      pixel = glm::vec2(event.button.x, event.button.y) * glm::vec2(drawableSize) / glm::max(glm::vec2(windowSize), 1.0f);
      down = event.type == SDL_MOUSEBUTTONDOWN;
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
      // Finger positions run from 0 to 1 across the window, so the drawable size alone converts
      // them.
      pixel = glm::vec2(event.tfinger.x, event.tfinger.y) * glm::vec2(drawableSize);
      down = event.type == SDL_FINGERDOWN;
      break;
    default: return false;
  }
  bool onPage = false;
  // Tests this event's own position for the return value. A release off the page is still
  // delivered below, so that the press ends, although the result is false.
  ButtonAt(pixel, onPage);
  if (down) PointerDown(pixel);
  else PointerUp(pixel);
  return onPage;
}

}  // namespace app::window
