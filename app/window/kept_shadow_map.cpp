/*
 * Renders the casters' depth into map_ and keeps a second depth texture, kept_, holding the still
 * casters alone. Draw sorts the casters into still and moving by the hashes of the last frame,
 * then either restores the kept depth or draws the still ones afresh, and draws the moving ones
 * last. The state it leaves behind (seen_, lastStill_, lastLight_, dirty_) steers the next call,
 * so Draw must see each frame's full list of casters.
 */
#include "app/window/kept_shadow_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/window/gl_program.h"

namespace app::window {

namespace {

// Texels around a moving caster's outline that its drawing may reach: the rasteriser's rounding,
// with room to spare.
constexpr int kMarginTexels = 2;

// The texture and framebuffer names are set even when this fails, so the destructor can still free
// them.
bool MakeDepthTarget(int size, bool compared, GLuint& texture, GLuint& fbo) {
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  // With comparison on, linear filtering blends the results of neighbouring comparisons, which
  // softens shadow edges. The kept texture is only copied, so it needs neither.
  const GLint filter = compared ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (compared) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  }
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
  // There is no colour attachment, so colour drawing and reading are switched off; GL 3.3 may
  // otherwise call the framebuffer incomplete.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return complete;
}

}  // namespace

// Needs the GL context that made these objects to be current still.
KeptShadowMap::~KeptShadowMap() {
  for (GLuint fbo : {mapFbo_, keptFbo_})
    if (fbo) glDeleteFramebuffers(1, &fbo);
  for (GLuint tex : {map_, kept_})
    if (tex) glDeleteTextures(1, &tex);
}

bool KeptShadowMap::Init(int size, std::string& error) {
  size_ = size;
  if (!MakeDepthTarget(size, true, map_, mapFbo_) || !MakeDepthTarget(size, false, kept_, keptFbo_)) {
    error = "shadow map framebuffer incomplete";
    return false;
  }
  return true;
}

// Drops what was kept, so the next Draw starts from a cleared map.
void KeptShadowMap::SetKeeping(bool on) {
  keeping_ = on;
  keptValid_ = false;
  mapHoldsKept_ = false;
}

// Works on the matrix's bits, so the slightest change makes a caster count as moving. A collision
// can at worst put a moving caster among the still ones; Same then compares in full, so outdated
// depth is not reused.
uint64_t KeptShadowMap::HashOf(const Caster& c) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ reinterpret_cast<uintptr_t>(c.mesh);
  uint32_t words[16];
  std::memcpy(words, &c.model, sizeof words);
  for (uint32_t w : words) {
    h ^= w;
    h *= 0x100000001B3ull;
    h ^= h >> 29;
  }
  return h;
}

// Order matters: the same casters in another order count as a change, which costs a redraw but
// leaves the depth right.
bool KeptShadowMap::Same(const std::vector<Caster>& a, const std::vector<Caster>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const Caster& x, const Caster& y) {
           return x.mesh == y.mesh && std::memcmp(&x.model, &y.model, sizeof x.model) == 0;
         });
}

// Projects the eight corners of the unit box, one bit of i per axis, and takes their bounds. In a
// map of 1024, -0.5 to 0.5 gives texels 256 to 768, widened to 254 to 770.
KeptShadowMap::Rect KeptShadowMap::TexelsOf(const glm::mat4& lightViewProj, const Caster& c) const {
  glm::vec2 lo(1e30f), hi(-1e30f);
  for (int i = 0; i < 8; ++i) {
    const glm::vec4 p = lightViewProj * c.model *
                        glm::vec4(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f, 1.0f);
    const glm::vec2 ndc = glm::vec2(p) / p.w;
    lo = glm::min(lo, ndc);
    hi = glm::max(hi, ndc);
  }
  const float n = static_cast<float>(size_);
  auto texel = [&](float ndc, int margin, bool up) {
    // Limited before the conversion to int, which is undefined for floats beyond int's range.
    const float t = (std::clamp(ndc, -2.0f, 2.0f) * 0.5f + 0.5f) * n;
    return std::clamp(static_cast<int>(up ? std::ceil(t) : std::floor(t)) + margin, 0, size_);
  };
  return {texel(lo.x, -kMarginTexels, false), texel(lo.y, -kMarginTexels, false), texel(hi.x, kMarginTexels, true),
          texel(hi.y, kMarginTexels, true)};
}

