// The toolkit's moving parts: template texts, progress tweens, click handlers, the UI root,
// translated strings, content scale and fonts.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/uikit/button.h"
#include "platform/uikit/progress_bar.h"
#include "platform/uikit/text_field.h"
#include "platform/uikit/ui_system.h"

namespace platform::uikit {
namespace {

// A page with a bar, a template text, a plain text and a nested dialog with a button.
constexpr const char* kPackage = R"({
  "format": "zeph-ui-package", "version": 1, "name": "demo",
  "components": [
    {"name": "page", "id": "p", "size": [100, 200],
     "controllers": [{"name": "dialog", "pages": ["off", "on"]}],
     "elements": [
       {"kind": "progress", "name": "bar", "rect": [10, 180, 80, 10]},
       {"kind": "template_text", "name": "version", "rect": [0, 190, 100, 10], "text": "v{version=?}"},
       {"kind": "text", "name": "tip", "rect": [0, 0, 100, 10], "text": "hello"},
       {"kind": "button", "name": "ok", "rect": [0, 20, 50, 10], "title": "OK"},
       {"kind": "component", "name": "box", "component": "dialog", "gate": {"controller": "dialog", "pages": [1]}}
     ]},
    {"name": "dialog", "id": "d", "size": [100, 200],
     "elements": [{"kind": "button", "name": "go", "rect": [0, 0, 10, 10], "title": "Go"},
                  {"kind": "text", "name": "body", "rect": [0, 20, 10, 10], "text": "body"}]}
  ]})";

// Gives each test a fresh page built from kPackage. `page` is an owning pointer; the tests about
// disposal reset it themselves to see whether anything else still holds the tree.
class Toolkit : public testing::Test {
 protected:
  void SetUp() override {
    // The UI system is shared by the whole process. Resetting it on both sides keeps the
    // configuration, string source, sound player and root children of one test out of the next.
    UiSystem::ResetForTests();
    ASSERT_NE(UiSystem::Instance().AddPackageFromBytes(kPackage), nullptr);
    page = UiSystem::Instance().CreateObject("demo", "page");
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override { UiSystem::ResetForTests(); }
  std::shared_ptr<Component> page;
};

TEST(TemplateText, RendersVariablesDefaultsAndLeavesOtherBracesAlone) {
  // The value of node looks like a placeholder itself, which lets the table below tell a single
  // pass from repeated expansion.
  const std::map<std::string, std::string> vars = {{"v", "1.2"}, {"node", "{v}"}};
  struct Case {
    const char* tmpl;
    const char* shown;
  };
  // A set variable wins over the default in its braces, and a missing one without a default
  // becomes empty. Braces with no name, or with no closing brace, stay as text. In {{v}} only the
  // inner pair is a placeholder, so the outer braces survive around 1.2.
  const Case cases[] = {
      {"Version {v}", "Version 1.2"},
      {"{missing=none} / {missing}", "none / "},
      {"{v=ignored}", "1.2"},
      {"node {node}", "node {v}"},  // values are not expanded again
      {"open { brace", "open { brace"},
      {"{} and {=x}", "{} and {=x}"},
      {"{{v}}", "{1.2}"},
      {"中文{v}结尾", "中文1.2结尾"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextField::Render(c.tmpl, vars), c.shown) << c.tmpl;
}

TEST_F(Toolkit, TweenMovesTheBarOverItsSecondsThenCallsItsCompletionOnce) {
  auto bar = page->GetChildAs<ProgressBar>("bar");
  int done = 0;
  bar->TweenValue(100, 0.5, [&] { ++done; });
  // 15 ticks of 1/60 s make 0.25 s, half of the 0.5 s tween, so the bar stands at about 50. The 20
  // ticks after that bring it to about 0.58 s: past the end, where the value must be exactly 100
  // and the completion must not run again on the extra ticks.
  for (int i = 0; i < 15; ++i) page->Tick(1.0 / 60.0);
  EXPECT_NEAR(bar->value(), 50.0, 0.5);
  EXPECT_EQ(done, 0);
  for (int i = 0; i < 20; ++i) page->Tick(1.0 / 60.0);
  EXPECT_EQ(bar->value(), 100.0);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(bar->tweening());

  // Setting the value drops a running tween and its completion.
  bar->TweenValue(0, 1.0, [&] { ++done; });
  page->Tick(0.1);
  // The tween still has 0.9 s to go here. The following tick of 2 s would finish it, so a value
  // that stays at 40 and an unchanged count show that it is really gone.
  bar->SetValue(40);
  page->Tick(2.0);
  EXPECT_EQ(bar->value(), 40.0);
  EXPECT_EQ(done, 1);

  // No seconds: at once, completion included; values outside the range are clamped.
  bar->TweenValue(250, 0.0, [&] { ++done; });
  // No tick comes between the call and this check: with zero seconds both the value and the
  // completion are settled inside TweenValue. 250 is cut to 100, the top of the bar's range.
  EXPECT_EQ(bar->value(), 100.0);
  EXPECT_EQ(done, 2);
}

TEST_F(Toolkit, ACompletionMayDisposeThePageWhileTheRootTicks) {
  page->MakeFullScreen();
  UiSystem::Instance().root().AddChild(page);
  std::weak_ptr<Component> watch = page;
  // Captures by reference, so the callback itself does not keep the page alive. It runs while the
  // root is still ticking its children, and so removes the very child being ticked.
  page->GetChildAs<ProgressBar>("bar")->TweenValue(100, 0.1, [&] {
    page->Dispose();
    page.reset();
  });
  // Ten ticks make about 0.17 s, so the 0.1 s tween completes partway through and the remaining
  // ticks run on a root that has lost its page.
  for (int i = 0; i < 10; ++i) UiSystem::Instance().Tick(1.0 / 60.0);
  EXPECT_TRUE(UiSystem::Instance().root().children().empty());
  // Expiry shows that neither the root nor the finished tween kept a reference to the page.
  EXPECT_TRUE(watch.expired());
}

TEST_F(Toolkit, ClickHandlersStayAndRunInOrderWithTheClickSound) {
  std::vector<std::string> played;
  UiSystem::Instance().config().buttonClickSound = "Audio/btn_common";
  UiSystem::Instance().SetClickSoundPlayer([&](const std::string& s) { played.push_back(s); });
  auto ok = page->GetChildAs<Button>("ok");
  std::vector<int> calls;
  ok->AddClickHandler([&](Button&) { calls.push_back(1); });
  ok->AddClickHandler([&](Button& b) {
    calls.push_back(2);
    EXPECT_EQ(b.name(), "ok");
  });
  ok->Click();
  ok->Click();
  // Two clicks times two handlers give four calls, in the order the handlers were added, while the
  // sound plays once per click and not once per handler.
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 1, 2}));
  EXPECT_EQ(played, (std::vector<std::string>{"Audio/btn_common", "Audio/btn_common"}));
  // A disabled button ignores Click, so the count stays at the four calls already made.
  ok->enabled = false;
  ok->Click();
  EXPECT_EQ(calls.size(), 4u);
}

