/*
 * Checks how mouse, finger and key events are shared out between the interface's buttons and the
 * game. Each test with a pointer lays out the scene, hands hand-made SDL events to the bridge
 * together with that layout, and reads the outcome. A press taken by a button comes back from the
 * bridge as a click, while other presses reach the engine's input, which is read after a frame has
 * run. The layout is therefore built after the elements and before the events aimed at them.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <string>

#include "app/window/clip_player.h"
#include "app/window/input_bridge.h"
#include "app/window/interface_layout.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "scene_fixture.h"

namespace {

using app::window::ClipPlayer;
using app::window::InputBridge;
using app::window::InterfaceLayout;

// A 540 × 960 window; the design resolution is scaled by one half.
class WindowInput : public ::testing::Test, public windowtest::SceneFixture {
 protected:
  void SetUp() override { bridge.SetSizes({540, 960}, {540, 960}); }

  // The size is in design units: 200 × 120 becomes 100 × 60 window pixels.
  engine::Button* AddButton(const std::string& name, engine::Vec2 anchor, int layer = 10,
                            engine::GameObject* parent = nullptr) {
    return Element(name, anchor, {200, 120}, layer, parent)->AddComponent<engine::Button>(name, nullptr);
  }
  // The clips are updated first because Build reads them: a closed popup hides its button through
  // its clip.
  void Layout() {
    clips.Update(*eng);
    layout.Build(*eng, clips);
  }
  void Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    // SDL marks mouse events it makes out of touches with SDL_TOUCH_MOUSEID; 0 stands for a real
    // mouse.
    e.button.which = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    bridge.Handle(e, *eng, layout);
  }
  // SDL gives finger positions as fractions of the window, with y running down from the top, not
  // in pixels as for the mouse.
  void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    bridge.Handle(e, *eng, layout);
  }

  ClipPlayer clips;
  InterfaceLayout layout;
  InputBridge bridge;
};

TEST_F(WindowInput, PressOnAButtonClicksItAndTheGameDoesNotSeeIt) {
  engine::Button* pause = AddButton("Pause", {0.5f, 0.5f});
  Layout();
  Mouse(SDL_MOUSEBUTTONDOWN, 270, 480);
  EXPECT_EQ(bridge.pressedButton(), pause);
  // Five pixels across and two down is still on the button, so the click counts.
  Mouse(SDL_MOUSEBUTTONUP, 275, 482);
  auto clicks = bridge.TakeClicks();
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].get(), pause);
  eng->RunFrame(1.0 / 60.0);
  EXPECT_FALSE(eng->input().pointerDown());
  EXPECT_FALSE(eng->input().pointerUp());
}

TEST_F(WindowInput, ReleaseAwayFromTheButtonCancelsTheClick) {
  AddButton("Pause", {0.5f, 0.5f});
  Layout();
  Mouse(SDL_MOUSEBUTTONDOWN, 270, 480);
  Mouse(SDL_MOUSEBUTTONUP, 270, 100);
  EXPECT_TRUE(bridge.TakeClicks().empty());
}

TEST_F(WindowInput, PressElsewhereReachesTheGameWithTheOriginAtTheBottomLeft) {
  AddButton("Pause", {0.5f, 0.5f});
  Layout();
  Mouse(SDL_MOUSEBUTTONDOWN, 100, 900);
  eng->RunFrame(1.0 / 60.0);
  EXPECT_TRUE(eng->input().pointerDown());
  // The window's y runs down and the engine's runs up: 960 − 900 = 60.
  EXPECT_EQ(eng->input().pointerPosition(), engine::Vec2(100, 60));
  EXPECT_EQ(eng->input().touchCount(), 0);  // a mouse is not a touch
  Mouse(SDL_MOUSEBUTTONUP, 100, 900);
  eng->RunFrame(1.0 / 60.0);
  EXPECT_TRUE(eng->input().pointerUp());
}

TEST_F(WindowInput, FingersAreTouchesAndDriveThePointer) {
  Layout();
  Finger(SDL_FINGERDOWN, 42, 0.25f, 0.75f);
  eng->RunFrame(1.0 / 60.0);
  ASSERT_EQ(eng->input().touchCount(), 1);
  EXPECT_EQ(eng->input().touches()[0].phase, engine::TouchPhase::Began);
  // 0.25 × 540 = 135 across, and (1 − 0.75) × 960 = 240 up from the bottom.
  EXPECT_EQ(eng->input().touches()[0].position, engine::Vec2(135, 240));
  EXPECT_TRUE(eng->input().pointerDown());
  Finger(SDL_FINGERMOTION, 42, 0.6f, 0.75f);
  eng->RunFrame(1.0 / 60.0);
  EXPECT_EQ(eng->input().touches()[0].phase, engine::TouchPhase::Moved);
  EXPECT_EQ(eng->input().pointerPosition(), engine::Vec2(324, 240));
  Finger(SDL_FINGERUP, 42, 0.6f, 0.75f);
  eng->RunFrame(1.0 / 60.0);
  EXPECT_TRUE(eng->input().pointerUp());
}

TEST_F(WindowInput, OnlyTheTopmostVisibleButtonTakesThePress) {
  struct Case {
    const char* name;
    std::function<void(engine::Button& low, engine::Button& high)> setup;
    int expected;  // 0: the lower button, 1: the upper one, −1: none (the game gets the press)
  };
  const Case cases[] = {
      {"higher layer wins", [](engine::Button&, engine::Button&) {}, 1},
      {"hidden upper object", [](engine::Button&, engine::Button& h) { h.gameObject().SetActive(false); }, 0},
      {"upper not interactable", [](engine::Button&, engine::Button& h) { h.interactable = false; }, 0},
      {"upper in a closed popup",
       [this](engine::Button&, engine::Button& h) { Clip(&h.gameObject(), "popup")->SetBool("Show", false); }, 0},
      {"both in a group of alpha 0",
       [](engine::Button& l, engine::Button&) {
         // The buttons' parent is the panel, so one group's alpha hides both of them.
         l.gameObject().transform().parent()->gameObject().AddComponent<engine::CanvasGroup>()->alpha = 0.0f;
       },
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::GameObject* panel = Element("Panel", {0.5f, 0.5f}, {1080, 1920});
    engine::Button* low = AddButton("Low", {0.5f, 0.5f}, 10, panel);
    engine::Button* high = AddButton("High", {0.5f, 0.5f}, 12, panel);
    c.setup(*low, *high);
    Layout();
    engine::Button* expected = c.expected == 0 ? low : c.expected == 1 ? high : nullptr;
    EXPECT_EQ(layout.ButtonAt({270, 480}), expected);
    // Each case builds objects of the same names at the same place, so the old ones are cleared
    // away, and a frame run, before the next.
    eng->scene().Destroy(panel);
    eng->RunFrame(1.0 / 60.0);
  }
}

TEST_F(WindowInput, EscapeAsksForThePauseOncePerPress) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_ESCAPE;
  bridge.Handle(e, *eng, layout);
  e.key.repeat = 1;  // held down: no further requests
  bridge.Handle(e, *eng, layout);
  EXPECT_TRUE(bridge.TakePauseRequest());
  // Taking the request also clears it.
  EXPECT_FALSE(bridge.TakePauseRequest());
}

}  // namespace
