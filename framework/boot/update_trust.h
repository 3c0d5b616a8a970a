#pragma once
// UpdateTrust: the device's side of the trust chain, the one gate every command that stores what
// the road brings passes (the start-up, `zeph update`): a root of trust, walked forward through the
// road, and the version records it admits.
//
// A record is admitted when the current root's threshold of keys signed it, it reads as a record,
// it names every hash and size of the files it binds, it is for this app's main version, it has
// not expired on the device's clock, its version is not below the highest this device accepted
// under its root, and its versions are plain names. Admitting it raises that floor.
//
// State, kept in the data folder as "GameTrust.dat" (written atomically, read at construction):
//   {"Anchor": "<SHA-256 of the anchor root's text>", "Root": <the root taken through the road,
//    absent while the anchor is in use>, "RecordVersion": <the floor>, "RecordSigners": [<keys
//    that signed the record that set it>]}
// A state made from another anchor (the device's settings named other keys) is not used. Without
// a state the floor is the stored record's "RecordVersion". A new root that no longer holds every
// key that signed the floor's record clears the floor: a record pushed far ahead with a key since
// retired cannot lock the publisher out.
//
// Main thread only (it writes the store).

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/boot/game_info_config.h"
#include "framework/boot/trust_root.h"

namespace platform {
class WritableStore;
}

namespace framework {

class UpdateTrust {
 public:
  using WallClock = std::function<std::time_t()>;

  static constexpr std::string_view kStateFile = "GameTrust.dat";

  // Why a record or root was refused; the reason text starts with the word of the kind.
  enum class Refusal { None, Unsigned, Malformed, Incomplete, Foreign, Expired, Older, UnsafeName };
  static std::string_view RefusalWord(Refusal refusal);

  struct Verdict {
    std::optional<GameInfoConfig> record;  // set when admitted
    Refusal refusal = Refusal::None;
    std::string reason;  // "expired: ...", "older: ...", ...
    bool admitted() const { return record.has_value(); }
  };

  // `anchor`: the keys the device starts from (root 0). An empty clock reads the system's.
  UpdateTrust(TrustRoot anchor, platform::WritableStore& store, WallClock clock = {});

  const TrustRoot& root() const { return root_; }
  // False when no key is trusted: nothing from the road can be admitted.
  bool trustsAnyKey() const { return !root_.keys.empty(); }
  int64_t recordFloor() const { return floor_; }

  // "TrustRoot_{N}.json" for the root that would follow the current one.
  std::string NextRootName() const;
  // Takes `text` as the next root when the current root admits it, and stores the state; false
  // with the reason otherwise.
  bool OfferRoot(std::string_view text, std::string_view signatures, std::string* why);

  // The verdict on a record served with its ".sig"; an admitted record raises the floor (stored).
  Verdict CheckRecord(std::string_view text, std::string_view signatures, const std::string& appMainVersion);

 private:
  std::time_t Now() const;
  void LoadState();
  bool SaveState(std::string* why);

  TrustRoot anchor_;
  TrustRoot root_;
  std::string anchorHash_;
  platform::WritableStore& store_;
  WallClock clock_;
  int64_t floor_ = 0;
  std::vector<std::string> floorSigners_;
};

}  // namespace framework
