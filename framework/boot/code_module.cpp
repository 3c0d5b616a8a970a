/*
 * Keeps one process-wide table from module name to declared classes. Declarations fill it, and
 * EventSystem::Fill takes a copy of one module's list to create its objects from.
 */
#include "framework/boot/code_module.h"

#include <map>

#include "engine/core/process_state.h"

namespace framework {

namespace {
// The types are declared again at each start (DeclareFrameworkTypes, the module's entry).
[[maybe_unused]] const bool kResetRegistered =
    engine::ProcessState::Register("CodeModule", 3, [] { CodeModule::ResetForTests(); });

// A function-local static is built on first use, so a declaration made during another file's
// static initialisation still finds the map ready.
std::map<std::string, std::vector<CodeTypeEntry>, std::less<>>& Modules() {
  static std::map<std::string, std::vector<CodeTypeEntry>, std::less<>> modules;
  return modules;
}
}  // namespace

void CodeModule::Declare(std::string_view moduleName, CodeTypeEntry entry) {
  auto& types = Modules()[std::string(moduleName)];
  // A repeated name is overwritten in its slot: declaring A, B, then A again leaves the order A,
  // B.
  for (auto& existing : types) {
    if (existing.name == entry.name) {
      existing = std::move(entry);
      return;
    }
  }
  types.push_back(std::move(entry));
}

std::vector<CodeTypeEntry> CodeModule::TypesOf(std::string_view moduleName) {
  auto it = Modules().find(moduleName);
  return it == Modules().end() ? std::vector<CodeTypeEntry>{} : it->second;
}

void CodeModule::ResetForTests() { Modules().clear(); }

}  // namespace framework
