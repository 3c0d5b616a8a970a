/*
 * Keeps interface elements that stay the same from one frame to the next as pixels in a shared
 * texture, so each costs one quad instead of its full geometry. A frame runs BeginFrame, then for
 * each element ElementList, filling that list, and Add, and last EndFrame. Add identifies an
 * element by a hash of its draw data and either copies its triangles to the output or places a
 * quad over its texture slot. New slots are only queued in a second list during Add; EndFrame
 * draws them into the texture, so the output list has to be rendered after EndFrame.
 */
#include "app/window/element_cache.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

#include <backends/imgui_impl_opengl3.h>

namespace app::window {

namespace {

// A plain rectangle (4 vertices) costs no more drawn as it is than as a kept quad.
constexpr int kMinVertices = 8;
// Frames an element stays kept without being drawn.
constexpr uint64_t kKeepFrames = 120;
constexpr int kGap = 1;  // texture pixels between slots

// Doubles from a floor of 256, so 200 gives 256 and 1080 gives 2048.
int PowerOfTwoAtLeast(int n) {
  int p = 256;
  while (p < n) p *= 2;
  return p;
}

struct Hasher {
  uint64_t h = 0x84222325cbf29ce4ull;
  void Word(uint64_t w) {
    h ^= w + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdull;
  }
  void Bytes(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (; n >= 8; n -= 8, p += 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      Word(w);
    }
    // At most seven bytes are left here, padded with zeros. Mixing in their count keeps data that
    // ends in zero bytes apart from data that is shorter.
    uint64_t tail = 0;
    std::memcpy(&tail, p, n);
    Word(tail ^ (static_cast<uint64_t>(n) << 56));
  }
};

// Positions are part of the vertices, so an element that moves gets a new key, which is why an
// entry can store a fixed screen position. Textures count by handle only: new pixels behind the
// same handle leave the key unchanged, and it takes a new generation in BeginFrame to drop the
// kept images.
uint64_t HashOf(const ImDrawList& list) {
  Hasher h;
  h.Bytes(list.VtxBuffer.Data, static_cast<size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert));
  h.Bytes(list.IdxBuffer.Data, static_cast<size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    if (cmd.ElemCount == 0) continue;
    h.Bytes(&cmd.ClipRect, sizeof cmd.ClipRect);
    h.Word(reinterpret_cast<uintptr_t>(cmd.TextureId));
    h.Word((static_cast<uint64_t>(cmd.ElemCount) << 32) ^ cmd.IdxOffset ^ (static_cast<uint64_t>(cmd.VtxOffset) << 16));
  }
  return h.h;
}

// Copies the triangles of `src` to the end of `out`, moved by `offset` (whole pixels, so that
// they cover the same pixels relative to each other), clipped to `clip` when given.
void AppendGeometry(ImDrawList* out, const ImDrawList& src, ImVec2 offset = ImVec2(0, 0),
                    const ImVec4* clip = nullptr) {
  for (const ImDrawCmd& cmd : src.CmdBuffer) {
    if (cmd.ElemCount == 0 || cmd.UserCallback) continue;
    ImVec2 cmin(cmd.ClipRect.x + offset.x, cmd.ClipRect.y + offset.y);
    ImVec2 cmax(cmd.ClipRect.z + offset.x, cmd.ClipRect.w + offset.y);
    if (clip) {
      cmin = ImVec2(std::max(cmin.x, clip->x), std::max(cmin.y, clip->y));
      cmax = ImVec2(std::min(cmax.x, clip->z), std::min(cmax.y, clip->w));
    }
    const ImDrawIdx* idx = src.IdxBuffer.Data + cmd.IdxOffset;
    // Finds the span of vertices this command uses, so only that span is copied and its indices
    // are rebased. Indices 4, 5, 6 give lo = 4 and three vertices; with base = 100 they become
    // 100, 101, 102.
    unsigned lo = UINT_MAX, hi = 0;
    for (unsigned i = 0; i < cmd.ElemCount; ++i) {
      lo = std::min(lo, idx[i] + cmd.VtxOffset);
      hi = std::max(hi, idx[i] + cmd.VtxOffset);
    }
    const int vtxCount = static_cast<int>(hi - lo + 1);
    // The rectangle is already final in the output's coordinates, so it is not intersected with
    // the output's current one. Clip and texture are pushed before PrimReserve so that the
    // reserved indices count toward a command with this state.
    out->PushClipRect(cmin, cmax, false);
    out->PushTextureID(cmd.TextureId);
    out->PrimReserve(static_cast<int>(cmd.ElemCount), vtxCount);
    const unsigned base = out->_VtxCurrentIdx;  // after PrimReserve, which may start a new vertex offset
    const ImDrawVert* v = src.VtxBuffer.Data + lo;
    for (int i = 0; i < vtxCount; ++i) {
      out->_VtxWritePtr[i] = v[i];
      out->_VtxWritePtr[i].pos.x += offset.x;
      out->_VtxWritePtr[i].pos.y += offset.y;
    }
    for (unsigned i = 0; i < cmd.ElemCount; ++i)
      out->_IdxWritePtr[i] = static_cast<ImDrawIdx>(base + (idx[i] + cmd.VtxOffset - lo));
    // The vertices and indices were written straight through the pointers, so the list's write
    // positions have to be moved on by hand or the next primitive would overwrite them.
    out->_VtxWritePtr += vtxCount;
    out->_IdxWritePtr += cmd.ElemCount;
    out->_VtxCurrentIdx += static_cast<unsigned>(vtxCount);
    out->PopTextureID();
    out->PopClipRect();
  }
}

// Runs while the output list is rendered, not when it is added. Kept colours are already
// multiplied by their alpha: half-transparent white is stored as 0.5 in all channels, and ordinary
// blending would darken it to 0.25.
void PremultipliedBlend(const ImDrawList*, const ImDrawCmd*) {
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// The reset empties the list's stacks, so a base texture and a clip rectangle of the full target
// are pushed again before anything is drawn.
void ResetList(ImDrawList& list, int w, int h) {
  list._ResetForNewFrame();
  list.PushTextureID(ImGui::GetIO().Fonts->TexID);
  list.PushClipRect(ImVec2(0, 0), ImVec2(static_cast<float>(w), static_cast<float>(h)));
}

}  // namespace

// Deleting the GL objects needs the context they were created in to be current.
ElementCache::~ElementCache() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (tex_) glDeleteTextures(1, &tex_);
}

