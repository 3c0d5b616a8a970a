// The UI-string file of a language (XML, <string name="component-element">text</string>), then
// its texts applied to the loading page's components as a language switch applies them.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/uikit/component.h"
#include "platform/uikit/package.h"
#include "services/localization/ui_helper.h"

namespace {

std::shared_ptr<platform::uikit::Package> LoadingPage() {
  std::ifstream in(std::string(ZEPH_CONTENT_DIR) + "/builtin/UI/启动页面/启动页面.json", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  auto package = platform::uikit::Package::Parse(text.str(), nullptr);
  if (!package) std::abort();  // the built-in page must parse
  return package;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto page = LoadingPage();
  std::string error;
  const auto table = services::UIHelper::ParseUIStrings(fuzzsupport::AsText(data, size), &error);
  if (!table) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (const std::string& name : page->componentNames()) {
    if (!page->CreateObject(name, &*table)) std::abort();
  }
  return 0;
}