// A caster outside the map clamps to an empty rectangle and is skipped. Otherwise both framebuffer
// bindings change, so callers must bind their target again. Depth can be blitted only with
// GL_NEAREST and between equal formats.
void KeptShadowMap::Copy(GLuint from, GLuint to, const Rect& r) const {
  if (r.x0 >= r.x1 || r.y0 >= r.y1) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  glBlitFramebuffer(r.x0, r.y0, r.x1, r.y1, r.x0, r.y0, r.x1, r.y1, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
}

// The model matrices go into the merged mesh here, which is why Draw sets uModel to the identity.
void KeptShadowMap::DrawMerged(MergedMesh& mesh, const std::vector<Caster>& casters) {
  mesh.Clear();
  for (const Caster& c : casters) mesh.Add(*c.mesh, c.model, glm::vec4(1.0f));
  mesh.Upload();
  if (mesh.empty()) return;
  // Both faces: without the ones turned from the sun, lit surfaces shadow themselves otherwise.
  mesh.Draw();
  stats_.vertices += mesh.indexCount();
  ++stats_.draws;
}

// A caster that stands still from frame 1 counts as moving in frame 1 and as still in frame 2; its
// depth is kept in frame 3 and reused from frame 4. The viewport is left at the map's size.
void KeptShadowMap::Draw(const glm::mat4& lightViewProj, const std::vector<Caster>& casters, GlProgram& depth) {
  stats_ = {};
  still_.clear();
  moving_.clear();
  seenNow_.clear();
  for (const Caster& c : casters) {
    const uint64_t h = HashOf(c);
    seenNow_.insert(h);
    (keeping_ && seen_.count(h) ? still_ : moving_).push_back(c);
  }
  std::swap(seen_, seenNow_);
  const Rect whole{0, 0, size_, size_};
  const bool sameLight = std::memcmp(&lightViewProj, &keptLight_, sizeof lightViewProj) == 0;
  const bool reuse = keeping_ && keptValid_ && sameLight && Same(still_, keptCasters_);

  glViewport(0, 0, size_, size_);
  if (reuse) {
    // If the map already holds the kept depth, only the places where casters moved last frame need
    // restoring.
    if (mapHoldsKept_) {
      for (const Rect& r : dirty_) Copy(keptFbo_, mapFbo_, r);
    } else {
      Copy(keptFbo_, mapFbo_, whole);
    }
    stats_.reused = true;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, mapFbo_);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depth slightly away from the sun, so that surfaces don't shadow themselves
  // through rounding.
  glPolygonOffset(2.0f, 4.0f);
  depth.Use();
  depth.Set("uLightViewProj", lightViewProj);
  depth.Set("uModel", glm::mat4(1.0f));
  if (!reuse) {
    glClear(GL_DEPTH_BUFFER_BIT);
    DrawMerged(stillMesh_, still_);
    // Kept once the view has held still for a frame: a view that changes every frame would pay
    // the copy for nothing.
    keptValid_ = keeping_ && !still_.empty() && Same(still_, lastStill_) &&
                 std::memcmp(&lightViewProj, &lastLight_, sizeof lightViewProj) == 0;
    if (keptValid_) {
      // Copied before the moving casters are drawn, or their depth would stay behind in the kept
      // map.
      Copy(mapFbo_, keptFbo_, whole);
      glBindFramebuffer(GL_FRAMEBUFFER, mapFbo_);
      keptCasters_ = still_;
      keptLight_ = lightViewProj;
    }
  }
  DrawMerged(movingMesh_, moving_);
  glDisable(GL_POLYGON_OFFSET_FILL);
  // True after a reuse as well as after a fresh copy; the rectangles noted below tell the next
  // frame what to restore.
  mapHoldsKept_ = keptValid_;
  dirty_.clear();
  if (mapHoldsKept_)
    for (const Caster& c : moving_) dirty_.push_back(TexelsOf(lightViewProj, c));
  lastStill_ = still_;
  lastLight_ = lightViewProj;
}

}  // namespace app::window