// Forgets the slots but leaves the texture's pixels, since EndFrame clears each slot before it is
// drawn again. The record of seen elements is left to the caller.
void ElementCache::DropAll() {
  kept_.clear();
  shelves_.clear();
  deadArea_ = 0;
}

bool ElementCache::EnsureTexture(int width, int height) {
  // Compares the requested size, not the rounded one. After a failure the texture stays while the
  // framebuffer is 0, so later calls with the same size return false at once instead of trying
  // again each frame.
  if (tex_ && width == sizedFor_[0] && height == sizedFor_[1]) return fbo_ != 0;
  sizedFor_[0] = width;
  sizedFor_[1] = height;
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  const int w = std::min(PowerOfTwoAtLeast(width), static_cast<int>(maxSize));
  const int h = std::min(PowerOfTwoAtLeast(height), static_cast<int>(maxSize));
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (tex_) glDeleteTextures(1, &tex_);
  fbo_ = tex_ = 0;
  texW_ = w;
  texH_ = h;
  GLint prevTex = 0, prevFbo = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &prevTex);
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
  glGenTextures(1, &tex_);
  glBindTexture(GL_TEXTURE_2D, tex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // Kept pixels land one to one on the screen's.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex_, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glDeleteFramebuffers(1, &fbo_);
    fbo_ = 0;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prevFbo));
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(prevTex));
  return fbo_ != 0;
}

