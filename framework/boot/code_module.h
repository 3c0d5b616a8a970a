#pragma once
// A code module as the type registry sees it: a name and its marked classes, each with a factory.
// Modules are declared once, process-wide (Declare), before the registry scans them; a class is
// marked as a component system or as an event handler.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/boot/code_type.h"

namespace framework {

enum class CodeTypeMark { ComponentSystem, EventHandler };

struct CodeTypeEntry {
  std::string name;
  CodeTypeMark mark = CodeTypeMark::ComponentSystem;
  std::function<std::shared_ptr<ICodeType>()> create;
};

class CodeModule {
 public:
  // The framework's own module and the game's module.
  static constexpr std::string_view kFrameworkModule = "Zeph.Framework";
  static constexpr std::string_view kGameModule = "Zeph.Game";

  // Adds a marked class to the named module (created on first use). A name already in that module
  // is replaced.
  static void Declare(std::string_view moduleName, CodeTypeEntry entry);
  template <class T>
  static void DeclareType(std::string_view moduleName, std::string typeName, CodeTypeMark mark) {
    Declare(moduleName, {std::move(typeName), mark, [] { return std::make_shared<T>(); }});
  }
  // The module's classes in the order they were declared; empty for an unknown module.
  static std::vector<CodeTypeEntry> TypesOf(std::string_view moduleName);
  // Forgets every declaration (tests).
  static void ResetForTests();
};

}  // namespace framework
