/*
 * Keeps a source string and the string shown, which for a template text is the source rendered
 * with the stored variables. SetText renders at once, while SetVar leaves the shown text stale
 * until FlushVars, so several variables cost one render.
 */
#include "platform/uikit/text_field.h"

namespace platform::uikit {

void TextField::SetText(std::string text) {
  source_ = std::move(text);
  shown_ = templateVars_ ? Render(source_, vars_) : source_;
}

void TextField::SetVar(const std::string& name, std::string value) { vars_[name] = std::move(value); }

void TextField::FlushVars() { shown_ = templateVars_ ? Render(source_, vars_) : source_; }

std::string TextField::Render(const std::string& tmpl, const std::map<std::string, std::string>& vars) {
  std::string out;
  out.reserve(tmpl.size());
  size_t i = 0;
  while (i < tmpl.size()) {
    const size_t open = tmpl.find('{', i);
    if (open == std::string::npos) break;
    const size_t close = tmpl.find('}', open + 1);
    if (close == std::string::npos) break;
    out.append(tmpl, i, open - i);
    const std::string body = tmpl.substr(open + 1, close - open - 1);
    const size_t eq = body.find('=');
    const std::string name = body.substr(0, eq);
    // In "{a {b}" the first body is "a {b": its brace is kept as text and the scan restarts behind
    // it, so {b} is still replaced.
    if (name.empty() || name.find('{') != std::string::npos) {
      // Not a variable: keep the brace and look again just after it.
      out += '{';
      i = open + 1;
      continue;
    }
    // A stored empty value counts as found and beats the default.
    auto it = vars.find(name);
    if (it != vars.end()) out += it->second;
    else if (eq != std::string::npos) out += body.substr(eq + 1);
    i = close + 1;
  }
  out.append(tmpl, i, std::string::npos);
  return out;
}

}  // namespace platform::uikit