TEST_F(Toolkit, AHandlerMayDisposeThePageThatHoldsItsButton) {
  UiSystem::Instance().root().AddChild(page);
  // The box is a component with its own tree, and go is looked up inside that. The box's gate is
  // closed here, since the dialog controller starts at page 0, yet a direct Click still reaches
  // the button.
  auto go = std::static_pointer_cast<Component>(page->GetChild("box"))->GetChildAs<Button>("go");
  int after = 0;
  go->AddClickHandler([&](Button&) {
    page->Dispose();
    page.reset();
  });
  go->AddClickHandler([&](Button&) { ++after; });
  std::weak_ptr<Button> watch = go;
  go->Click();
  // Drops the test's own reference, the last one expected, so that the expiry check below says
  // something about the toolkit. The second handler did run, although the first had already
  // disposed the page.
  go.reset();
  EXPECT_EQ(after, 1) << "handlers added before the click still run";
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(UiSystem::Instance().root().children().empty());
}

TEST_F(Toolkit, EachCreatedObjectIsItsOwnTree) {
  auto other = UiSystem::Instance().CreateObject("demo", "page");
  page->GetChildAs<TextField>("tip")->SetText("changed");
  // The box is shown only on page 1 of this controller. Selecting it here opens the gate in this
  // tree, while the other tree stays at 0 with its box hidden, although both come from the same
  // package.
  page->GetController("dialog")->SetSelectedIndex(1);
  page->GetChildAs<Button>("ok")->AddClickHandler([](Button&) {});
  EXPECT_EQ(other->GetChildAs<TextField>("tip")->text(), "hello");
  EXPECT_EQ(other->GetController("dialog")->selectedIndex(), 0);
  EXPECT_EQ(other->GetChildAs<Button>("ok")->clickHandlerCount(), 0u);
  // A gate reads its own tree's controller.
  EXPECT_TRUE(page->GetChild("box")->shown());
  EXPECT_FALSE(other->GetChild("box")->shown());
}

