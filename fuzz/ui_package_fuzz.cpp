// A UI package file. A package that parses makes every one of its components, also with a string
// for each of its elements; the components then lay out at the screen's size and at a degenerate
// one, switch their pages and tick, and every element answers whether it shows.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/uikit/component.h"
#include "platform/uikit/package.h"
#include "platform/uikit/translation_table.h"

namespace {

using platform::uikit::Component;

// A text for every element of the tree, so that making the component applies each of them.
void CollectStrings(const Component& component, platform::uikit::TranslationTable& strings) {
  for (const auto& child : component.children()) {
    strings.Set(component.componentId(), child->id, "fuzz " + child->name());
    if (auto nested = std::dynamic_pointer_cast<Component>(child)) CollectStrings(*nested, strings);
  }
}

void Visit(const Component& component) {
  for (const auto& child : component.children()) {
    (void)child->shownInTree();
    if (auto nested = std::dynamic_pointer_cast<Component>(child)) Visit(*nested);
  }
}

void Exercise(Component& component) {
  component.SetSize(1080, 1920);
  for (const auto& c : component.controllers()) {
    auto* controller = component.GetController(c.name());
    for (int page = -1; page <= controller->pageCount(); ++page) {
      controller->SetSelectedIndex(page);
      Visit(component);
    }
  }
  component.Tick(1.0 / 60);
  component.SetSize(0, 0);
  component.Tick(1.0 / 60);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto package = platform::uikit::Package::Parse(fuzzsupport::AsText(data, size), &error);
  if (!package) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (const std::string& name : package->componentNames()) {
    auto plain = package->CreateObject(name);
    if (!plain) {
      std::fprintf(stderr, "a parsed package does not make its component %s\n", name.c_str());
      std::abort();
    }
    platform::uikit::TranslationTable strings;
    CollectStrings(*plain, strings);
    auto translated = package->CreateObject(name, &strings);
    Exercise(*plain);
    Exercise(*translated);
  }
  return 0;
}
