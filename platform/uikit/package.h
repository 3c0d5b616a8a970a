#pragma once
// A UI package: named component designs read from one package file (JSON, format
// "zeph-ui-package"), each made into fresh component trees by CreateObject. The whole file is
// checked when it is read, so a package that loads makes every one of its components.
//
// File: {"format": "zeph-ui-package", "version": 1, "name": …, "components": [{"name", "id",
// "size": [w, h], "controllers": [{"name", "pages": [names], "selected"}], "elements": [{"kind":
// "graph" | "text" | "template_text" | "loader" | "progress" | "button" | "component", "name",
// "id", "rect": [x, y, w, h], "anchor": [x, y] ("start" | "center" | "end" | "stretch"), "gate":
// {"controller", "pages": [indices]}, "color": "#RRGGBB[AA]", … kind fields}]}]}.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/component.h"

namespace platform::uikit {

class TranslationTable;

class Package {
 public:
  static constexpr uint64_t kMaxFileBytes = 1u << 20;
  static constexpr int kMaxNesting = 8;
  static constexpr int kMaxElements = 4096;  // in one component, nested ones included

  // None with the reason for anything that is not a whole, valid package file.
  static std::shared_ptr<Package> Parse(std::string_view json, std::string* error);

  const std::string& name() const { return name_; }
  std::vector<std::string> componentNames() const;
  bool HasComponent(std::string_view name) const { return components_.count(std::string(name)) != 0; }
  // A fresh tree of the component, with the table's texts applied when one is given; none for a
  // name the package does not hold.
  std::shared_ptr<Component> CreateObject(std::string_view componentName, const TranslationTable* strings = nullptr) const;

 private:
  friend class PackageParser;
  std::string name_;
  std::map<std::string, std::shared_ptr<Component>, std::less<>> components_;
};

}  // namespace platform::uikit
