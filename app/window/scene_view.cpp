#include "app/window/scene_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <glm/gtc/matrix_access.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "app/window/clip_player.h"
#include "app/window/figure_rig.h"
#include "app/window/particle_field.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"

namespace app::window {

namespace {

constexpr int kShadowMapSize = 1024;
// Half the width of the ground the shadow map covers, in metres.
constexpr float kShadowHalfSize = 21.0f;
// The sun, in the frame of the camera a scene starts with: high, behind the camera and to the left
// of the screen, so that what the camera sees is lit and shadows fall away from it and to the
// right. It stays put while the camera moves, so shadows do not swing with the view.
constexpr float kSunBehind = 0.45f, kSunLeft = 0.4f, kSunUp = 1.0f;
const glm::vec3 kSunColour(0.58f, 0.56f, 0.52f);

// The lit shader's vertex stage; with INSTANCED defined, each copy brings its own model matrix
// and colour as instance attributes.
const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
#ifdef INSTANCED
layout(location = 4) in mat4 aModel;
layout(location = 8) in vec4 aColour;
flat out vec4 vColour;
#else
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
#endif
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform float uNormalOffset;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vLight;
out float vLocalY;
void main() {
#ifdef INSTANCED
  mat4 model = aModel;
  mat3 normalMatrix = transpose(inverse(mat3(aModel)));
  vColour = aColour;
#else
  mat4 model = uModel;
  mat3 normalMatrix = uNormalMatrix;
#endif
  vec4 w = model * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = normalMatrix * aNormal;
  // Looked up a little off the surface, so that a surface never shadows itself.
  vLight = uLightViewProj * vec4(w.xyz + normalize(vNormal) * uNormalOffset, 1.0);
  vLocalY = aPos.y;
  gl_Position = uViewProj * w;
}
)";

const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vLight;
in float vLocalY;
uniform vec4 uColors[4];
uniform float uBandTop[4];
uniform int uBandCount;
uniform float uEmission;
uniform int uTwoSided;
uniform vec3 uEye;
uniform vec3 uToLight;
uniform vec3 uSun;
uniform vec3 uAmbient;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
uniform int uFog;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec4 fragColor;
#ifdef INSTANCED
flat in vec4 vColour;
#endif

float Shadow() {
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  // Four filtered taps: a soft edge about four texels wide.
  float s = 0.0;
  s += texture(uShadowMap, vec3(p.xy + vec2(-1.1, -0.4) * uShadowTexel, p.z));
  s += texture(uShadowMap, vec3(p.xy + vec2(0.4, -1.1) * uShadowTexel, p.z));
  s += texture(uShadowMap, vec3(p.xy + vec2(1.1, 0.4) * uShadowTexel, p.z));
  s += texture(uShadowMap, vec3(p.xy + vec2(-0.4, 1.1) * uShadowTexel, p.z));
  return s * 0.25;
}

void main() {
#ifdef INSTANCED
  vec4 base = vColour;
#else
  vec4 base = uColors[0];
  for (int i = 1; i < 4; ++i)
    if (i < uBandCount && vLocalY > uBandTop[i - 1]) base = uColors[i];
#endif
  vec3 n = normalize(vNormal);
  vec3 v = normalize(uEye - vWorld);
  if (uTwoSided == 1 && dot(n, v) < 0.0) n = -n;
  float ndl = max(dot(n, uToLight), 0.0);
  float sh = ndl > 0.0 ? Shadow() : 0.0;
  vec3 ambient = uAmbient * mix(0.8, 1.15, n.y * 0.5 + 0.5);
  vec3 colour = base.rgb * (ambient + uSun * ndl * sh);
  vec3 h = normalize(uToLight + v);
  colour += uSun * 0.1 * pow(max(dot(n, h), 0.0), 40.0) * sh;
  colour = mix(colour, base.rgb, clamp(uEmission, 0.0, 1.0));
  if (uFog == 1) {
    float f = clamp((length(uEye - vWorld) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    colour = mix(colour, uFogColor, f);
  }
  fragColor = vec4(colour, base.a);
}
)";

const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * uModel * vec4(aPos, 1.0); }
)";

