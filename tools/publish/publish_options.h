#pragma once
// What one run of the publisher reads and writes.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tools {

struct PublishOptions {
  // The content folder with publish.json (default: the repository's content/remote).
  std::filesystem::path content;
  // Where the remote root is written: out/ZEPH/GameResourcesUpdate/….
  std::filesystem::path out;
  // An earlier publication to compare with; empty = `out` when it already holds one.
  std::filesystem::path previous;
  // Ed25519 private key (PEM); empty = the development key content/keys/dev_publisher_ed25519.pem.
  std::filesystem::path key;
  // When set, the packaged copy (content/packaged) is written there.
  std::filesystem::path packaged;
  // Built-in resources, for the module's prefix block Faker/faker (default: content/../builtin).
  std::filesystem::path builtin;
  // The record's "Published" time (ISO 8601). Empty: publish.json's "Published", else
  // $SOURCE_DATE_EPOCH, else the previous record's time when nothing changed, else now.
  std::string published;
  // How long the record is valid: "Expires" = "Published" + this.
  int64_t validForSeconds = 7 * 24 * 3600;
  // The record's "RecordVersion"; 0: the previous publication's when nothing changed, else one
  // above it (1 for the first).
  int64_t recordVersion = 0;
  // The keys of the root of trust to publish (private, PEM) and its threshold. When they differ
  // from the highest TrustRoot_{N}.json in `out`, TrustRoot_{N+1}.json is written, signed by
  // `oldRootKeys` (the current root's keys; empty: `key`) and by its own keys, and the record is
  // signed by these keys instead of `key`. Empty: no root is published.
  std::vector<std::filesystem::path> rootKeys;
  int64_t rootThreshold = 1;
  std::vector<std::filesystem::path> oldRootKeys;
  // Called before each step: (steps done, steps in all, what is being done).
  std::function<void(int, int, const std::string&)> progress;
};

// The repository's content folder ($ZEPH_CONTENT_DIR, else the source tree's content/).
std::filesystem::path DefaultContentRoot();

}  // namespace tools
