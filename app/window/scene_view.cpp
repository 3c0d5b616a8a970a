#include "app/window/scene_view.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>

#include <glm/gtc/matrix_access.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "app/window/box_geometry.h"
#include "app/window/clip_player.h"
#include "app/window/figure_rig.h"
#include "app/window/particle_field.h"
#include "app/window/stand_roof.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"
#include "game/shared/figure_slots.h"

namespace app::window {

namespace {

// The calling thread's CPU time.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

constexpr int kShadowMapSize = 1024;
// Half the width of the ground the shadow map covers, in metres.
constexpr float kShadowHalfSize = 21.0f;
// Round parts less than this many pixels across are drawn with fewer facets, and fewer still below
// the second.
constexpr float kMediumBelowPixels = 48.0f;
constexpr float kDistantBelowPixels = 10.0f;
// How far, in shadow map texels, a shadow may show beyond its caster's outline: the filter taps'
// spread, the linear filter and the lookup's offset off the surface, with room to spare.
constexpr float kShadowReachTexels = 6.0f;
// The sun, in the frame of the camera a scene starts with: high, behind the camera and to the left
// of the screen, so that what the camera sees is lit and shadows fall away from it and to the
// right. Far enough to the side that its rays never run along the camera's own lines of sight to
// the court: a figure would hide its own shadow. It stays put while the camera moves, so shadows do
// not swing with the view.
constexpr float kSunBehind = 0.35f, kSunLeft = 0.6f, kSunUp = 1.0f;
const glm::vec3 kSunColour(0.58f, 0.56f, 0.52f);

// The lit shader's vertex stage; with INSTANCED defined, each copy brings its own model matrix
// and colour as instance attributes; with MERGED, the vertices are in world space already and
// bring their colour (see MergedMesh). Without SHADOWED the shadow map is not looked up, for the
// pixels no shadow can reach: most of the ground, the court and the stands.
const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
#ifdef INSTANCED
layout(location = 4) in mat4 aModel;
layout(location = 8) in vec4 aColour;
flat out vec4 vColour;
#elif defined(MERGED)
layout(location = 8) in vec4 aColour;
flat out vec4 vColour;
#else
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
#endif
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out float vLocalY;
#ifdef SHADOWED
uniform mat4 uLightViewProj;
uniform float uNormalOffset;
out vec4 vLight;
#endif
void main() {
#ifdef INSTANCED
  mat4 model = aModel;
  // The inverse transpose up to scale (normals are normalised later): the cofactors, signed by
  // the determinant, at a fraction of an inverse's cost per vertex.
  vec3 c0 = aModel[0].xyz, c1 = aModel[1].xyz, c2 = aModel[2].xyz;
  mat3 normalMatrix = mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1));
  if (dot(c0, normalMatrix[0]) < 0.0) normalMatrix = -normalMatrix;
  vColour = aColour;
#elif !defined(MERGED)
  mat4 model = uModel;
  mat3 normalMatrix = uNormalMatrix;
#endif
#ifdef MERGED
  vColour = aColour;
  vec4 w = vec4(aPos, 1.0);
  vNormal = aNormal;
#else
  vec4 w = model * vec4(aPos, 1.0);
  vNormal = normalMatrix * aNormal;
#endif
  vWorld = w.xyz;
#ifdef SHADOWED
  // Looked up a little off the surface, so that a surface never shadows itself.
  vLight = uLightViewProj * vec4(w.xyz + normalize(vNormal) * uNormalOffset, 1.0);
#endif
  vLocalY = aPos.y;
  gl_Position = uViewProj * w;
}
)";

const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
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
uniform int uFog;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec4 fragColor;
#if defined(INSTANCED) || defined(MERGED)
flat in vec4 vColour;
#endif

#ifdef SHADOWED
in vec4 vLight;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;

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
#else
// Drawn only where no shadow can fall.
float Shadow() { return 1.0; }
#endif