const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aKind;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out float vKind;
void main() {
  vUv = aUv;
  vColor = aColor;
  vKind = aKind;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kParticleFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in float vKind;
out vec4 fragColor;
void main() {
  if (vKind < 0.5) {
    float r = length(vUv * 2.0 - 1.0);
    fragColor = vec4(vColor.rgb, vColor.a * smoothstep(1.0, 0.3, r));
  } else {
    fragColor = vec4(vColor.rgb * (0.8 + 0.25 * vUv.y), vColor.a);
  }
}
)";

struct ParticleVertex {
  glm::vec3 position;
  glm::vec2 uv;
  glm::vec4 color;
  float kind;
};

// Whether a sphere may be seen through a view-projection (tested against its six clip planes).
bool MayBeSeen(const glm::mat4& m, const glm::vec3& centre, float radius) {
  const glm::vec4 rows[4] = {glm::row(m, 0), glm::row(m, 1), glm::row(m, 2), glm::row(m, 3)};
  const glm::vec4 planes[6] = {rows[3] + rows[0], rows[3] - rows[0], rows[3] + rows[1],
                               rows[3] - rows[1], rows[3] + rows[2], rows[3] - rows[2]};
  for (const glm::vec4& p : planes) {
    const float length = glm::length(glm::vec3(p));
    if (glm::dot(glm::vec3(p), centre) + p.w < -radius * length) return false;
  }
  return true;
}

glm::mat4 LocalMatrix(const engine::Transform& t) {
  return glm::translate(glm::mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
         glm::scale(glm::mat4(1.0f), t.localScale());
}

}  // namespace

SceneView::~SceneView() {
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (shadowMap_) glDeleteTextures(1, &shadowMap_);
  if (particleVbo_) glDeleteBuffers(1, &particleVbo_);
  if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
  if (particleVao_) glDeleteVertexArrays(1, &particleVao_);
}

bool SceneView::Init(std::string& error) {
  const std::string plain = "#version 330 core\n", instanced = plain + "#define INSTANCED\n";
  if (!lit_.Build((plain + kLitVertex).c_str(), (plain + kLitFragment).c_str(), error) ||
      !litInstanced_.Build((instanced + kLitVertex).c_str(), (instanced + kLitFragment).c_str(), error) ||
      !depth_.Build(kDepthVertex, kDepthFragment, error) ||
      !particle_.Build(kParticleVertex, kParticleFragment, error))
    return false;

  glGenTextures(1, &shadowMap_);
  glBindTexture(GL_TEXTURE_2D, shadowMap_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap_, 0);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    error = "shadow map framebuffer incomplete";
    return false;
  }

  glGenBuffers(1, &instanceVbo_);
  glGenVertexArrays(1, &particleVao_);
  glBindVertexArray(particleVao_);
  glGenBuffers(1, &particleVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  const auto stride = static_cast<GLsizei>(sizeof(ParticleVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ParticleVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ParticleVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ParticleVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ParticleVertex, kind)));
  glBindVertexArray(0);
  return true;
}

const SceneView::World& SceneView::WorldOf(const engine::GameObject& object, const ClipPlayer& clips) {
  auto it = worlds_.find(&object);
  if (it != worlds_.end()) return it->second;
  World w;
  if (engine::Transform* parent = object.transform().parent()) w = WorldOf(parent->gameObject(), clips);
  w.matrix = w.matrix * LocalMatrix(object.transform());
  if (const ClipPlayer::Pose* pose = clips.PoseOf(object)) {
    w.matrix = w.matrix * pose->local;
    w.hidden = w.hidden || pose->hidden;
  }
  return worlds_.emplace(&object, w).first->second;
}

