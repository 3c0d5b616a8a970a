/*
 * Clip names become float samples, and the mixer renders them into plain buffers that the tests
 * read back. The synthesizer test covers the name mapping, length and level; the mixer tests hand
 * one shared clip to several voices, then look at the voice count and the interleaved stereo
 * output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/window/sound_mixer.h"
#include "app/window/sound_synth.h"

namespace {

using app::window::SoundMixer;
using app::window::SoundSynth;

TEST(WindowSound, EveryClipNameGivesAShortAudibleEffect) {
  const struct {
    const char* clip;
    const char* effect;
  } cases[] = {
      {"hit", "hit"},           {"score", "score"},          {"lose", "lose"},
      {"matchpoint", "matchpoint"}, {"fireball", "fireball"}, {"Win jingle", "win jingle"},
      {"lose jingle", "lose jingle"}, {"Audio/btn_common", "click"}, {"unlock", "coin"},
      {"something else", "blip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clip);
    EXPECT_EQ(SoundSynth::Resolve(c.clip), c.effect);
    const auto samples = SoundSynth::Synthesize(c.clip, 48000);
    ASSERT_FALSE(samples.empty());
    // A clip holds one sample per frame, so at 48000 samples a second this keeps an effect under
    // two seconds.
    EXPECT_LT(samples.size(), 2u * 48000u);
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.05f);
    EXPECT_LE(peak, 1.0f);
  }
}

TEST(WindowSound, PitchSetsThePlaybackRateAndSilentSoundsAreSkipped) {
  auto clip = std::make_shared<const std::vector<float>>(1000, 0.5f);
  std::vector<float> out(2 * 600);
  SoundMixer fast, normal;
  fast.Play(clip, 2.0f, 1.0f);
  normal.Play(clip, 1.0f, 1.0f);
  fast.Mix(out.data(), 600, 2);
  normal.Mix(out.data(), 600, 2);
  EXPECT_EQ(fast.voiceCount(), 0u);    // 1000 samples at double speed last 500 frames
  // At normal speed 600 of the 1000 samples are used, so the voice still has 400 to play.
  EXPECT_EQ(normal.voiceCount(), 1u);
  EXPECT_GT(out[0], 0.0f);

  SoundMixer muted;
  muted.Play(clip, 1.0f, 0.0f);  // the listener volume is 0: the sound toggle is off
  EXPECT_EQ(muted.voiceCount(), 0u);
  // The buffer still holds the sound of the mix above, so zeros here show that Mix overwrites its
  // output even with no voices.
  muted.Mix(out.data(), 600, 2);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; }));
}

TEST(WindowSound, ManyOverlappingSoundsKeepTheNewestAndStayInRange) {
  auto loud = std::make_shared<const std::vector<float>>(4800, 1.0f);
  SoundMixer mixer;
  for (size_t i = 0; i < SoundMixer::kMaxVoices + 10; ++i) mixer.Play(loud, 1.0f, 1.0f);
  EXPECT_EQ(mixer.voiceCount(), SoundMixer::kMaxVoices);
  std::vector<float> out(2 * 256);
  mixer.Mix(out.data(), 256, 2);
  // Full-scale voices overlap here, so a plain sum of them would leave the range.
  for (float s : out) ASSERT_LE(std::abs(s), 1.0f);
}

}  // namespace
