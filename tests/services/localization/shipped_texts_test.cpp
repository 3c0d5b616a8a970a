// The language files we ship: both languages hold the same keys, every UI string names an element
// of the loading page, and the bundled copies match the built-in ones.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/uikit/ui_system.h"
#include "services/localization/rn_serialization.h"
#include "services/localization/ui_helper.h"

namespace services {
namespace {

const std::filesystem::path kContent = std::filesystem::path(ZEPH_SOURCE_DIR) / "content";

// A file that cannot be opened reads as an empty string, which the parsers then reject.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ShippedTexts, BothLanguagesTranslateTheSameKeysAndElements) {
  auto zh = RnSerialization::FromJson(ReadFile(kContent / "builtin/Localization/Text/zh_cn.json"));
  auto en = RnSerialization::FromJson(ReadFile(kContent / "builtin/Localization/Text/en_us.json"));
  ASSERT_TRUE(zh && en);
  EXPECT_EQ(zh->keys, en->keys);
  EXPECT_EQ(zh->keys.size(), zh->values.size());
  EXPECT_EQ(en->keys.size(), en->values.size());
  // target holds one entry per distinct key, so a repeated key would make it smaller than the key
  // list.
  EXPECT_EQ(zh->target.size(), zh->keys.size()) << "no key twice";

  // A toolkit instance of its own, so the process-wide one and its strings are not touched.
  platform::uikit::UiSystem ui(kContent);
  auto pkg = ui.AddPackage("UI/启动页面/启动页面");
  ASSERT_NE(pkg, nullptr);
  auto page = pkg->CreateObject("启动页面窗口");
  std::set<std::pair<std::string, std::string>> ids;
  // Walks the page depth first. A nested component is entered rather than recorded; other children
  // are recorded under the id of the component that holds them. It is a std::function because the
  // lambda calls itself.
  std::function<void(const platform::uikit::Component&)> collect = [&](const platform::uikit::Component& c) {
    for (const auto& child : c.children()) {
      if (auto* nested = dynamic_cast<const platform::uikit::Component*>(child.get())) collect(*nested);
      else ids.insert({c.componentId(), child->id});
    }
  };
  collect(*page);
  size_t sizes[2] = {0, 0};
  int i = 0;
  for (const char* lang : {"zh_cn", "en_us"}) {
    std::string error;
    auto table = UIHelper::ParseUIStrings(ReadFile(kContent / ("builtin/Localization/UI/ui_" + std::string(lang) + ".xml")), &error);
    ASSERT_TRUE(table) << lang << ": " << error;
    sizes[i++] = table->size();
    // Every pair names an element of the page.
    size_t found = 0;
    // The ids are distinct pairs, so each hit is a different table entry. If the table has 20
    // strings and 19 are hit, one string names an element the page does not have.
    for (const auto& [comp, el] : ids) found += table->Find(comp, el) ? 1 : 0;
    EXPECT_EQ(found, table->size()) << lang << ": a UI string names no element of the loading page";
  }
  // Together with the check above, this catches a string translated in one language only.
  EXPECT_EQ(sizes[0], sizes[1]);
}

TEST(ShippedTexts, BundledCopiesMatchTheBuiltInFiles) {
  for (const char* lang : {"zh_cn", "en_us"}) {
    const std::string l(lang);
    EXPECT_EQ(ReadFile(kContent / ("remote/lang/" + l + ".json")), ReadFile(kContent / ("builtin/Localization/Text/" + l + ".json")));
    // The UI strings are XML in both places; only the extension differs, and the bytes must be the
    // same.
    EXPECT_EQ(ReadFile(kContent / ("remote/lang/ui_" + l + ".bytes")), ReadFile(kContent / ("builtin/Localization/UI/ui_" + l + ".xml")));
  }
}

}  // namespace
}  // namespace services