void SceneView::Collect(engine::Engine& eng, const ClipPlayer& clips, const glm::vec3& eye, const glm::mat4& lightViewProj) {
  worlds_.clear();
  for (const PrimitiveMeshes::Mesh* mesh : batchOrder_) batches_[mesh].clear();
  batchOrder_.clear();
  batched_ = 0;
  solid_.clear();
  seeThrough_.clear();
  casters_.clear();
  for (engine::MeshRenderer* r : eng.scene().FindObjectsOfType<engine::MeshRenderer>()) {
    if (!r->enabled()) continue;
    const World& w = WorldOf(r->gameObject(), clips);
    if (w.hidden) continue;
    const auto& slots = r->sharedMaterials();
    auto colour = [&](size_t i) {
      return i < slots.size() && slots[i] ? slots[i]->color : glm::vec4(1.0f);
    };
    const float emission = !slots.empty() && slots[0] ? slots[0]->emission : 0.0f;
    if (slots.size() >= 4) {
      // A figure: jointed parts in the clothes colours, posed by its clip or breathing at rest.
      const FigureRig::Pose* pose = clips.FigureOf(r->gameObject());
      const FigureRig::Form form = FigureRig::FormOf(r->size);
      const float phase = static_cast<float>(reinterpret_cast<uintptr_t>(&r->gameObject()) % 997u) * 0.0063f;
      const FigureRig::Skeleton skeleton =
          FigureRig::Solve(pose ? *pose : FigureRig::Idle(static_cast<float>(eng.time().time()), phase), form);
      const glm::mat4 frame = w.matrix * FigureRig::FigureFrame(*r);
      FigureRig::Parts(skeleton, form, [&](const FigureRig::Part& part) {
        glm::vec4 c;
        switch (part.paint) {
          case FigureRig::Paint::Pants: c = colour(0); break;
          case FigureRig::Paint::Shirt: c = colour(1); break;
          case FigureRig::Paint::Skin: c = colour(2); break;
          case FigureRig::Paint::Shoes: c = colour(3); break;
          case FigureRig::Paint::EyeDark: c = {0.1f, 0.07f, 0.06f, 1.0f}; break;
          case FigureRig::Paint::EyeWhite: c = {0.97f, 0.97f, 0.95f, 1.0f}; break;
        }
        Item item;
        item.model = frame * part.model;
        item.mesh = &meshes_.Get(part.shape, part.size, form == FigureRig::Form::Seated);
        item.colors[0] = c;
        item.emission = emission;
        item.castShadows = r->castShadows;
        Place(item, eye, lightViewProj);
      });
      continue;
    }
    Item item;
    item.model = w.matrix * glm::translate(glm::mat4(1.0f), r->center) * glm::scale(glm::mat4(1.0f), r->size);
    item.mesh = &meshes_.Get(r->shape, r->size);
    item.twoSided = PrimitiveMeshes::IsOpen(r->shape);
    // Flat things on the ground (the ground, the court, its lines) have nothing under them to
    // shadow: they stay out of the shadow map, which they would otherwise fill.
    const bool flat = item.twoSided || std::abs(r->size.y) < 0.03f;
    item.castShadows = r->castShadows && !flat;
    item.bandCount = std::max<int>(1, static_cast<int>(slots.size()));
    for (int b = 0; b < item.bandCount; ++b) {
      item.colors[b] = colour(static_cast<size_t>(b));
      item.bandTop[b] = -0.5f + static_cast<float>(b + 1) / static_cast<float>(item.bandCount);
    }
    item.emission = emission;
    Place(item, eye, lightViewProj);
  }
  // Solid near to far, large ones (the ground, the court) last, so that the depth test rejects
  // the most hidden surface before it is shaded; see-through far to near, as blending needs.
  std::sort(solid_.begin(), solid_.end(),
            [](const Item& a, const Item& b) { return a.distance + a.extent < b.distance + b.extent; });
  std::sort(seeThrough_.begin(), seeThrough_.end(), [](const Item& a, const Item& b) { return a.distance > b.distance; });
}