void ElementCache::BeginFrame(int screenWidth, int screenHeight, uint64_t generation) {
  ++frame_;
  stats_ = Stats{};
  premultiplied_ = false;
  newSlots_.clear();
  if (!element_) {
    element_ = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
    toRender_ = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
  }
  // Kept pixels and positions hold only for one screen size and generation. Clearing the seen keys
  // too means an element must again appear in two consecutive frames before it is kept.
  if (screenWidth != screenW_ || screenHeight != screenH_ || generation != generation_ || !enabled_) {
    DropAll();
    seen_.clear();
  } else if (afreshNextFrame_) {
    // What was seen last frame is kept again at once, in the fresh texture.
    DropAll();
  }
  afreshNextFrame_ = false;
  screenW_ = screenWidth;
  screenH_ = screenHeight;
  generation_ = generation;
  if (enabled_ && !EnsureTexture(screenWidth, screenHeight)) enabled_ = false;
  // Comes after EnsureTexture, which sets the texture size used as the clip rectangle.
  ResetList(*toRender_, texW_, texH_);
}

// All elements share this one list, so Add must take the current element before the next call
// erases it.
ImDrawList& ElementCache::ElementList() {
  ResetList(*element_, screenW_, screenH_);
  return *element_;
}

// Packs slots left to right on shelves, choosing the lowest shelf that fits. A height of 20 needs
// 21 with the gap: a shelf of 30 is used, while one of 50 exceeds 42 and gives way to a new shelf
// if there is room below. Single slots are never handed back; only DropAll frees space.
bool ElementCache::Allocate(int w, int h, Slot& slot) {
  const int gw = w + kGap, gh = h + kGap;
  if (gw > texW_ || gh > texH_) return false;
  Shelf* best = nullptr;
  for (Shelf& s : shelves_)
    if (s.h >= gh && s.x + gw <= texW_ && (!best || s.h < best->h)) best = &s;
  // A shelf much taller than the element would waste its height: a new shelf is better while there is room.
  const int nextY = shelves_.empty() ? 0 : shelves_.back().y + shelves_.back().h;
  if ((!best || best->h > gh * 2) && nextY + gh <= texH_) {
    shelves_.push_back(Shelf{nextY, gh, 0});
    best = &shelves_.back();
  }
  if (!best) return false;
  slot = Slot{best->x, best->y, w, h};
  best->x += gw;
  return true;
}

// Adds a callback only when the mode changes, so neighbouring kept elements share one. It must
// come before the geometry it applies to.
void ElementCache::SetPremultiplied(ImDrawList* out, bool on) {
  if (on == premultiplied_) return;
  out->AddCallback(on ? PremultipliedBlend : ImDrawCallback_ResetRenderState, nullptr);
  premultiplied_ = on;
}

void ElementCache::Composite(ImDrawList* out, const Entry& e) {
  SetPremultiplied(out, true);
  const float tw = static_cast<float>(texW_), th = static_cast<float>(texH_);
  const ImVec2 p0 = e.screenMin, p1(e.screenMin.x + static_cast<float>(e.slot.w), e.screenMin.y + static_cast<float>(e.slot.h));
  // The texture's rows run bottom-up: ImGui drew its top row highest.
  const ImVec2 uv0(static_cast<float>(e.slot.x) / tw, 1.0f - static_cast<float>(e.slot.y) / th);
  const ImVec2 uv1(static_cast<float>(e.slot.x + e.slot.w) / tw, 1.0f - static_cast<float>(e.slot.y + e.slot.h) / th);
  out->AddImage(reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(tex_)), p0, p1, uv0, uv1);
}

