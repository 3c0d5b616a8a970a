/*
 * Checks the sound code on plain sample buffers: clip names go through the synthesizer, shared
 * clips through the mixer, court positions through the stereo placement, and one WAV file through
 * the decoder. Mixed output is interleaved stereo, so a buffer for n frames holds 2 * n floats,
 * left before right. Levels are compared as bounds and ratios rather than exact samples, which
 * leaves room to retune an effect without touching the tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "app/window/audio_output.h"
#include "app/window/wav_decoder.h"

#include "app/window/sound_mixer.h"
#include "app/window/sound_synth.h"

namespace {

using app::window::SoundMixer;
using app::window::SoundSynth;

// The largest absolute sample. An empty buffer gives 0, so the lower bounds used in the tests fail
// on it too.
float Peak(const std::vector<float>& samples) {
  float peak = 0.0f;
  for (float s : samples) peak = std::max(peak, std::abs(s));
  return peak;
}

TEST(WindowSound, EveryClipNameGivesAShortAudibleEffect) {
  // Pairs of a requested clip name and the effect it must resolve to. "Win jingle" shows that
  // capitals do not matter there, and the last row that an unknown name falls back to "blip".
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
    // Under two seconds: fewer than 96000 samples at 48000 a second.
    EXPECT_LT(samples.size(), 2u * 48000u);
    EXPECT_GT(Peak(samples), 0.05f);
    EXPECT_LE(Peak(samples), 1.0f);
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
  // At normal speed 600 of the 1000 samples are used up, so the voice still has 400 to play.
  EXPECT_EQ(normal.voiceCount(), 1u);
  EXPECT_GT(out[0], 0.0f);

  SoundMixer muted;
  muted.Play(clip, 1.0f, 0.0f);  // the listener volume is 0: the sound toggle is off
  EXPECT_EQ(muted.voiceCount(), 0u);
  // The buffer still holds the normal mix, so the check below passes only if Mix writes silence
  // over old contents instead of adding to them.
  muted.Mix(out.data(), 600, 2);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; }));
}

TEST(WindowSound, ManyOverlappingSoundsKeepTheNewestAndStayInRange) {
  auto loud = std::make_shared<const std::vector<float>>(4800, 1.0f);
  SoundMixer mixer;
  // Ten more voices than the mixer holds, all at full scale and overlapping, to press on both the
  // voice cap and the output range.
  for (size_t i = 0; i < SoundMixer::kMaxVoices + 10; ++i) mixer.Play(loud, 1.0f, 1.0f);
  EXPECT_EQ(mixer.voiceCount(), SoundMixer::kMaxVoices);
  std::vector<float> out(2 * 256);
  mixer.Mix(out.data(), 256, 2);
  for (float s : out) ASSERT_LE(std::abs(s), 1.0f);
}

}  // namespace

namespace {

TEST(WindowSound, TheCourtsOwnSoundsAreThere) {
  for (const char* clip : {"bounce", "net", "applause", "groan", "murmur", "tournament jingle"}) {
    SCOPED_TRACE(clip);
    EXPECT_EQ(SoundSynth::Resolve(clip), clip);
    const auto samples = SoundSynth::Synthesize(clip, 48000);
    EXPECT_GT(Peak(samples), 0.05f);
    EXPECT_LE(Peak(samples), 1.0f);
  }
}

TEST(WindowSound, APlacedSoundIsLouderOnItsSideAndACentredOneOnNeither) {
  auto clip = std::make_shared<const std::vector<float>>(256, 0.4f);
  auto sides = [&](float pan) {
    SoundMixer mixer;
    mixer.Play(clip, 1.0f, 1.0f, pan);
    std::vector<float> out(2 * 128);
    mixer.Mix(out.data(), 128, 2);
    // Samples 20 and 21 are the left and right of frame 10.
    return std::pair(out[20], out[21]);
  };
  const auto [cl, cr] = sides(0.0f);
  EXPECT_NEAR(cl, cr, 1e-6f);
  const auto [ll, lr] = sides(-0.8f);
  EXPECT_GT(ll, 3.0f * lr);
  const auto [rl, rr] = sides(1.0f);
  EXPECT_LT(rl, 0.01f);
  EXPECT_GT(rr, cr);

  // Seen from behind the near end, looking down the court (−z), with the right hand at −x.
  const glm::vec3 eye(0.0f, 4.6f, 11.2f), forward(0.0f, -0.6f, -0.8f), right(-1.0f, 0.0f, 0.0f);
  // The result's x is the pan, negative for left, and its y the loudness. This point lies 3 units
  // along +x from the eye, which is -3 along the right hand, and about 7.5 units away; the far one
  // is straight ahead at about 20.7.
  const glm::vec2 leftCourt = app::window::AudioOutput::Placement({3.0f, 0.1f, 6.0f}, eye, forward, right);
  const glm::vec2 farCentre = app::window::AudioOutput::Placement({0.0f, 0.1f, -9.0f}, eye, forward, right);
  EXPECT_LT(leftCourt.x, -0.3f);
  EXPECT_NEAR(farCentre.x, 0.0f, 1e-4f);
  EXPECT_LT(farCentre.y, leftCourt.y) << "farther is softer";
}

TEST(WindowSound, APublishedRecordingIsReadAtTheOutputRateAndAnythingElseIsRefused) {
  std::ifstream in(std::string(ZEPH_SOURCE_DIR) + "/content/remote/sounds/ball_bounce.wav", std::ios::binary);
  const std::string wav((std::istreambuf_iterator<char>(in)), {});
  // A file that did not open gives an empty string and stops here, before the indexing and substr
  // below.
  ASSERT_GT(wav.size(), 44u);
  const auto at16k = app::window::WavDecoder::Decode(wav, 16000);
  const auto at48k = app::window::WavDecoder::Decode(wav, 48000);
  ASSERT_TRUE(at16k && at48k);
  // 48000 is three times 16000, so the sample count triples, give or take rounding at the ends.
  EXPECT_NEAR(static_cast<double>(at48k->size()), 3.0 * static_cast<double>(at16k->size()), 3.0);
  EXPECT_GT(Peak(*at48k), 0.01f);
  EXPECT_LE(Peak(*at48k), 1.0f);

  std::string truncated = wav.substr(0, 40);
  std::string lying = wav;
  // Bytes 40 to 43 hold the data size in a plain 44-byte WAV header, low byte first, so this
  // claims 0x7FFFFFFF bytes.
  lying[40] = '\xff', lying[41] = '\xff', lying[42] = '\xff', lying[43] = '\x7f';  // a data size past the end
  for (const std::string& bad : {std::string("RIFF"), std::string("not a wave file at all"), truncated, lying})
    EXPECT_FALSE(app::window::WavDecoder::Decode(bad, 48000));
}

}  // namespace