void SceneView::Place(Item& item, const glm::vec3& eye, const glm::mat4& lightViewProj) {
  bool opaque = true;
  for (int b = 0; b < item.bandCount; ++b) opaque = opaque && item.colors[b].a >= 0.99f;
  const glm::vec3 centre(item.model[3]);
  item.distance = glm::distance(eye, centre);
  item.extent = 0.5f * glm::length(glm::vec3(glm::length(glm::vec3(item.model[0])), glm::length(glm::vec3(item.model[1])),
                                             glm::length(glm::vec3(item.model[2]))));
  // What lies outside the view is not drawn, but may still throw a shadow into it.
  if (opaque && item.castShadows && MayBeSeen(lightViewProj, centre, item.extent)) casters_.push_back(item);
  if (!MayBeSeen(viewProj_, centre, item.extent)) return;
  // Plain small things that throw no shadow (the crowd) are drawn in batches, one per mesh.
  if (opaque && !item.castShadows && item.bandCount == 1 && item.emission == 0.0f && !item.twoSided && item.extent < 1.0f) {
    std::vector<PrimitiveMeshes::Instance>& batch = batches_[item.mesh];
    if (batch.empty()) batchOrder_.push_back(item.mesh);
    batch.push_back({item.model, item.colors[0]});
    ++batched_;
    return;
  }
  (opaque ? solid_ : seeThrough_).push_back(item);
}

glm::mat4 SceneView::LightMatrix(const glm::vec3& eye, const glm::vec3& forward, const glm::vec3& toLight, int mapSize) {
  // Shadows cover the stretch of ground the camera looks at, from near its feet to well beyond.
  float t = forward.y < -0.05f ? -eye.y / forward.y : 15.0f;
  t = std::clamp(t, 2.0f, 30.0f);
  glm::vec3 flat(forward.x, 0.0f, forward.z);
  flat = glm::length(flat) > 1e-3f ? glm::normalize(flat) : glm::vec3(0.0f, 0.0f, -1.0f);
  glm::vec3 focus = eye + forward * t + flat * 7.0f;
  focus.y = 0.0f;
  const glm::mat4 view = glm::lookAt(focus + toLight * 45.0f, focus, glm::vec3(0.0f, 0.0f, 1.0f));
  glm::mat4 proj = glm::ortho(-kShadowHalfSize, kShadowHalfSize, -kShadowHalfSize, kShadowHalfSize, 1.0f, 100.0f);
  // Snap to whole texels so that shadow edges do not crawl while the camera glides.
  glm::vec4 origin = proj * view * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  const float half = static_cast<float>(mapSize) * 0.5f;
  const glm::vec2 texel(origin.x * half, origin.y * half);
  const glm::vec2 snap = (glm::round(texel) - texel) / half;
  proj[3][0] += snap.x;
  proj[3][1] += snap.y;
  return proj * view;
}

