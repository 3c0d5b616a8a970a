/*
 * Turns the JSON text of a UI package into prototype components and hands out clones of them.
 * Package::Parse checks the length, parses the text and runs a PackageParser, which first indexes
 * the definitions by name and then builds them, nested ones on demand. A bad value throws through
 * Fail, and Parse turns that into null and an error text, so a half-built package does not get
 * out. CreateObject clones a prototype and translates the clone when given a table; the prototype
 * stays as parsed.
 */
#include "platform/uikit/package.h"

#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/uikit/button.h"
#include "platform/uikit/graph.h"
#include "platform/uikit/image_loader.h"
#include "platform/uikit/progress_bar.h"
#include "platform/uikit/text_field.h"
#include "platform/uikit/translation_table.h"

namespace platform::uikit {

using nlohmann::json;

namespace {

// A type of its own lets Parse tell a fault in the package's content from an exception of the JSON
// library. Exceptions of other types pass through Parse to its caller.
struct PackageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw PackageError(where + ": " + what); }

// Null means that the key is absent. A JSON null comes back as a value and then fails the type
// checks of the readers. The pointer leads into the document and lives as long as it does.
const json* Field(const json& obj, const char* key) {
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

// An absent key gives the fallback, but a value of the wrong type is an error, so a mistyped
// setting does not pass for an absent one. Number and Bool keep the same rule. Callers that need a
// text test for the empty fallback.
std::string String(const json& obj, const char* key, const std::string& where, const std::string& fallback = {}) {
  const json* v = Field(obj, key);
  if (!v) return fallback;
  if (!v->is_string()) Fail(where, std::string("\"") + key + "\" must be a text");
  return v->get<std::string>();
}

double Number(const json& obj, const char* key, const std::string& where, double fallback) {
  const json* v = Field(obj, key);
  if (!v) return fallback;
  if (!v->is_number()) Fail(where, std::string("\"") + key + "\" must be a number");
  return v->get<double>();
}

bool Bool(const json& obj, const char* key, const std::string& where, bool fallback) {
  const json* v = Field(obj, key);
  if (!v) return fallback;
  if (!v->is_boolean()) Fail(where, std::string("\"") + key + "\" must be true or false");
  return v->get<bool>();
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

glm::vec4 ParseColour(const std::string& text, const std::string& where) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') Fail(where, "colour '" + text + "' is not #RRGGBB[AA]");
  // Alpha starts at 1, so the short form is opaque. "#FF8000" fills the first three places with
  // 255 / 255 = 1, 128 / 255 = about 0.502 and 0; the long form also overwrites the alpha.
  float c[4] = {0, 0, 0, 1};
  for (size_t i = 1, k = 0; i < text.size(); i += 2, ++k) {
    const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) Fail(where, "colour '" + text + "' is not #RRGGBB[AA]");
    c[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  return {c[0], c[1], c[2], c[3]};
}

// None stands for an absent key, so each caller picks its own default; a malformed colour still
// fails.
std::optional<glm::vec4> Colour(const json& obj, const char* key, const std::string& where) {
  const json* v = Field(obj, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) Fail(where, std::string("\"") + key + "\" must be a colour text");
  return ParseColour(v->get<std::string>(), where);
}

// Both axes share this list, so "top" means the same as "left" even when given for the horizontal
// axis.
Anchor ParseAnchor(const std::string& s, const std::string& where) {
  if (s == "start" || s == "left" || s == "top") return Anchor::Start;
  if (s == "center" || s == "middle") return Anchor::Center;
  if (s == "end" || s == "right" || s == "bottom") return Anchor::End;
  if (s == "stretch") return Anchor::Stretch;
  Fail(where, "anchor '" + s + "' is not start, center, end or stretch");
}

// The result has exactly `count` entries, so callers index it without a check of their own.
std::vector<float> Numbers(const json& v, size_t count, const std::string& where, const char* key) {
  if (!v.is_array() || v.size() != count) Fail(where, std::string("\"") + key + "\" must hold " + std::to_string(count) + " numbers");
  std::vector<float> out;
  for (const json& n : v) {
    if (!n.is_number()) Fail(where, std::string("\"") + key + "\" must hold numbers");
    out.push_back(n.get<float>());
  }
  return out;
}

}  // namespace

class PackageParser {
 public:
  // Keeps a reference: the document must outlive the parser, and defs_ points into it as well.
  explicit PackageParser(const json& doc) : doc_(doc) {}

  std::shared_ptr<Package> Run() {
    if (!doc_.is_object()) Fail("package", "not a JSON object");
    if (String(doc_, "format", "package") != "zeph-ui-package") Fail("package", "\"format\" is not \"zeph-ui-package\"");
    if (Number(doc_, "version", "package", 0) != 1) Fail("package", "only version 1 is read");
    auto pkg = std::make_shared<Package>();
    pkg->name_ = String(doc_, "name", "package");
    if (pkg->name_.empty()) Fail("package", "\"name\" is missing");
    const json* comps = Field(doc_, "components");
    if (!comps || !comps->is_array() || comps->empty()) Fail("package", "\"components\" must be a list of components");
    for (const json& c : *comps) {
      if (!c.is_object()) Fail("package", "a component is not an object");
      const std::string name = String(c, "name", "component");
      if (name.empty()) Fail("component", "\"name\" is missing");
      // The definitions are all collected before one is built, so a component may nest another
      // that stands later in the file. emplace leaves the first entry in place on a duplicate,
      // which is how that is noticed.
      if (!defs_.emplace(name, &c).second) Fail("component " + name, "defined twice");
    }
    // Must come before the builds, which stamp it on the components they make.
    packageName_ = pkg->name_;
    // Runs in name order, not file order. A component already built as part of an earlier one
    // comes straight from built_.
    for (const auto& [name, def] : defs_) pkg->components_[name] = Build(name, 0);
    return pkg;
  }

 private:
  // Builds a definition once and keeps the result; later uses get the same object. It is a shared
  // prototype, so whoever places it in a tree must clone it first.
  std::shared_ptr<Component> Build(const std::string& name, int depth) {
    auto done = built_.find(name);
    if (done != built_.end()) return done->second;
    const std::string where = "component " + name;
    if (depth > Package::kMaxNesting) Fail(where, "nested deeper than " + std::to_string(Package::kMaxNesting));
    // building_ holds the names whose Build is still running. If "a" nests "b" and "b" nests "a",
    // the second Build of "a" finds its own name here and fails instead of recursing on.
    if (!building_.insert(name).second) Fail(where, "contains itself");
    const json& def = *defs_.at(name);
    auto comp = std::make_shared<Component>(name, String(def, "id", where, name), packageName_);
    const json* size = Field(def, "size");
    if (!size) Fail(where, "\"size\" is missing");
    const auto wh = Numbers(*size, 2, where, "size");
    if (!(wh[0] > 0 && wh[1] > 0)) Fail(where, "\"size\" must be positive");
    comp->design = {0, 0, wh[0], wh[1]};
    // Both sizes must be set before elements are added, because AddChild places a child by their
    // difference. They are equal here, so children start exactly where they were designed.
    comp->SetDesignSize({wh[0], wh[1]});
    comp->SetSize(wh[0], wh[1]);
    if (const json* ctrls = Field(def, "controllers")) {
      if (!ctrls->is_array()) Fail(where, "\"controllers\" must be a list");
      for (const json& c : *ctrls) {
        if (!c.is_object()) Fail(where, "a controller is not an object");
        const std::string cname = String(c, "name", where);
        const json* pages = Field(c, "pages");
        if (cname.empty() || !pages || !pages->is_array() || pages->empty())
          Fail(where, "a controller needs a name and pages");
        std::vector<std::string> names;
        // A page that is not a text is named by its JSON form: the number 3 becomes "3".
        for (const json& p : *pages) names.push_back(p.is_string() ? p.get<std::string>() : p.dump());
        // Checked as a number before it becomes an index: a huge value must not be cast.
        const double chosen = Number(c, "selected", where, 0);
        // The range test comes first and short-circuits, so the cast sees only values below the
        // page count. 1.5 casts to 1, differs and is refused; 1.0 is taken as page 1.
        if (!(chosen >= 0 && chosen < static_cast<double>(names.size())) || chosen != static_cast<int>(chosen))
          Fail(where, "controller " + cname + " selects no page");
        const int selected = static_cast<int>(chosen);
        comp->AddController(Controller(cname, std::move(names), selected));
      }
    }
    const json* elements = Field(def, "elements");
    if (!elements || !elements->is_array()) Fail(where, "\"elements\" must be a list");
    int count = 0;
    for (const json& e : *elements) {
      auto el = ParseElement(e, where, depth, count);
      // Works because the controllers were read before the elements. Left unnoticed, an unknown
      // controller would keep the element hidden, as shown() is false without one.
      if (el->gate && !comp->GetController(el->gate->controller))
        Fail(where, "element " + el->name() + " is gated on an unknown controller " + el->gate->controller);
      comp->AddChild(std::move(el));
    }
    // The count covers nested elements too, so a component that uses this one adds its whole
    // subtree in one step.
    counts_[name] = count;
    building_.erase(name);
    built_[name] = comp;
    return comp;
  }

  // Makes the element that `kind` names and reads that kind's own keys, then the keys common to
  // all kinds. `count` is the running total of the component being built and grows across calls;
  // `depth` matters only to nested components.
  std::shared_ptr<uikit::Element> ParseElement(const json& e, const std::string& owner, int depth, int& count) {
    if (!e.is_object()) Fail(owner, "an element is not an object");
    const std::string name = String(e, "name", owner);
    const std::string kind = String(e, "kind", owner);
    // Built before the name is checked, so that the error for an unnamed element can at least tell
    // its kind.
    const std::string where = owner + " / " + (name.empty() ? "(unnamed " + kind + ")" : name);
    // Counted before it is made, so the element that passes the limit is not created.
    if (++count > Package::kMaxElements) Fail(owner, "more than " + std::to_string(Package::kMaxElements) + " elements");
    std::shared_ptr<uikit::Element> el;
    if (kind == "graph") {
      auto g = std::make_shared<Graph>(name);
      const std::string shape = String(e, "shape", where, "rect");
      if (shape == "rect") g->shape = GraphShape::Rect;
      else if (shape == "ellipse") g->shape = GraphShape::Ellipse;
      else if (shape == "polygon") g->shape = GraphShape::Polygon;
      else Fail(where, "shape '" + shape + "' is not rect, ellipse or polygon");
      g->colorBottom = Colour(e, "colorBottom", where);
      if (const json* pts = Field(e, "points")) {
        // Points are checked on a rectangle or ellipse as well, though only a polygon must have
        // them.
        if (!pts->is_array() || pts->size() < 3 || pts->size() > 64) Fail(where, "\"points\" must hold 3 to 64 points");
        for (const json& p : *pts) {
          const auto xy = Numbers(p, 2, where, "points");
          g->points.emplace_back(xy[0], xy[1]);
        }
      }
      if (g->shape == GraphShape::Polygon && g->points.empty()) Fail(where, "a polygon needs \"points\"");
      g->lineColor = Colour(e, "lineColor", where).value_or(glm::vec4(0.0f));
      g->lineWidth = static_cast<float>(Number(e, "lineWidth", where, 0));
      el = g;
    } else if (kind == "text" || kind == "template_text") {
      auto t = std::make_shared<TextField>(name, kind == "template_text");
      t->fontSize = static_cast<float>(Number(e, "fontSize", where, 36));
      if (!(t->fontSize > 0 && t->fontSize <= 400)) Fail(where, "\"fontSize\" must be in (0, 400]");
      t->font = String(e, "font", where);
      const std::string align = String(e, "align", where, "left");
      if (align == "left") t->align = TextAlign::Left;
      else if (align == "center") t->align = TextAlign::Center;
      else if (align == "right") t->align = TextAlign::Right;
      else Fail(where, "align '" + align + "' is not left, center or right");
      t->shadowColor = Colour(e, "shadow", where).value_or(glm::vec4(0.0f));
      t->bold = Bool(e, "bold", where, false);
      t->singleLine = Bool(e, "singleLine", where, false);
      if (const json* vars = Field(e, "vars")) {
        if (!vars->is_object()) Fail(where, "\"vars\" must map names to texts");
        for (const auto& [k, v] : vars->items()) {
          if (!v.is_string()) Fail(where, "\"vars\" must map names to texts");
          t->SetVar(k, v.get<std::string>());
        }
      }
      t->SetText(String(e, "text", where));
      el = t;
    } else if (kind == "loader") {
      auto l = std::make_shared<ImageLoader>(name);
      l->url = String(e, "url", where);
      l->colorBottom = Colour(e, "colorBottom", where);
      el = l;
    } else if (kind == "progress") {
      auto p = std::make_shared<ProgressBar>(name);
      if (!p->SetRange(Number(e, "min", where, 0), Number(e, "max", where, 100))) Fail(where, "\"max\" must be above \"min\"");
      // The default is the minimum, so the range has to be set before this line.
      p->SetValue(Number(e, "value", where, p->min()));
      p->trackColor = Colour(e, "track", where).value_or(p->trackColor);
      p->fillColorEnd = Colour(e, "fillEnd", where).value_or(glm::vec4(0.0f));
      p->showPercent = Bool(e, "showPercent", where, false);
      p->fontSize = static_cast<float>(Number(e, "fontSize", where, 28));
      el = p;
    } else if (kind == "button") {
      auto b = std::make_shared<Button>(name);
      b->title = String(e, "title", where);
      b->titleColor = Colour(e, "titleColor", where).value_or(glm::vec4(1.0f));
      // The button's field is not optional, so an absent colour becomes alpha 0, which means a
      // face of one colour.
      b->colorBottom = Colour(e, "colorBottom", where).value_or(glm::vec4(0.0f));
      b->fontSize = static_cast<float>(Number(e, "fontSize", where, 40));
      b->sound = String(e, "sound", where);
      b->enabled = Bool(e, "enabled", where, true);
      el = b;
    } else if (kind == "component") {
      const std::string of = String(e, "component", where);
      // Build looks the name up with at(), whose out_of_range exception Parse does not catch; an
      // unknown name has to be stopped here.
      if (!defs_.count(of)) Fail(where, "names no component of the package ('" + of + "')");
      auto proto = Build(of, depth + 1);
      // The nested component itself was counted above. If it holds 5 elements the total grows by 6
      // in all, and by 6 again for a second use. Build has filled the entry in counts_ by now.
      count += counts_[of];
      // Tested before the clone: components that each nest the previous one twice double in size
      // per level, and the number refuses them before the copies are made.
      if (count > Package::kMaxElements) Fail(owner, "more than " + std::to_string(Package::kMaxElements) + " elements");
      auto nested = std::static_pointer_cast<Component>(proto->Clone());
      el = RenameComponent(*nested, name);
    } else {
      Fail(where, "kind '" + kind + "' is not graph, text, template_text, loader, progress, button or component");
    }
    if (name.empty()) Fail(where, "\"name\" is missing");
    // The id defaults to the name. For a nested component this is its id as an element of its
    // owner, apart from its componentId.
    el->id = String(e, "id", where, name);
    if (const json* r = Field(e, "rect")) {
      const auto v = Numbers(*r, 4, where, "rect");
      if (v[2] < 0 || v[3] < 0) Fail(where, "a rectangle cannot have a negative size");
      // A nested component may get another size here than it was designed in. Designed 200 wide
      // and given 300, it is laid out when its owner adds it, and its children see a grow of 100:
      // one anchored at the end moves right by 100.
      el->design = {v[0], v[1], v[2], v[3]};
    } else if (kind == "component") {
      el->design.x = el->design.y = 0;  // at the origin, in its own design size
    } else {
      Fail(where, "\"rect\" is missing");
    }
    if (const json* a = Field(e, "anchor")) {
      if (!a->is_array() || a->size() != 2 || !(*a)[0].is_string() || !(*a)[1].is_string())
        Fail(where, "\"anchor\" must be two words");
      // The first word is for the horizontal axis, the second for the vertical one.
      el->anchorX = ParseAnchor((*a)[0].get<std::string>(), where);
      el->anchorY = ParseAnchor((*a)[1].get<std::string>(), where);
    }
    // Without the key the colour set by the element's own constructor stays.
    if (auto c = Colour(e, "color", where)) el->color = *c;
    el->alpha = static_cast<float>(Number(e, "alpha", where, 1));
    el->cornerRadius = static_cast<float>(Number(e, "radius", where, 0));
    el->visible = Bool(e, "visible", where, true);
    if (const json* g = Field(e, "gate")) {
      if (!g->is_object()) Fail(where, "\"gate\" must be an object");
      DisplayGate gate;
      gate.controller = String(*g, "controller", where);
      const json* pages = Field(*g, "pages");
      if (gate.controller.empty() || !pages || !pages->is_array()) Fail(where, "\"gate\" needs a controller and pages");
      for (const json& p : *pages) {
        // 1.0 is refused here, since JSON text with a decimal point is read as a floating-point
        // number; a controller's "selected" accepts it.
        if (!p.is_number_integer()) Fail(where, "gate pages are page indices");
        gate.pages.push_back(p.get<int>());
      }
      // Whether the controller exists is checked by Build, which has the component at hand.
      el->gate = std::move(gate);
    }
    return el;
  }

  // A nested component takes the element's name; its design size stays its own unless the
  // element gives a rectangle.
  static std::shared_ptr<uikit::Element> RenameComponent(const Component& proto, const std::string& name) {
    // An element's name cannot be changed after construction, so a new component is made and the
    // parts are carried over. It keeps the prototype's componentId, under which the translated
    // strings of its children are found.
    auto named = std::make_shared<Component>(name, proto.componentId(), proto.packageName());
    named->design = proto.design;
    named->SetDesignSize(proto.designSize());
    // Set before the children are added, for the same reason as in Build: they are placed against
    // this size.
    named->SetSize(proto.design.width, proto.design.height);
    for (const auto& c : proto.controllers()) named->AddController(c);
    for (const auto& child : proto.children()) named->AddChild(child->Clone());
    return named;
  }

  const json& doc_;
  std::string packageName_;
  // Points at the definitions inside doc_, which is not changed while the parser runs.
  std::map<std::string, const json*> defs_;
  std::map<std::string, std::shared_ptr<Component>> built_;
  std::map<std::string, int> counts_;
  std::set<std::string> building_;
};

std::shared_ptr<Package> Package::Parse(std::string_view text, std::string* error) {
  // Checked before parsing, so an oversized text costs no parse tree.
  if (text.size() > kMaxFileBytes) {
    if (error) *error = "package file larger than " + std::to_string(kMaxFileBytes) + " bytes";
    return nullptr;
  }
  try {
    const json doc = json::parse(text.begin(), text.end());
    // The document dies with this block. That is fine for the package, which holds copies of the
    // values and no pointers into the JSON.
    return PackageParser(doc).Run();
  } catch (const json::exception& e) {
    if (error) *error = std::string("package file is not valid JSON: ") + e.what();
  } catch (const PackageError& e) {
    if (error) *error = e.what();
  }
  return nullptr;
}

std::vector<std::string> Package::componentNames() const {
  std::vector<std::string> names;
  for (const auto& [name, c] : components_) names.push_back(name);
  return names;
}

// Each call gives a tree of its own, or null for an unknown name. Translating the clone and not
// the prototype lets one package serve different tables.
std::shared_ptr<Component> Package::CreateObject(std::string_view componentName, const TranslationTable* strings) const {
  auto it = components_.find(componentName);
  if (it == components_.end()) return nullptr;
  auto made = std::static_pointer_cast<Component>(it->second->Clone());
  if (strings) made->ApplyTranslations(*strings);
  return made;
}

}  // namespace platform::uikit
