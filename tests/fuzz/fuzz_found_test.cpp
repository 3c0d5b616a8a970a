// Faults the fuzz targets found, each kept as a test of the behaviour that replaced it.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <vector>
#include <string>

#include "engine/assets/builtin_assets.h"
#include "game/progress/outfit.h"
#include "platform/net/kcp.h"
#include "tests/support/temp_dir.h"

namespace {

// An index that no int holds was converted as if it fitted (undefined behaviour); such an outfit is
// now refused as one with a field of the wrong kind, while an index in range still reads.
TEST(FuzzFoundTest, AnOutfitIndexOutsideIntIsRefused) {
  struct Case {
    const char* json;
    bool loads;
    int hatType;
  };
  const Case cases[] = {
      {R"({"hatType": 1e300})", false, 0},
      {R"({"hatType": -1e300})", false, 0},
      {R"({"hairType": 2147483648})", false, 0},
      {R"({"hatType": 18446744073709551615})", false, 0},
      {R"({"hatType": 3, "hairType": -1})", true, 3},
  };
  for (const Case& c : cases) {
    testsupport::TempDir root;
    std::filesystem::create_directories(root.path() / "builtin" / "outfits");
    std::ofstream(root.path() / "builtin" / "outfits" / "Outfit_0.json") << c.json;
    const engine::BuiltinAssets assets(root.path());
    const auto outfit = game::Outfit::Load(assets, "Outfit_0");
    ASSERT_EQ(outfit != nullptr, c.loads) << c.json;
    if (outfit) {
      EXPECT_EQ(outfit->hatType, c.hatType) << c.json;
    }
  }
}

// An acknowledgement echoes the time its segment was sent, so a peer picks the round trip it
// reports; one near 2^31 ms overflowed the round-trip estimator (undefined behaviour), after which
// the estimate was garbage (the sanitizer build of this test shows the overflow). Round trips beyond
// the largest resend timeout now count as that timeout.
TEST(FuzzFoundTest, AKcpPeerReportingAHugeRoundTripGetsTheLongestTimeout) {
  constexpr std::uint32_t kConv = 7;
  platform::Kcp kcp(kConv, [](std::span<const std::uint8_t>) {});
  const auto ack = [&](std::uint32_t sn, std::uint32_t ts) {
    std::vector<std::uint8_t> d;
    const auto put = [&](std::uint32_t v, int bytes) {
      for (int i = 0; i < bytes; ++i) d.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put(kConv, 4), put(platform::Kcp::kCmdAck, 1), put(0, 1), put(128, 2), put(ts, 4), put(sn, 4), put(0, 4), put(0, 4);
    return d;
  };
  const std::uint32_t later = 0x7fffffffu;  // the largest round trip the wrapping clock can show
  for (std::uint32_t sn = 0; sn < 3; ++sn) {
    const std::vector<std::uint8_t> message(10, 1);
    ASSERT_EQ(kcp.Send(message), platform::Kcp::SendResult::Queued);
    kcp.Flush(0);
    ASSERT_TRUE(kcp.Input(ack(sn, 0), later));
    EXPECT_EQ(kcp.rto(), 60000u) << "after acknowledgement " << sn;
  }
}

}  // namespace
