#pragma once
// Draws the 3D part of a frame: every active MeshRenderer through the scene's first enabled
// camera, lit by one sun with soft shadows and a sky-tinted ambient, in the scene's fog over the
// camera's background colour; then the particles.
//
// Material slots: a renderer with one slot is drawn in that colour. Four or more slots are a
// figure's clothes (pants, shirt, skin, shoes): the renderer is drawn as a jointed figure (see
// FigureRig) in the pose its clips give it, breathing at rest when none does. Two or three slots
// are horizontal bands of equal height, slot 0 lowest. Colours with alpha below 1 are drawn see-through, after the solid ones;
// `emission` mixes in the colour unlit.

#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "app/window/gl_program.h"
#include "app/window/merged_mesh.h"
#include "app/window/primitive_meshes.h"
#include "engine/scene/object_table.h"

namespace engine {
struct RenderSettings;
class Camera;
class Engine;
class GameObject;
class MeshRenderer;
}  // namespace engine

namespace app::window {

class ClipPlayer;
class ParticleField;

class SceneView {
 public:
  SceneView() = default;
  ~SceneView();
  SceneView(const SceneView&) = delete;
  SceneView& operator=(const SceneView&) = delete;

  // Needs a current GL 3.3 context.
  bool Init(std::string& error);
  // Seconds spent in each pass of the last frame drawn with `finish` (each pass waited for);
  // zero otherwise.
  struct PassTimes {
    double prepare = 0.0;     // gathering and sorting what is drawn
    double shadows = 0.0;     // the shadow map
    double crowd = 0.0;       // the instanced batches
    double solids = 0.0;      // every other opaque item
    double seeThrough = 0.0;  // blended items and particles
  };

  // What each pass of the last frame asked of the driver: draw calls and vertices fed to the
  // vertex stage (indices times copies), the work that runs on the thread issuing GL calls.
  struct PassCount {
    int draws = 0;
    long vertices = 0;
  };
  struct PassCounts {
    PassCount shadows, crowd, solids, seeThrough;
  };

  // Draws into the bound framebuffer (width × height pixels), which it clears, stencil included:
  // with a stencil buffer, large surfaces skip the shadow lookup where no shadow can fall. With
  // `finish` each pass is waited for and timed (see passTimes()).
  void Draw(engine::Engine& engine, const ClipPlayer& clips, const ParticleField& particles, int width, int height,
            bool finish = false);

  // The matrices of the last frame drawn (for tests and tools).
  const glm::mat4& viewProjection() const { return viewProj_; }
  int itemsDrawn() const { return itemsDrawn_; }
  // Toward the sun, in world space (unit length).
  const glm::vec3& toLight() const { return toLight_; }
  // With `everywhere`, every pixel is shaded with the shadow lookup: the reference the faster
  // split must match (for tests).
  void SetShadowLookupEverywhere(bool everywhere) { lookupEverywhere_ = everywhere; }
  // Without culling, what the stands' roof hides is drawn too, and the ground under the court:
  // the reference the culled frame must match (for tests).
  void SetOcclusionCulling(bool on) { occlusionCulling_ = on; }
  // How many planes the last frame drew without what lies on them.
  int planesCut() const { return planesCut_; }
  const PassTimes& passTimes() const { return passTimes_; }
  const PassCounts& passCounts() const { return passCounts_; }
  // Seconds the calling thread spent issuing each pass of the last frame, by the wall clock and
  // in its own CPU time: what the driver does on this thread, not the rasteriser's threads. Not
  // waited for unless `finish` was given.
  struct IssueTimes {
    PassTimes wall, cpu;
  };
  const IssueTimes& issueTimes() const { return issueTimes_; }

 private:
  struct World {
    glm::mat4 matrix{1.0f};
    bool hidden = false;
  };
  struct Item {
    glm::mat4 model{1.0f};
    const PrimitiveMeshes::Mesh* mesh = nullptr;
    const PrimitiveMeshes::Mesh* casterMesh = nullptr;  // in the shadow map: fewer facets will do
    glm::vec4 colors[4];
    float bandTop[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    int bandCount = 1;
    float emission = 0.0f;
    bool twoSided = false;
    bool castShadows = true;
    bool closed = false;    // a closed, opaque surface the eye is well outside: its back faces are never seen
    // Drawn a little behind what shares its plane (a plane that things stand on, under their
    // feet), so that the depth test never has to pick between the two.
    bool underlay = false;
    float distance = 0.0f;  // from the eye to the centre
    float extent = 0.0f;    // half the diagonal
  };
  // A rectangle of the target in pixels, GL's way up: [x0, x1) × [y0, y1). Empty when x0 >= x1.
  struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    bool Overlaps(const PixelRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    bool Inside(const PixelRect& o) const { return x0 >= o.x0 && x1 <= o.x1 && y0 >= o.y0 && y1 <= o.y1; }
  };
  // How an item's pixels are shaded: all without the shadow lookup (no shadow can fall on any of
  // them), all with it, or split by the stencil marks of the shadow rectangles.
  enum class Shading { Plain, Shadowed, Split };
  // A lit shader built twice: without the shadow lookup and with it.
  struct LitPrograms {
    GlProgram plain, shadowed;
  };

