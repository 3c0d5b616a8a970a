/*
 * Gives each test a private copy of the fixture content in a temporary folder, with options that
 * publish from it into a sibling folder. A test edits the copy through Write or SetManifest,
 * passes Options() to the publisher and reads the result below root(). The copy and all output
 * share one temporary folder owned by the fixture.
 */
#pragma once
// A copy of the fixture content folder that a test may edit, and readers of a publication.

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/temp_dir.h"
#include "tools/publish/publisher.h"

namespace publishtest {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, just like an empty file.
inline std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream closes before the function returns, so the bytes can be read back at once.
inline void Write(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

inline fs::path FixtureContent() { return fs::path(ZEPH_FIXTURES_DIR) / "publish_content"; }
inline fs::path FixtureBuiltin() { return fs::path(ZEPH_FIXTURES_DIR) / "publish_builtin"; }
inline fs::path DevKey() { return fs::path(ZEPH_SOURCE_DIR) / "content/keys/dev_publisher_ed25519.pem"; }

class PublishFixture {
 public:
  PublishFixture() { fs::copy(FixtureContent(), content(), fs::copy_options::recursive); }

  fs::path content() const { return dir_.path() / "content"; }
  fs::path out(const std::string& name = "out") const { return dir_.path() / name; }
  fs::path root(const std::string& name = "out") const { return out(name) / "ZEPH/GameResourcesUpdate"; }

  nlohmann::json Manifest() const { return nlohmann::json::parse(Read(content() / "publish.json")); }
  void SetManifest(const nlohmann::json& doc) const { Write(content() / "publish.json", doc.dump(2)); }

  tools::PublishOptions Options(const std::string& outName = "out") const {
    tools::PublishOptions o;
    o.content = content();
    o.out = out(outName);
    o.key = DevKey();
    o.builtin = FixtureBuiltin();
    // A fixed time keeps the published bytes independent of the clock.
    o.published = "2026-01-02T03:04:05Z";
    return o;
  }

 private:
  testsupport::TempDir dir_;
};

}  // namespace publishtest