void SceneView::DrawShadowMap(const glm::mat4& lightViewProj) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, kShadowMapSize, kShadowMapSize);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  depth_.Use();
  depth_.Set("uLightViewProj", lightViewProj);
  for (const Item& item : casters_) {
    depth_.Set("uModel", item.model);
    item.mesh->Draw();
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void SceneView::DrawBatches(const glm::vec3& eye, const glm::mat4& lightViewProj, const engine::RenderSettings& rs) {
  if (batchOrder_.empty()) return;
  GlProgram& p = litInstanced_;
  p.Use();
  p.Set("uViewProj", viewProj_);
  p.Set("uLightViewProj", lightViewProj);
  p.Set("uEye", eye);
  p.Set("uToLight", toLight_);
  p.Set("uSun", kSunColour);
  p.Set("uAmbient", glm::vec3(rs.ambient));
  p.Set("uShadowTexel", 1.0f / static_cast<float>(kShadowMapSize));
  p.Set("uNormalOffset", 3.0f * kShadowHalfSize * 2.0f / static_cast<float>(kShadowMapSize));
  p.Set("uFog", rs.fog ? 1 : 0);
  p.Set("uFogColor", glm::vec3(rs.fogColor));
  p.Set("uFogRange", glm::vec2(rs.fogStart, rs.fogEnd));
  p.Set("uShadowMap", 0);
  p.Set("uTwoSided", 0);
  p.Set("uEmission", 0.0f);
  for (const PrimitiveMeshes::Mesh* mesh : batchOrder_) {
    const std::vector<PrimitiveMeshes::Instance>& batch = batches_[mesh];
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.size() * sizeof(PrimitiveMeshes::Instance)), batch.data(),
                 GL_STREAM_DRAW);
    mesh->DrawInstances(instanceVbo_, static_cast<GLsizei>(batch.size()));
  }
  glBindVertexArray(0);
}

void SceneView::DrawItems(const std::vector<Item>& items) {
  for (const Item& item : items) {
    lit_.Set("uModel", item.model);
    lit_.Set("uNormalMatrix", glm::mat3(glm::transpose(glm::inverse(item.model))));
    lit_.SetArray("uColors", item.colors, 4);
    lit_.SetArray("uBandTop", item.bandTop, 4);
    lit_.Set("uBandCount", item.bandCount);
    lit_.Set("uEmission", item.emission);
    lit_.Set("uTwoSided", item.twoSided ? 1 : 0);
    item.mesh->Draw();
  }
}

