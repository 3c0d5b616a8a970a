#pragma once
// A text. A template text holds variables written "{name}" or "{name=default}": SetVar stores a
// value and FlushVars renders the template with the values stored so far (a variable without a
// value shows its default, or nothing). Values are inserted as they are, never expanded again.

#include <map>
#include <string>

#include "platform/uikit/element.h"

namespace platform::uikit {

enum class TextAlign { Left, Center, Right };

class TextField : public Element {
 public:
  TextField(std::string name, bool templateVars) : Element(ElementKind::Text, std::move(name)), templateVars_(templateVars) {}
  std::shared_ptr<Element> Clone() const override { return std::shared_ptr<Element>(new TextField(*this)); }

  bool templateVars() const { return templateVars_; }
  // The text as shown.
  const std::string& text() const { return shown_; }
  // The text as set: the template of a template text.
  const std::string& source() const { return source_; }
  // A template text renders the new template with the values stored so far.
  void SetText(std::string text);

  void SetVar(const std::string& name, std::string value);
  void FlushVars();
  const std::map<std::string, std::string>& vars() const { return vars_; }

  // Renders `tmpl` with `vars`.
  static std::string Render(const std::string& tmpl, const std::map<std::string, std::string>& vars);

  float fontSize = 36.0f;  // design pixels
  std::string font;        // empty: the toolkit's default font
  TextAlign align = TextAlign::Left;
  glm::vec4 shadowColor{0.0f};  // alpha 0: no shadow
  bool bold = false;
  bool singleLine = false;

 private:
  TextField(const TextField&) = default;

  bool templateVars_;
  std::string source_, shown_;
  std::map<std::string, std::string> vars_;
};

}  // namespace platform::uikit
