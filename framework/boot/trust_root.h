#pragma once
// TrustRoot: the root record of trust: the publisher keys a device trusts, how many of them must
// sign (the threshold), and the root's version.
//
// A root is published beside the version records as "TrustRoot_{N}.json" with a detached
// "TrustRoot_{N}.json.sig" (one base64 Ed25519 signature a line):
//   {"RootVersion": N, "Threshold": t, "Keys": ["<base64 of a raw Ed25519 public key>", ...]}
// N from 1, t from 1 to the number of keys, keys distinct. Root N+1 replaces root N only when it
// is signed by at least t(N) of root N's keys AND by at least t(N+1) of its own; versions rise by
// exactly one, so a device walks the roots one at a time from the one it holds. The keys a device
// starts from (its settings or build) act as root 0 with threshold 1.
//
// A version record counts as signed when at least the threshold of the current root's keys each
// verify one line of its ".sig" (a key counts once however many lines it signs).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

class TrustRoot {
 public:
  int64_t version = 0;
  int64_t threshold = 1;
  std::vector<std::string> keys;

  // Largest number of keys a root may list.
  static constexpr size_t kMaxKeys = 64;

  // None, with `error`, for a text that is not a root of the form above (also for malformed keys).
  static std::optional<TrustRoot> Parse(std::string_view text, std::string* error = nullptr);
  // The canonical text of the root (what zeph-publish writes and signs).
  std::string ToJson() const;

  // True when `key` is the base64 text of a raw 32-byte Ed25519 public key.
  static bool IsPublicKey(std::string_view key);

  // The number of this root's keys that each verify some line of `signatures` over `message`.
  size_t Signers(std::string_view message, std::string_view signatures) const;
  bool Signed(std::string_view message, std::string_view signatures) const {
    return !keys.empty() && Signers(message, signatures) >= static_cast<size_t>(threshold);
  }

  // Whether `next` (whose text is `nextText`, signed by `signatures`) may replace this root; the
  // reason when not.
  bool Admits(const TrustRoot& next, std::string_view nextText, std::string_view signatures, std::string* why) const;

  // True when every key of `keys` is still one of this root's.
  bool HoldsAll(const std::vector<std::string>& someKeys) const;
  // The keys of this root that verify some line of `signatures` over `message`.
  std::vector<std::string> SigningKeys(std::string_view message, std::string_view signatures) const;

  bool operator==(const TrustRoot&) const = default;
};

}  // namespace framework