void ElementCache::Add(ImDrawList* out) {
  const ImDrawList& el = *element_;
  if (el.VtxBuffer.Size == 0) return;
  auto direct = [&] {
    SetPremultiplied(out, false);
    AppendGeometry(out, el);
    ++stats_.direct;
  };
  if (!enabled_ || el.VtxBuffer.Size <= kMinVertices) return direct();
  // The whole pixels its triangles can touch, on the screen.
  float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
  for (const ImDrawVert& v : el.VtxBuffer) {
    x0 = std::min(x0, v.pos.x);
    y0 = std::min(y0, v.pos.y);
    x1 = std::max(x1, v.pos.x);
    y1 = std::max(y1, v.pos.y);
  }
  // Rounds outward and clamps to the screen: x from 10.3 to 20.2 covers pixels 10 to 21, a width
  // of 11.
  const int ix0 = std::max(0, static_cast<int>(std::floor(x0))), iy0 = std::max(0, static_cast<int>(std::floor(y0)));
  const int ix1 = std::min(screenW_, static_cast<int>(std::ceil(x1))), iy1 = std::min(screenH_, static_cast<int>(std::ceil(y1)));
  if (ix1 <= ix0 || iy1 <= iy0) return direct();

  const uint64_t key = HashOf(el);
  // The previous frame number is read before it is overwritten below. An element first added in
  // frame 10 is drawn directly, gets its slot in frame 11 and is only a quad from frame 12, so
  // content that changes every frame never takes up a slot.
  auto seen = seen_.find(key);
  const bool seenLastFrame = seen != seen_.end() && seen->second + 1 == frame_;
  seen_[key] = frame_;
  if (auto it = kept_.find(key); it != kept_.end()) {
    it->second.lastUsed = frame_;
    Composite(out, it->second);
    ++stats_.fromCache;
    return;
  }
  if (!seenLastFrame) return direct();
  Entry e;
  if (!Allocate(ix1 - ix0, iy1 - iy0, e.slot)) {
    // Full: start afresh next frame if dropped elements left room to win back.
    if (deadArea_ > 0) afreshNextFrame_ = true;
    return direct();
  }
  e.screenMin = ImVec2(static_cast<float>(ix0), static_cast<float>(iy0));
  e.lastUsed = frame_;
  const ImVec4 slotRect(static_cast<float>(e.slot.x), static_cast<float>(e.slot.y), static_cast<float>(e.slot.x + e.slot.w),
                        static_cast<float>(e.slot.y + e.slot.h));
  // Moves the element from its screen corner to its slot: with ix0 = 100 and slot.x = 40 the shift
  // is -60. Clipping to the slot keeps its pixels out of the neighbouring ones.
  AppendGeometry(toRender_.get(), el, ImVec2(static_cast<float>(e.slot.x - ix0), static_cast<float>(e.slot.y - iy0)),
                 &slotRect);
  newSlots_.push_back(e.slot);
  ++stats_.rendered;
  Composite(out, kept_.emplace(key, e).first->second);
  ++stats_.fromCache;
}

void ElementCache::EndFrame(ImDrawList* out) {
  // Whatever is added to the output list after this frame's elements gets ordinary blending again.
  SetPremultiplied(out, false);
  if (!newSlots_.empty()) {
    GLint prevFbo = 0, viewport[4] = {0, 0, 0, 0};
    GLfloat clear[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, texW_, texH_);
    // glClear ignores the viewport but obeys the scissor, so only the new slots are wiped and the
    // older kept pixels survive.
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    for (const Slot& s : newSlots_) {
      // Slots count from the top while GL counts from the bottom: in a texture 2048 high, a slot
      // at y = 0 with height 20 starts at 2028.
      glScissor(s.x, texH_ - s.y - s.h, s.w, s.h);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    if (!scissor) glDisable(GL_SCISSOR_TEST);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    // Drawn with ImGui's own blending onto clear pixels, which leaves them premultiplied.
    ImDrawList* lists[] = {toRender_.get()};
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = lists;
    data.CmdListsCount = 1;
    data.TotalVtxCount = toRender_->VtxBuffer.Size;
    data.TotalIdxCount = toRender_->IdxBuffer.Size;
    data.DisplayPos = ImVec2(0, 0);
    data.DisplaySize = ImVec2(static_cast<float>(texW_), static_cast<float>(texH_));
    data.FramebufferScale = ImVec2(1, 1);
    ImGui_ImplOpenGL3_RenderDrawData(&data);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(prevFbo));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  }
  // Only keys added this frame can count as seen last frame in the next one, so older ones are
  // removed and the map stays small.
  std::erase_if(seen_, [this](const auto& kv) { return kv.second != frame_; });
  // An entry last used in frame 100 survives through frame 220 and goes in 221. Its area is only
  // counted as dead here; a later failed allocation uses that count to decide on a fresh start.
  std::erase_if(kept_, [this](const auto& kv) {
    if (kv.second.lastUsed + kKeepFrames >= frame_) return false;
    deadArea_ += static_cast<long long>(kv.second.slot.w) * kv.second.slot.h;
    return true;
  });
  stats_.kept = kept_.size();
}

}  // namespace app::window