void main() {
#if defined(INSTANCED) || defined(MERGED)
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
  // The highlight's power of 40 by squaring: x^40 = (x^4 · x)^8.
  float shine = max(dot(n, h), 0.0);
  float shine2 = shine * shine;
  shine = shine2 * shine2 * shine;
  shine *= shine;
  shine *= shine;
  shine *= shine;
  colour += uSun * 0.1 * shine * sh;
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
  const std::string plain = "#version 330 core\n", instanced = plain + "#define INSTANCED\n",
                    merged = plain + "#define MERGED\n";
  auto build = [&](LitPrograms& programs, const std::string& head) {
    const std::string shadowed = head + "#define SHADOWED\n";
    return programs.plain.Build(head + kLitVertex, head + kLitFragment, error) &&
           programs.shadowed.Build(shadowed + kLitVertex, shadowed + kLitFragment, error);
  };
  if (!build(lit_, plain) || !build(litInstanced_, instanced) || !build(litMerged_, merged) ||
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

PrimitiveMeshes::Detail SceneView::DetailAt(const glm::mat4& model, engine::PrimitiveShape shape,
                                            const glm::vec3& eye) const {
  // The part's width across its facets, in pixels at its distance: the largest extent of a round
  // part, and of a capsule or a cylinder, whose facets run round its length, the largest across it.
  const float x = glm::length(glm::vec3(model[0])), y = glm::length(glm::vec3(model[1])),
              z = glm::length(glm::vec3(model[2]));
  const float size = PrimitiveMeshes::RoundAboutY(shape) ? std::max(x, z) : std::max({x, y, z});
  const float distance = std::max(glm::distance(eye, glm::vec3(model[3])), 1e-3f);
  const float pixels = size / distance * pixelsPerUnitAtOne_;
  return pixels < kDistantBelowPixels ? Detail::Distant : pixels < kMediumBelowPixels ? Detail::Medium : Detail::Full;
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

bool SceneView::HiddenByOccluder(const glm::mat4& model) const {
  // A corner is hidden when its line of sight enters the box in front of it, beyond the near
  // plane and by a margin the depth buffer resolves; the part is hidden when all its corners are
  // hidden by the same box, since what lies behind a convex solid from one point is convex.
  constexpr float kMargin = 0.05f;  // metres between the box and the corner, at least
  glm::vec3 corners[8];
  for (int i = 0; i < 8; ++i)
    corners[i] = glm::vec3(model * glm::vec4(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f, 1.0f));
  for (const glm::mat4& toBox : occluders_) {
    const glm::vec3 from(toBox * glm::vec4(eye_, 1.0f));
    bool all = true;
    for (int i = 0; i < 8 && all; ++i) {
      const glm::vec3 d = glm::vec3(toBox * glm::vec4(corners[i], 1.0f)) - from;
      float enter = 0.0f, exit = 1.0f;
      for (int a = 0; a < 3 && enter <= exit; ++a) {
        if (std::abs(d[a]) < 1e-9f) {
          if (std::abs(from[a]) > 0.5f) exit = -1.0f;
          continue;
        }
        float t0 = (-0.5f - from[a]) / d[a], t1 = (0.5f - from[a]) / d[a];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        exit = std::min(exit, t1);
      }
      const glm::vec3 toCorner = corners[i] - eye_;
      all = enter <= exit && enter > 0.0f && glm::dot(toCorner, forward_) * enter > nearClip_ &&
            (1.0f - enter) * glm::length(toCorner) > kMargin;
    }
    if (all) return true;
  }
  return false;
}

void SceneView::Collect(engine::Engine& eng, const ClipPlayer& clips, const glm::vec3& eye, const glm::mat4& lightViewProj) {
  worlds_.clear();
  // The roof hides the back rows of the crowd from the serve camera: what it hides is not drawn.
  const std::vector<StandRoof::Piece> roof = StandRoof::Pieces(eng.scene());
  occluders_.clear();
  if (occlusionCulling_)
    for (const StandRoof::Piece& piece : roof)
      if (piece.colour.a >= 0.99f) occluders_.push_back(glm::inverse(piece.model));
  meshes_.ReleaseUnusedHoles();
  covers_.clear();
  grounds_.clear();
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
    if (game::FigureSlots::IsFigure(*r)) {
      // A figure: jointed parts in the clothes colours, posed by its clip or breathing at rest.
      const FigureRig::Pose* pose = clips.FigureOf(r->gameObject());
      const FigureRig::Form form = FigureRig::FormOf(r->size);
      const FigureRig::Skeleton skeleton = FigureRig::Solve(
          pose ? *pose : FigureRig::Idle(static_cast<float>(eng.time().time()), FigureRig::IdlePhase(r->gameObject())),
          form);
      const glm::mat4 frame = w.matrix * FigureRig::FigureFrame(*r);
      FigureRig::Parts(skeleton, form, [&](const FigureRig::Part& part) {
        glm::vec4 c;
        switch (part.paint) {
          case FigureRig::Paint::Pants: c = colour(game::FigureSlots::Pants); break;
          case FigureRig::Paint::Shirt: c = colour(game::FigureSlots::Shirt); break;
          case FigureRig::Paint::Skin: c = colour(game::FigureSlots::Skin); break;
          case FigureRig::Paint::Shoes: c = colour(game::FigureSlots::Shoes); break;
          case FigureRig::Paint::EyeDark: c = {0.1f, 0.07f, 0.06f, 1.0f}; break;
          case FigureRig::Paint::EyeWhite: c = {0.97f, 0.97f, 0.95f, 1.0f}; break;
        }
        Item item;
        item.model = frame * part.model;
        const Detail detail = DetailAt(item.model, part.shape, eye);
        const Detail noFinerThanCoarse = std::max(detail, Detail::Coarse);
        // Seated figures (the crowd, the umpire) are never seen large.
        item.mesh = &meshes_.Get(part.shape, part.size, form == FigureRig::Form::Seated ? noFinerThanCoarse : detail);
        // A part a few pixels across is no more texels across in the shadow map, whose texels are
        // larger than the screen's pixels wherever a figure is seen that small: the fewest facets
        // do for its shadow too.
        item.casterMesh = &meshes_.Get(part.shape, part.size, noFinerThanCoarse);
        item.colors[0] = c;
        item.emission = emission;
        item.castShadows = r->castShadows;
        Place(item, eye, lightViewProj);
      });
      continue;
    }
    Item item;
    item.model = w.matrix * glm::translate(glm::mat4(1.0f), r->center) * glm::scale(glm::mat4(1.0f), r->size);
    // Small things that throw no shadow (the crowd's hats and eyes) are only ever seen small.
    const bool small = glm::length(r->size) < 0.6f && !r->castShadows;
    item.mesh = &meshes_.Get(r->shape, r->size, small ? Detail::Coarse : Detail::Full);
    item.casterMesh = &meshes_.Get(r->shape, r->size, Detail::Coarse);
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
    const bool opaque = Opaque(item);
    if (opaque && r->shape == engine::PrimitiveShape::Box) covers_.push_back(item.model);
    // A plane waits for every box that may lie on it.
    if (opaque && r->shape == engine::PrimitiveShape::Plane) {
      item.underlay = true;
      grounds_.push_back(item);
      continue;
    }
    Place(item, eye, lightViewProj);
  }
  // What a box lying on a plane stands on (the ground under the court) is hidden behind the box
  // wherever the eye is above it, and the rasteriser pays for every pixel a plane covers, those
  // the depth test then rejects included: the plane is drawn without that footprint. The cut
  // keeps clear of the box's edges, where the two meet and the depth test alone decides.
  constexpr float kCutMargin = 0.02f;  // metres
  planesCut_ = 0;
  for (Item& ground : grounds_) {
    if (occlusionCulling_)
      if (const auto hole = box_geometry::HiddenFootprint(ground.model, covers_, eye, kCutMargin)) {
        ground.mesh = &meshes_.PlaneWithHole(*hole);
        ++planesCut_;
      }
    Place(ground, eye, lightViewProj);
  }
  // The roof's own pieces are never hidden by one another.
  occluders_.clear();
  for (const StandRoof::Piece& piece : roof) {
    Item item;
    item.model = piece.model;
    item.mesh = &meshes_.Get(engine::PrimitiveShape::Box, piece.size, Detail::Full);
    item.casterMesh = &meshes_.Get(engine::PrimitiveShape::Box, piece.size, Detail::Coarse);
    item.colors[0] = piece.colour;
    // Its shadow would only darken the crowd under it, at the cost of a large caster.
    item.castShadows = false;
    Place(item, eye, lightViewProj);
  }
  // Solid near to far, large ones (the ground, the court) last, so that the depth test rejects
  // the most hidden surface before it is shaded; see-through far to near, as blending needs.
  std::sort(solid_.begin(), solid_.end(),
            [](const Item& a, const Item& b) { return a.distance + a.extent < b.distance + b.extent; });
  std::sort(seeThrough_.begin(), seeThrough_.end(), [](const Item& a, const Item& b) { return a.distance > b.distance; });
}

bool SceneView::Opaque(const Item& item) {
  for (int b = 0; b < item.bandCount; ++b)
    if (item.colors[b].a < 0.99f) return false;
  return true;
}

void SceneView::Place(Item& item, const glm::vec3& eye, const glm::mat4& lightViewProj) {
  const bool opaque = Opaque(item);
  const glm::vec3 centre(item.model[3]);
  item.distance = glm::distance(eye, centre);
  item.extent = 0.5f * glm::length(glm::vec3(glm::length(glm::vec3(item.model[0])), glm::length(glm::vec3(item.model[1])),
                                             glm::length(glm::vec3(item.model[2]))));
  item.closed = opaque && !item.twoSided &&
                (item.distance - item.extent > 4.0f * nearClip_ ||
                 box_geometry::DistanceAtLeast(item.model, eye) > 4.0f * nearClip_);
  // What lies outside the view is not drawn, but may still throw a shadow into it.
  if (opaque && item.castShadows && MayBeSeen(lightViewProj, centre, item.extent)) casters_.push_back(item);
  if (!MayBeSeen(viewProj_, centre, item.extent) || (!occluders_.empty() && HiddenByOccluder(item.model))) return;
  // Plain small things that throw no shadow (the crowd) are drawn in batches, one per mesh.
  if (item.closed && !item.castShadows && item.bandCount == 1 && item.emission == 0.0f && item.extent < 1.0f &&
      glm::determinant(glm::mat3(item.model)) > 0.0f) {
    std::vector<PrimitiveMeshes::Instance>& batch = batches_[item.mesh];
    if (batch.empty()) batchOrder_.push_back(item.mesh);
    batch.push_back({item.model, item.colors[0]});
    ++batched_;
    return;
  }
  (opaque ? solid_ : seeThrough_).push_back(item);
}

GLenum SceneView::FrontFaceOf(const glm::mat4& viewProj) {
  // A small triangle at the middle of the view, facing back along the view's depth axis and
  // winding counter-clockwise about that facing, projected.
  const glm::mat4 inverse = glm::inverse(viewProj);
  auto unproject = [&](const glm::vec3& ndc) {
    const glm::vec4 p = inverse * glm::vec4(ndc, 1.0f);
    return glm::vec3(p) / p.w;
  };
  const glm::vec3 centre = unproject({0.0f, 0.0f, 0.0f});
  const glm::vec3 facing = glm::normalize(centre - unproject({0.0f, 0.0f, 0.5f}));
  const glm::vec3 u = glm::normalize(glm::cross(facing, std::abs(facing.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0)));
  const glm::vec3 v = glm::cross(facing, u);
  const float size = 0.01f * glm::distance(centre, unproject({1.0f, 0.0f, 0.0f}));
  auto screen = [&](const glm::vec3& p) {
    const glm::vec4 c = viewProj * glm::vec4(p, 1.0f);
    return glm::vec2(c) / c.w;
  };
  const glm::vec2 a = screen(centre), b = screen(centre + u * size), c = screen(centre + v * size);
  const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  return area > 0.0f ? GL_CCW : GL_CW;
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
  depth_.Set("uModel", glm::mat4(1.0f));
  mergedCasters_.Clear();
  for (const Item& item : casters_) mergedCasters_.Add(item.casterMesh->data, item.model, item.colors[0]);
  mergedCasters_.Upload();
  // Both faces: without the ones turned from the sun, lit surfaces shadow themselves otherwise.
  mergedCasters_.Draw();
  Count(mergedCasters_.indexCount());
  glDisable(GL_POLYGON_OFFSET_FILL);
}

SceneView::PixelRect SceneView::ScreenRect(const glm::mat4& model, bool withShadow) const {
  // The box's corners (and their shadows) in clip space; the hull is cut at a plane just in front
  // of the eye, so that what reaches behind it still bounds what is seen.
  glm::vec3 corners[8];
  for (int i = 0; i < 8; ++i)
    corners[i] = glm::vec3(model * glm::vec4(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f, 1.0f));
  if (withShadow) {
    // A shadow reaches a little beyond its caster's outline: the soft edge and the lookup's offset
    // off the receiving surface. The caster is widened by that, as a box in world axes.
    const float reach = kShadowReachTexels * 2.0f * kShadowHalfSize / static_cast<float>(kShadowMapSize);
    glm::vec3 lo = corners[0], hi = corners[0];
    for (const glm::vec3& c : corners) {
      lo = glm::min(lo, c);
      hi = glm::max(hi, c);
    }
    lo -= glm::vec3(reach);
    hi += glm::vec3(reach);
    for (int i = 0; i < 8; ++i) corners[i] = {i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
  }
  glm::vec4 points[16];
  int count = 0;
  for (const glm::vec3& corner : corners) {
    points[count++] = viewProj_ * glm::vec4(corner, 1.0f);
    if (withShadow && corner.y > 0.0f)
      points[count++] = viewProj_ * glm::vec4(corner - toLight_ * (corner.y / toLight_.y), 1.0f);
  }
  constexpr float kNear = 1e-3f;
  glm::vec2 lo(1e30f), hi(-1e30f);
  auto add = [&](const glm::vec4& c) {
    const glm::vec2 ndc = glm::vec2(c) / c.w;
    lo = glm::min(lo, ndc);
    hi = glm::max(hi, ndc);
  };
  const bool allInFront = std::all_of(points, points + count, [](const glm::vec4& p) { return p.w > kNear; });
  for (int i = 0; i < count; ++i) {
    if (points[i].w > kNear) add(points[i]);
    if (allInFront) continue;
    for (int j = i + 1; j < count; ++j)
      if ((points[i].w > kNear) != (points[j].w > kNear)) {
        const float t = (kNear - points[i].w) / (points[j].w - points[i].w);
        add(points[i] + (points[j] - points[i]) * t);
      }
  }
  PixelRect r;
  if (lo.x > hi.x) return r;
  // A pixel of margin beyond the covered pixels' edges.
  auto pixel = [](float ndc, int size, float round) {
    const float p = (std::clamp(ndc, -2.0f, 2.0f) * 0.5f + 0.5f) * static_cast<float>(size) + round;
    return std::clamp(static_cast<int>(round < 0.0f ? std::floor(p) : std::ceil(p)), 0, size);
  };
  r.x0 = pixel(lo.x, width_, -1.0f);
  r.x1 = pixel(hi.x, width_, 1.0f);
  r.y0 = pixel(lo.y, height_, -1.0f);
  r.y1 = pixel(hi.y, height_, 1.0f);
  return r;
}

void SceneView::MarkShadowRects() {
  shadowRects_.clear();
  // Long casters (the side stands) are measured in pieces: a slanting strip on the screen is
  // bounded far more tightly by a staircase of rectangles than by one.
  constexpr float kPieceLength = 2.0f;
  constexpr int kMostPieces = 32;
  for (const Item& caster : casters_) {
    int axis = 0;
    float length = 0.0f;
    for (int a = 0; a < 3; ++a)
      if (const float l = glm::length(glm::vec3(caster.model[a])); l > length) {
        length = l;
        axis = a;
      }
    const int pieces = std::clamp(static_cast<int>(std::ceil(length / kPieceLength)), 1, kMostPieces);
    for (int k = 0; k < pieces; ++k) {
      glm::vec3 offset(0.0f), scale(1.0f);
      offset[axis] = (static_cast<float>(k) + 0.5f) / static_cast<float>(pieces) - 0.5f;
      scale[axis] = 1.0f / static_cast<float>(pieces);
      const glm::mat4 piece = caster.model * glm::translate(glm::mat4(1.0f), offset) * glm::scale(glm::mat4(1.0f), scale);
      const PixelRect r = ScreenRect(piece, true);
      if (!r.empty()) shadowRects_.push_back(r);
    }
  }
  // Overlapping rectangles become their bounds where that adds few pixels, until no such pair is
  // left: fewer marks to make and test, nearly the same pixels marked.
  auto area = [](const PixelRect& r) { return static_cast<long>(r.x1 - r.x0) * static_cast<long>(r.y1 - r.y0); };
  // A rectangle that has grown is checked again against the rest; passes repeat until one merges
  // nothing, so that the ones before it are checked against it too.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < shadowRects_.size(); ++i)
      for (size_t j = i + 1; j < shadowRects_.size();) {
        const PixelRect& a = shadowRects_[i];
        const PixelRect& b = shadowRects_[j];
        const PixelRect bounds{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
        if (!a.Overlaps(b) || area(bounds) > area(a) + area(b)) {
          ++j;
          continue;
        }
        shadowRects_[i] = bounds;
        shadowRects_[j] = shadowRects_.back();
        shadowRects_.pop_back();
        merged = true;
        j = i + 1;
      }
  }
  if (!stencil_) return;
  glEnable(GL_SCISSOR_TEST);
  glClearStencil(1);
  for (const PixelRect& r : shadowRects_) {
    glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
    glClear(GL_STENCIL_BUFFER_BIT);
  }
  glClearStencil(0);
  glDisable(GL_SCISSOR_TEST);
}

SceneView::Shading SceneView::ShadingOf(const glm::mat4& model) const {
  const PixelRect r = ScreenRect(model, false);
  bool overlaps = false;
  for (const PixelRect& s : shadowRects_) {
    if (r.Inside(s)) return Shading::Shadowed;
    overlaps = overlaps || r.Overlaps(s);
  }
  if (!overlaps) return Shading::Plain;
  // Two draws pay off only for what covers many pixels outside the marks.
  constexpr long kSplitPixels = 64 * 64;
  const long pixels = static_cast<long>(r.x1 - r.x0) * static_cast<long>(r.y1 - r.y0);
  return stencil_ && pixels >= kSplitPixels ? Shading::Split : Shading::Shadowed;
}

void SceneView::SetFrameUniforms(GlProgram& p, const glm::vec3& eye, const glm::mat4& lightViewProj,
                                 const engine::RenderSettings& rs) {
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
}

void SceneView::DrawBatches() {
  if (batchOrder_.empty()) return;
  auto draw = [&](GlProgram& p, const PrimitiveMeshes::Mesh* mesh, const std::vector<PrimitiveMeshes::Instance>& copies) {
    if (copies.empty()) return;
    p.Use();
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(copies.size() * sizeof(PrimitiveMeshes::Instance)),
                 copies.data(), GL_STREAM_DRAW);
    mesh->DrawInstances(instanceVbo_, static_cast<GLsizei>(copies.size()));
    Count(mesh->indexCount, static_cast<long>(copies.size()));
  };
  for (const PrimitiveMeshes::Mesh* mesh : batchOrder_) {
    plainCopies_.clear();
    shadowedCopies_.clear();
    for (const PrimitiveMeshes::Instance& copy : batches_[mesh])
      (ShadingOf(copy.model) == Shading::Plain ? plainCopies_ : shadowedCopies_).push_back(copy);
    draw(PlainOf(litInstanced_), mesh, plainCopies_);
    draw(litInstanced_.shadowed, mesh, shadowedCopies_);
  }
  glBindVertexArray(0);
}

void SceneView::SetItemUniforms(GlProgram& p, const Item& item) {
  p.Set("uModel", item.model);
  p.Set("uNormalMatrix", glm::mat3(glm::transpose(glm::inverse(item.model))));
  p.SetArray("uColors", item.colors, 4);
  p.SetArray("uBandTop", item.bandTop, 4);
  p.Set("uBandCount", item.bandCount);
  p.Set("uEmission", item.emission);
  p.Set("uTwoSided", item.twoSided ? 1 : 0);
}

template <class DrawWith>
void SceneView::DrawShaded(Shading shading, LitPrograms& programs, DrawWith&& drawWith) {
  switch (shading) {
    case Shading::Plain: drawWith(PlainOf(programs)); break;
    case Shading::Shadowed: drawWith(programs.shadowed); break;
    case Shading::Split:
      // Each pixel passes exactly one of the two stencil tests.
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_EQUAL, 1, 0xFF);
      drawWith(programs.shadowed);
      glStencilFunc(GL_EQUAL, 0, 0xFF);
      drawWith(PlainOf(programs));
      glDisable(GL_STENCIL_TEST);
      break;
  }
}

void SceneView::DrawItems(const std::vector<Item>& items) {
  for (const Item& item : items) {
    if (item.underlay) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(1.0f, 4.0f);
    }
    DrawShaded(ShadingOf(item.model), lit_, [&](GlProgram& p) {
      p.Use();
      SetItemUniforms(p, item);
      item.mesh->Draw();
      Count(item.mesh->indexCount);
    });
    if (item.underlay) glDisable(GL_POLYGON_OFFSET_FILL);
  }
}

