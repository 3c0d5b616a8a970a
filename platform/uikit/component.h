#pragma once
// A component: a rectangle of elements with its page state controllers, made from a package by
// name. Children are looked up by name, directly or along a dotted path into nested components
// ("comp_net_tips.btn_goon"), or anywhere below (FindDescendant). `componentId` names the
// component's kind in translated strings.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/controller.h"
#include "platform/uikit/element.h"

namespace platform::uikit {

class TranslationTable;
class UiRoot;

class Component : public Element {
 public:
  Component(std::string name, std::string componentId, std::string packageName = {});
  std::shared_ptr<Element> Clone() const override;

  const std::string& componentId() const { return componentId_; }
  const std::string& packageName() const { return packageName_; }

  void AddChild(std::shared_ptr<Element> child);
  const std::vector<std::shared_ptr<Element>>& children() const { return children_; }
  // The first direct child of that name, or none.
  std::shared_ptr<Element> GetChild(std::string_view name) const;
  // Along a dotted path of names through nested components.
  std::shared_ptr<Element> GetChildByPath(std::string_view path) const;
  // The first of that name below, breadth first.
  std::shared_ptr<Element> FindDescendant(std::string_view name) const;
  template <class T>
  std::shared_ptr<T> GetChildAs(std::string_view name) const {
    return std::dynamic_pointer_cast<T>(GetChild(name));
  }
  template <class T>
  std::shared_ptr<T> FindDescendantAs(std::string_view name) const {
    return std::dynamic_pointer_cast<T>(FindDescendant(name));
  }

  void AddController(Controller controller);
  Controller* GetController(std::string_view name);
  const Controller* GetController(std::string_view name) const;
  const std::vector<Controller>& controllers() const { return controllers_; }

  // The size its children were designed in.
  glm::vec2 designSize() const { return designSize_; }
  void SetDesignSize(glm::vec2 size) { designSize_ = size; }
  // Sets the component's size and lays its children out again (nested components too).
  void SetSize(float width, float height);
  void Layout(glm::vec2 parentSize, glm::vec2 designParentSize) override;
  void Tick(double deltaSeconds) override;

  // Texts and titles of elements whose (component id, element id) the table holds, in this
  // component and the nested ones.
  void ApplyTranslations(const TranslationTable& strings);

  // Sized to the UI root whenever it is added to it or the root changes size.
  void MakeFullScreen() { fullScreen_ = true; }
  bool fullScreen() const { return fullScreen_; }
  int sortingOrder = 0;

  // Releases the children and handlers; the component leaves the UI root. Idempotent.
  void Dispose();
  bool disposed() const { return disposed_; }

 private:
  friend class UiRoot;
  Component(const Component& other);
  void Relayout();

  std::string componentId_, packageName_;
  std::vector<std::shared_ptr<Element>> children_;
  std::vector<Controller> controllers_;
  glm::vec2 designSize_{0.0f};
  bool fullScreen_ = false;
  bool disposed_ = false;
  UiRoot* root_ = nullptr;  // the root it was added to
};

}  // namespace platform::uikit