TEST_F(Toolkit, TranslatedStringsReachTextsTitlesAndNestedComponentsOfNewObjects) {
  TranslationTable strings;
  // Entries are keyed by the component's id and the element's name: "p" and "d" are the ids,
  // "page" and "dialog" the component names.
  strings.Set("p", "tip", "你好");
  strings.Set("p", "ok", "确定");
  // A translation of a template text is itself a template. No version has been set, so its own
  // default applies and the text reads 版本 -.
  strings.Set("p", "version", "版本 {version=-}");
  strings.Set("d", "go", "继续");
  // An entry that matches no element has no effect, and an element without an entry, such as body
  // in the dialog, keeps the text of the package.
  strings.Set("p", "nothing_here", "ignored");
  UiSystem::Instance().SetStringSource(strings);
  EXPECT_EQ(page->GetChildAs<TextField>("tip")->text(), "hello") << "objects made before keep their texts";
  auto made = UiSystem::Instance().CreateObject("demo", "page");
  EXPECT_EQ(made->GetChildAs<TextField>("tip")->text(), "你好");
  EXPECT_EQ(made->GetChildAs<Button>("ok")->title, "确定");
  EXPECT_EQ(made->GetChildAs<TextField>("version")->text(), "版本 -");
  EXPECT_EQ(std::static_pointer_cast<Button>(made->GetChildByPath("box.go"))->title, "继续");
  EXPECT_EQ(std::static_pointer_cast<TextField>(made->GetChildByPath("box.body"))->text(), "body");
}

TEST_F(Toolkit, RootDrawsBySortingOrderAndFullScreenFollowsItsSize) {
  auto& root = UiSystem::Instance().root();
  auto low = UiSystem::Instance().CreateObject("demo", "page");
  auto top = UiSystem::Instance().CreateObject("demo", "dialog");
  top->sortingOrder = 200;
  low->sortingOrder = 10;
  page->sortingOrder = 10;
  top->MakeFullScreen();
  // Added first but drawn last, because 200 is the highest order. low and page share order 10 and
  // keep the order in which they were added.
  root.AddChild(top);
  root.AddChild(low);
  root.AddChild(page);
  ASSERT_EQ(root.children().size(), 3u);
  EXPECT_EQ(root.children()[0], low);
  EXPECT_EQ(root.children()[1], page);
  EXPECT_EQ(root.children()[2], top);
  // 540x960 is half of 1080x1920, so the root keeps its 1080x1920 units at scale 0.5 and the
  // full-screen object takes that size, not the size in screen pixels.
  UiSystem::Instance().SetScreenSize(540, 960);
  EXPECT_EQ(top->rect().width, 1080.0f);
  EXPECT_EQ(top->rect().height, 1920.0f);
  EXPECT_EQ(low->rect().width, 100.0f) << "not full screen: its own size";
  // Takes the object out of the root and empties its tree, but the test's own pointer keeps the
  // object itself valid for the checks that follow.
  top->Dispose();
  EXPECT_FALSE(root.Contains(top.get()));
  EXPECT_TRUE(top->children().empty());
}

TEST(ContentScale, FitsTheDesignResolutionIntoTheScreen) {
  UiConfig c;
  ASSERT_TRUE(c.SetContentScaleFactor(1080, 1920));
  struct Case {
    int w, h;
    float scale;
    glm::vec2 root;
  };
  // The scale is the smaller of width/1080 and height/1920, and the root is the screen divided by
  // it. For 1536x2048 the ratios are 1.42 and 1.067; the second wins, and 1536/1.0667 gives a root
  // 1440 wide and 1920 high.
  const Case cases[] = {
      {540, 960, 0.5f, {1080, 1920}},
      {1080, 2340, 1.0f, {1080, 2340}},   // longer phone: a longer root
      {1536, 2048, 1.0666667f, {1440, 1920}},  // tablet: a wider root
  };
  for (const Case& k : cases) {
    EXPECT_NEAR(c.ContentScaleFactor(k.w, k.h), k.scale, 1e-4f) << k.w << "x" << k.h;
    EXPECT_NEAR(c.RootSize(k.w, k.h).x, k.root.x, 0.5f);
    EXPECT_NEAR(c.RootSize(k.w, k.h).y, k.root.y, 0.5f);
  }
  // A zero side is refused and the earlier resolution stays in force.
  EXPECT_FALSE(c.SetContentScaleFactor(0, 1920));
  EXPECT_EQ(c.designResolution(), glm::ivec2(1080, 1920));
}

TEST(Fonts, TheArtFontNamesResolveToTheShippedCjkFont) {
  FontRegistry fonts;
  // Placed before the skip, so this part is checked even on a machine without the font.
  EXPECT_FALSE(fonts.Resolve("no such font"));
  if (!std::filesystem::exists(FontRegistry::kCjkFontPath)) GTEST_SKIP() << "fonts-wqy-microhei is not installed";
  for (const char* name : {"迷你简铁筋隶书", "debussy"})
    EXPECT_EQ(fonts.Resolve(name), std::filesystem::path(FontRegistry::kCjkFontPath)) << name;
  // A system of its own instead of the shared instance, so its configuration is the default one
  // whatever other tests have set.
  UiSystem ui;
  EXPECT_EQ(ui.ResolveFont(""), std::filesystem::path(FontRegistry::kCjkFontPath)) << "the default font, debussy";
}

}  // namespace
}  // namespace platform::uikit