void SceneView::DrawSolids() {
  // What one colour paints (most solids) is drawn merged, one draw per shading; the rest (bands,
  // glow, open surfaces, what the eye is close to) one by one, after it: the ground among them is
  // drawn last, so that the depth test rejects most of it before it is shaded.
  for (MergedMesh& m : merged_) m.Clear();
  others_.clear();
  for (const Item& item : solid_) {
    if (item.bandCount == 1 && item.emission == 0.0f && item.closed)
      merged_[static_cast<int>(ShadingOf(item.model))].Add(item.mesh->data, item.model, item.colors[0]);
    else
      others_.push_back(item);
  }
  for (MergedMesh& m : merged_) m.Upload();
  for (const Shading shading : {Shading::Shadowed, Shading::Split, Shading::Plain}) {
    const MergedMesh& mesh = merged_[static_cast<int>(shading)];
    if (mesh.empty()) continue;
    DrawShaded(shading, litMerged_, [&](GlProgram& p) {
      p.Use();
      mesh.Draw();
      Count(mesh.indexCount());
    });
  }
  glDisable(GL_CULL_FACE);
  DrawItems(others_);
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
    Count(static_cast<long>(vs.size()));
  };
  draw(blended, GL_ONE_MINUS_SRC_ALPHA);
  draw(glowing, GL_ONE);
  glDepthMask(GL_TRUE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void SceneView::Draw(engine::Engine& eng, const ClipPlayer& clips, const ParticleField& particles, int width, int height,
                     bool finish) {
  passTimes_ = {};
  issueTimes_ = {};
  passCounts_ = {};
  auto mark = std::chrono::steady_clock::now();
  auto issueMark = mark;
  double cpuMark = ThreadSeconds();
  // Adds the time since the last mark to the pass's issue times and, once the GPU has caught up
  // when finishing, to its pass time.
  auto lap = [&](double PassTimes::*pass) {
    const auto issued = std::chrono::steady_clock::now();
    issueTimes_.wall.*pass += std::chrono::duration<double>(issued - issueMark).count();
    issueTimes_.cpu.*pass += ThreadSeconds() - cpuMark;
    if (finish) {
      glFinish();
      const auto now = std::chrono::steady_clock::now();
      passTimes_.*pass += std::chrono::duration<double>(now - mark).count();
      mark = now;
    }
    issueMark = std::chrono::steady_clock::now();
    cpuMark = ThreadSeconds();
  };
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

  width_ = width;
  height_ = height;
  const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
  const glm::mat4 view = camera->view();
  glm::mat4 proj = camera->projection(aspect);
  const float zoom = clips.FieldOfViewScale(camera->gameObject());
  if (zoom != 1.0f)
    proj = glm::perspectiveLH_NO(glm::radians(camera->fieldOfView * zoom), aspect, camera->nearClip, camera->farClip);
  viewProj_ = proj * view;
  pixelsPerUnitAtOne_ = proj[1][1] * 0.5f * static_cast<float>(height);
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
  eye_ = eye;
  forward_ = forward;
  nearClip_ = camera->nearClip;
  const glm::mat4 lightViewProj = LightMatrix(eye, forward, toLight_, kShadowMapSize);
  Collect(eng, clips, eye, lightViewProj);
  lap(&PassTimes::prepare);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  counting_ = &passCounts_.shadows;
  DrawShadowMap(lightViewProj);
  lap(&PassTimes::shadows);

  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
  glViewport(0, 0, width, height);
  const engine::Color bg = camera->backgroundColor;
  glClearColor(bg.r, bg.g, bg.b, 1.0f);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  GLint stencilBits = 0;
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, target ? GL_STENCIL_ATTACHMENT : GL_STENCIL,
                                        GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &stencilBits);
  stencil_ = stencilBits > 0;
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  MarkShadowRects();

  for (LitPrograms* programs : {&lit_, &litInstanced_, &litMerged_})
    for (GlProgram* p : {&programs->plain, &programs->shadowed}) SetFrameUniforms(*p, eye, lightViewProj, rs);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadowMap_);
  // The batches and the merged solids are closed surfaces seen from outside: back faces are culled.
  glFrontFace(FrontFaceOf(viewProj_));
  glEnable(GL_CULL_FACE);
  counting_ = &passCounts_.crowd;
  DrawBatches();
  lap(&PassTimes::crowd);
  counting_ = &passCounts_.solids;
  DrawSolids();
  lap(&PassTimes::solids);
  counting_ = &passCounts_.seeThrough;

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
  lap(&PassTimes::seeThrough);
}

}  // namespace app::window