  using Detail = PrimitiveMeshes::Detail;
  const World& WorldOf(const engine::GameObject& object, const ClipPlayer& clips);
  // The facets a part needs at its size on the screen.
  Detail DetailAt(const glm::mat4& model, engine::PrimitiveShape shape, const glm::vec3& eye) const;
  void Collect(engine::Engine& engine, const ClipPlayer& clips, const glm::vec3& eye, const glm::mat4& lightViewProj);
  // Whether the model's unit box lies wholly behind one of this frame's occluders, from the eye.
  bool HiddenByOccluder(const glm::mat4& model) const;
  static bool Opaque(const Item& item);
  // Sorts an item into the drawn and shadow-casting lists it may be seen in.
  void Place(Item& item, const glm::vec3& eye, const glm::mat4& lightViewProj);
  void DrawShadowMap(const glm::mat4& lightViewProj);
  // The pixels the model's unit box covers on the target; `withShadow` adds the box's shadow,
  // swept along the light down to the ground.
  PixelRect ScreenRect(const glm::mat4& model, bool withShadow) const;
  // Marks in the stencil buffer where a shadow may fall: around every caster and its shadow on
  // the ground, so that everything else is shaded without the shadow lookup.
  void MarkShadowRects();
  Shading ShadingOf(const glm::mat4& model) const;
  // The program for what needs no shadow lookup: the shadowed one when it is looked up everywhere,
  // so that the two ways draw the same things in the same order.
  GlProgram& PlainOf(LitPrograms& programs) const { return lookupEverywhere_ ? programs.shadowed : programs.plain; }
  void SetFrameUniforms(GlProgram& program, const glm::vec3& eye, const glm::mat4& lightViewProj,
                        const engine::RenderSettings& rs);
  static void SetItemUniforms(GlProgram& program, const Item& item);
  // Draws with the programs `shading` asks for: `drawWith(program)` once, or twice through the
  // stencil for Split.
  template <class DrawWith>
  void DrawShaded(Shading shading, LitPrograms& programs, DrawWith&& drawWith);
  void DrawItems(const std::vector<Item>& items);
  // The opaque items that are not batched.
  void DrawSolids();
  void DrawBatches();
  void DrawParticles(const ParticleField& particles, const glm::mat4& view);
  // The winding, on the screen, of what faces the eye and winds counter-clockwise in the world.
  static GLenum FrontFaceOf(const glm::mat4& viewProj);
  static glm::mat4 LightMatrix(const glm::vec3& eye, const glm::vec3& forward, const glm::vec3& toLight, int mapSize);

  LitPrograms lit_, litInstanced_, litMerged_;
  GlProgram depth_, particle_;
  PrimitiveMeshes meshes_;
  GLuint shadowFbo_ = 0, shadowMap_ = 0;
  GLuint particleVao_ = 0, particleVbo_ = 0, instanceVbo_ = 0;
  std::unordered_map<const engine::GameObject*, World> worlds_;
  std::vector<Item> solid_, seeThrough_, casters_;  // in view; casting shadows into the map
  std::unordered_map<const PrimitiveMeshes::Mesh*, std::vector<PrimitiveMeshes::Instance>> batches_;
  std::vector<PrimitiveMeshes::Instance> plainCopies_, shadowedCopies_;  // one batch, split by Shading
  std::vector<const PrimitiveMeshes::Mesh*> batchOrder_;  // the batches filled this frame
  MergedMesh merged_[3];       // this frame's one-colour solids, by Shading
  MergedMesh mergedCasters_;   // this frame's shadow casters
  std::vector<Item> others_;   // this frame's solids drawn one by one
  std::vector<glm::mat4> covers_;  // this frame's opaque boxes, which may lie on a plane
  std::vector<Item> grounds_;      // this frame's opaque planes, placed once the boxes are known
  int batched_ = 0;
  glm::mat4 viewProj_{1.0f};
  int width_ = 0, height_ = 0;
  glm::vec3 eye_{0.0f}, forward_{0.0f, 0.0f, 1.0f};  // this frame's camera
  float nearClip_ = 0.0f;
  std::vector<glm::mat4> occluders_;  // this frame's opaque boxes that hide what is behind them: world to unit box
  float pixelsPerUnitAtOne_ = 1.0f;  // on the screen, of something one unit across one unit away
  bool stencil_ = false;  // the target has a stencil buffer: Split shading is possible
  bool lookupEverywhere_ = false;
  bool occlusionCulling_ = true;
  std::vector<PixelRect> shadowRects_;  // this frame's; together they hold every shadow seen
  engine::LifeHandle sunCamera_{};   // the camera the sun was placed for
  glm::vec3 toLight_{0.0f, 1.0f, 0.0f};
  int itemsDrawn_ = 0;
  int planesCut_ = 0;
  PassTimes passTimes_;
  IssueTimes issueTimes_;
  PassCounts passCounts_;
  PassCount* counting_ = &passCounts_.shadows;  // the pass being drawn
  void Count(long indices, long copies = 1) {
    ++counting_->draws;
    counting_->vertices += indices * copies;
  }
};

}  // namespace app::window