void SceneView::DrawParticles(const ParticleField& field, const glm::mat4& view) {
  const auto& ps = field.particles();
  if (ps.empty()) return;
  const glm::vec3 right(view[0][0], view[1][0], view[2][0]);
  const glm::vec3 up(view[0][1], view[1][1], view[2][1]);
  std::vector<ParticleVertex> blended, glowing;
  blended.reserve(ps.size() * 6);
  for (const auto& p : ps) {
    const float k = std::clamp(p.age / p.life, 0.0f, 1.0f);
    const float size = p.size + (p.endSize - p.size) * k;
    glm::vec4 c = p.color;
    c.a *= p.additive ? 1.0f - k : std::min(1.0f, (1.0f - k) / 0.3f);
    glm::vec3 ax = right * size * 0.5f, ay = up * size * 0.5f;
    float kind = 0.0f;
    if (p.confetti) {
      // A strip turning in the screen plane and flipping over as it falls.
      const float a = p.spin * p.age * 6.2832f;
      const float flip = std::cos(p.flutter * p.age * 6.2832f);
      const glm::vec3 r = right * std::cos(a) + up * std::sin(a);
      const glm::vec3 u = -right * std::sin(a) + up * std::cos(a);
      ax = r * size * 0.35f * (0.15f + 0.85f * std::abs(flip));
      ay = u * size * 0.6f;
      c = glm::vec4(glm::vec3(c) * (0.75f + 0.25f * std::abs(flip)), c.a);
      kind = 1.0f;
    }
    auto& out = p.additive ? glowing : blended;
    const ParticleVertex v0{p.position - ax - ay, {0, 0}, c, kind}, v1{p.position + ax - ay, {1, 0}, c, kind},
        v2{p.position + ax + ay, {1, 1}, c, kind}, v3{p.position - ax + ay, {0, 1}, c, kind};
    out.insert(out.end(), {v0, v1, v2, v0, v2, v3});
  }
  particle_.Use();
  particle_.Set("uViewProj", viewProj_);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  glDepthMask(GL_FALSE);
  auto draw = [&](const std::vector<ParticleVertex>& vs, GLenum dst) {
    if (vs.empty()) return;
    glBlendFunc(GL_SRC_ALPHA, dst);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vs.size() * sizeof(ParticleVertex)), vs.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vs.size()));
  };
  draw(blended, GL_ONE_MINUS_SRC_ALPHA);
  draw(glowing, GL_ONE);
  glDepthMask(GL_TRUE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void SceneView::Draw(engine::Engine& eng, const ClipPlayer& clips, const ParticleField& particles, int width, int height) {
  GLint target = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);

  engine::Camera* camera = nullptr;
  for (engine::Camera* c : eng.scene().FindObjectsOfType<engine::Camera>())
    if (c->enabled()) {
      camera = c;
      break;
    }
  const engine::RenderSettings& rs = eng.renderSettings();
  itemsDrawn_ = 0;
  if (!camera) {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    glViewport(0, 0, width, height);
    glClearColor(rs.fogColor.r, rs.fogColor.g, rs.fogColor.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }

  const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
  const glm::mat4 view = camera->view();
  glm::mat4 proj = camera->projection(aspect);
  const float zoom = clips.FieldOfViewScale(camera->gameObject());
  if (zoom != 1.0f)
    proj = glm::perspectiveLH_NO(glm::radians(camera->fieldOfView * zoom), aspect, camera->nearClip, camera->farClip);
  viewProj_ = proj * view;
  const glm::vec3 eye = camera->transform().position();
  const glm::vec3 forward = camera->transform().forward();

  const engine::LifeHandle cameraHandle = camera->lifeHandle();
  if (cameraHandle.slot != sunCamera_.slot || cameraHandle.generation != sunCamera_.generation) {
    sunCamera_ = cameraHandle;
    glm::vec3 back(-forward.x, 0.0f, -forward.z);
    back = glm::length(back) > 1e-3f ? glm::normalize(back) : glm::vec3(0.0f, 0.0f, 1.0f);
    // The screen's left, on the ground: the camera's right axis points to the screen's right.
    glm::vec3 left = -camera->transform().right();
    left = glm::normalize(glm::vec3(left.x, 0.0f, left.z) + glm::vec3(1e-6f));
    toLight_ = glm::normalize(back * kSunBehind + left * kSunLeft + glm::vec3(0.0f, kSunUp, 0.0f));
  }
  const glm::mat4 lightViewProj = LightMatrix(eye, forward, toLight_, kShadowMapSize);
  Collect(eng, clips, eye, lightViewProj);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  DrawShadowMap(lightViewProj);

  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
  glViewport(0, 0, width, height);
  const engine::Color bg = camera->backgroundColor;
  glClearColor(bg.r, bg.g, bg.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  lit_.Use();
  lit_.Set("uViewProj", viewProj_);
  lit_.Set("uLightViewProj", lightViewProj);
  lit_.Set("uEye", eye);
  lit_.Set("uToLight", toLight_);
  lit_.Set("uSun", kSunColour);
  lit_.Set("uAmbient", glm::vec3(rs.ambient));
  lit_.Set("uShadowTexel", 1.0f / static_cast<float>(kShadowMapSize));
  lit_.Set("uNormalOffset", 3.0f * kShadowHalfSize * 2.0f / static_cast<float>(kShadowMapSize));
  lit_.Set("uFog", rs.fog ? 1 : 0);
  lit_.Set("uFogColor", glm::vec3(rs.fogColor));
  lit_.Set("uFogRange", glm::vec2(rs.fogStart, rs.fogEnd));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadowMap_);
  lit_.Set("uShadowMap", 0);
  DrawBatches(eye, lightViewProj, rs);
  lit_.Use();
  DrawItems(solid_);

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  DrawItems(seeThrough_);
  glDepthMask(GL_TRUE);
  itemsDrawn_ = static_cast<int>(solid_.size() + seeThrough_.size()) + batched_;

  DrawParticles(particles, view);
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
}

}  // namespace app::window
