// A run recorded headless replays in the window frame for frame; a changed recording is caught.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "app/headless_runner.h"
#include "app/replay.h"
#include "app/sim_summary.h"
#include "app/window/run_window.h"
#include "tests/support/temp_dir.h"
#include "tests/window/hidden_window_suite.h"

namespace {

using windowtest::HaveDisplay;

TEST(WindowReplay, AHeadlessRecordingReplaysInTheWindowAndAMovedPressIsCaught) {
  if (!HaveDisplay()) GTEST_SKIP() << "no display";
  app::Replay recorded;
  recorded.seed = 3;
  recorded.skill = 0.9;
  recorded.matches = 1;
  recorded.frames = 420;  // the start-up, the first serve and a few shots
  app::SimOptions o;
  o.seed = recorded.seed;
  o.skill = recorded.skill;
  o.matches = recorded.matches;
  o.frames = recorded.frames;
  o.json = true;
  o.progress = false;
  o.record = &recorded;
  app::SimSummary summary;
  std::ostringstream out;
  ASSERT_EQ(app::PlayHeadless(o, summary, out), 0);
  ASSERT_GE(recorded.events.size(), 4u);

  testsupport::TempDir dir;
  const std::string file = (dir.path() / "run.json").string();
  std::string error;
  ASSERT_TRUE(recorded.Save(file, error)) << error;
  app::window::WindowOptions w;
  w.width = 180;
  w.height = 320;
  w.mute = true;
  w.replay = file;
  EXPECT_EQ(app::window::RunWindow(w), 0);

  // The first serve sent to the other half of the court.
  for (auto& e : recorded.events)
    if (e.kind == app::Replay::Kind::Down) {
      e.x = static_cast<float>(recorded.screenWidth) - e.x;
      break;
    }
  ASSERT_TRUE(recorded.Save(file, error)) << error;
  EXPECT_EQ(app::window::RunWindow(w), 3);
}

}  // namespace
