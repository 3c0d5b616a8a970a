#include "tools/publish/publisher.h"

#include "tools/publish/live_content_check.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "platform/io/atomic_file.h"
#include "platform/io/bundle_reader.h"
#include "platform/io/bundle_writer.h"
#include "platform/io/ed25519.h"
#include "platform/io/gzip.h"
#include "platform/io/hashes.h"
#include "platform/io/safe_name.h"
#include "tools/publish/publish_input.h"
#include "tools/publish/sqlite_image.h"

namespace tools {
namespace {

using ordered_json = nlohmann::ordered_json;
namespace fs = std::filesystem;

constexpr const char* kProductCode = "ZEPH";
constexpr const char* kPlatform = "Windows";
constexpr uint64_t kPreviousListCap = 64ull << 20;

std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string IsoTime(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof(buf), "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

struct BuiltBundle {
  const BundleInput* input = nullptr;
  std::string bytes, md5, sha256;
  std::string FileName() const { return input->name + "$" + md5 + ".dat"; }
};

// The resource list; onlyKind < 0 takes every bundle.
std::string ListText(const std::vector<BuiltBundle>& bundles, const std::string& resVersion, int onlyKind) {
  ordered_json items = ordered_json::array();
  for (const BuiltBundle& b : bundles) {
    if (onlyKind >= 0 && b.input->kind != onlyKind) continue;
    ordered_json item;
    item["ItemName"] = b.input->name;
    item["MD5"] = b.md5;
    item["SHA256"] = b.sha256;
    item["AssetPathType"] = b.input->kind;
    item["size"] = static_cast<int64_t>(b.bytes.size());
    item["AssetsList"] = b.input->assets;
    items.push_back(std::move(item));
  }
  ordered_json list;
  list["Count"] = items.size();
  list["VersionNubmer"] = resVersion;
  list["AssetBundleVersionItems"] = std::move(items);
  return list.dump(2) + "\n";
}

// The earlier publication as far as the report needs it.
struct Previous {
  bool found = false;
  ordered_json record;
  std::map<std::string, std::string> md5ByBundle;
  std::string Field(const char* key) const {
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
  }
};

Previous ReadPrevious(const fs::path& out, const std::string& mainVersion) {
  Previous prev;
  const fs::path root = out / kProductCode / "GameResourcesUpdate";
  auto text = ReadFile(root / ("GameResVersion_" + mainVersion + ".dat"));
  if (!text) return prev;
  prev.record = ordered_json::parse(*text, nullptr, false);
  if (prev.record.is_discarded() || !prev.record.is_object()) return prev;
  prev.found = true;
  const std::string resVersion = prev.Field("ResVersion");
  if (!platform::IsPlainFileName(resVersion)) return prev;
  auto gz = ReadFile(root / "AssetBundles" / resVersion / kPlatform / "version.bytes");
  if (!gz) return prev;
  auto listText = platform::GzipInflate(*gz, kPreviousListCap);
  if (!listText) return prev;
  auto list = ordered_json::parse(*listText, nullptr, false);
  if (list.is_discarded() || !list.is_object() || !list.contains("AssetBundleVersionItems") ||
      !list["AssetBundleVersionItems"].is_array())
    return prev;
  for (const auto& item : list["AssetBundleVersionItems"]) {
    if (!item.is_object() || !item.contains("ItemName") || !item["ItemName"].is_string()) continue;
    prev.md5ByBundle[item["ItemName"].get<std::string>()] =
        item.contains("MD5") && item["MD5"].is_string() ? item["MD5"].get<std::string>() : "";
  }
  return prev;
}

// The record without "Published", in the order of its fields.
ordered_json RecordFields(const PublishInput& in, const std::string& image, const std::string& db,
                          const std::string& listText) {
  ordered_json r;
  r["GameMainVersion"] = in.gameMainVersion;
  r["DownloadUrl"] = in.downloadUrl;
  r["ResVersion"] = in.resVersion;
  r["DBVersion"] = in.dbVersion;
  r["DBMD5"] = platform::Md5Hex(db);
  r["CodeVersion"] = in.codeVersion;
  r["CodeMd5"] = platform::Md5Hex(image);
  r["CodeSha256"] = platform::Sha256Hex(image);
  r["DBSha256"] = platform::Sha256Hex(db);
  r["ResListSha256"] = platform::Sha256Hex(listText);
  return r;
}

bool SameRecordFields(const ordered_json& fresh, const Previous& prev) {
  for (const auto& [key, value] : fresh.items())
    if (prev.Field(key.c_str()) != value.get<std::string>()) return false;
  return true;
}

std::string PublishedTime(const PublishOptions& options, const PublishInput& input, const ordered_json& fields,
                          const Previous& prev) {
  if (!options.published.empty()) return options.published;
  if (!input.published.empty()) return input.published;
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    char* end = nullptr;
    long long t = std::strtoll(epoch, &end, 10);
    if (end && *end == '\0' && t >= 0) return IsoTime(static_cast<std::time_t>(t));
  }
  if (prev.found && SameRecordFields(fields, prev) && !prev.Field("Published").empty()) return prev.Field("Published");
  return IsoTime(std::time(nullptr));
}

// Writes a list of files; the first failure stops and names the file.
class FileSink {
 public:
  bool Write(const fs::path& path, std::string_view bytes, std::string& error) {
    std::string why;
    if (!platform::WriteFileAtomic(path, bytes, &why)) {
      error = "cannot write " + path.string() + ": " + why;
      return false;
    }
    return true;
  }
};

fs::path FindPrefixBlock(const fs::path& builtin) {
  for (const char* name : {"Faker/faker", "Faker/faker.bytes"}) {
    std::error_code ec;
    if (fs::is_regular_file(builtin / name, ec)) return builtin / name;
  }
  return {};
}

bool WritePackaged(const PublishOptions& options, const std::vector<BuiltBundle>& bundles, const PublishInput& input,
                   const std::string& image, const std::string& db, PublishReport& report, std::string& error) {
  FileSink sink;
  const fs::path dir = options.packaged / "AssetBundles" / kPlatform;
  std::string prefix;
  const fs::path builtin = options.builtin.empty() ? options.content.parent_path() / "builtin" : options.builtin;
  if (fs::path block = FindPrefixBlock(builtin); !block.empty()) {
    auto bytes = ReadFile(block);
    if (!bytes) {
      error = "cannot read the prefix block " + block.string();
      return false;
    }
    prefix = std::move(*bytes);
  } else {
    report.warnings.push_back("no prefix block Faker/faker in " + builtin.string() +
                              "; PreloadData/a.bytes holds the bare module image");
  }
  std::set<std::string> keep = {"local_version.bytes"};
  for (const BuiltBundle& b : bundles) {
    if (b.input->kind != 1) continue;
    keep.insert(b.FileName());
    if (!sink.Write(dir / b.FileName(), b.bytes, error)) return false;
  }
  if (!sink.Write(dir / "local_version.bytes", platform::GzipDeflate(ListText(bundles, input.resVersion, 1)), error) ||
      !sink.Write(options.packaged / "PreloadData" / "a.bytes", prefix + image, error) ||
      !sink.Write(options.packaged / "PreloadData" / "b.bytes", db, error))
    return false;
  // The packaged folder is the publisher's alone: bundles of earlier publications go.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name.ends_with(".dat") && !keep.count(name)) fs::remove(entry.path(), ec);
  }
  return true;
}

}  // namespace

std::filesystem::path DefaultContentRoot() {
  if (const char* dir = std::getenv("ZEPH_CONTENT_DIR"); dir && *dir) return dir;
  return ZEPH_CONTENT_DIR;
}

bool Publish(const PublishOptions& givenOptions, PublishReport& report, std::string& error) {
  report = {};
  PublishOptions options = givenOptions;
  if (options.content.empty()) options.content = DefaultContentRoot() / "remote";
  if (options.key.empty()) options.key = DefaultContentRoot() / "keys" / "dev_publisher_ed25519.pem";
  if (options.out.empty()) {
    error = "no output folder given";
    return false;
  }
  PublishInput input;
  if (!LoadPublishInput(options.content, input, error) || !CheckLiveContent(options.content, input, error)) return false;
  report.warnings = input.warnings;

  const int steps = static_cast<int>(input.bundles.size()) + 5 + (options.packaged.empty() ? 0 : 1);
  int step = 0;
  auto progress = [&](const std::string& what) {
    if (options.progress) options.progress(step, steps, what);
    ++step;
  };

  progress("module " + input.module);
  auto image = ReadFile(options.content / input.module);
  if (!image) {
    error = "cannot read the module " + input.module;
    return false;
  }
  progress("database " + input.database);
  auto script = ReadFile(options.content / input.database);
  std::string db;
  if (!script) {
    error = "cannot read the database script " + input.database;
    return false;
  }
  if (!BuildSqliteImage(*script, db, error)) {
    error = input.database + ": " + error;
    return false;
  }

  std::vector<BuiltBundle> bundles;
  bundles.reserve(input.bundles.size());
  ordered_json manifestBundles = ordered_json::object();
  for (const BundleInput& b : input.bundles) {
    progress("bundle " + b.name);
    platform::BundleWriter writer;
    for (const std::string& asset : b.assets) {
      auto bytes = ReadFile(options.content / asset);
      if (!bytes) {
        error = "bundle \"" + b.name + "\": cannot read " + asset;
        return false;
      }
      writer.Add(asset, std::move(*bytes));
    }
    BuiltBundle built;
    built.input = &b;
    std::string why;
    if (!writer.Build(built.bytes, &why)) {
      error = "bundle \"" + b.name + "\": " + why;
      return false;
    }
    built.md5 = platform::Md5Hex(built.bytes);
    built.sha256 = platform::Sha256Hex(built.bytes);
    manifestBundles[b.name] = b.dependencies;
    bundles.push_back(std::move(built));
  }
  progress("manifest and resource list");
  platform::BundleWriter manifest;
  ordered_json manifestJson;
  manifestJson["bundles"] = manifestBundles;
  manifest.Add(platform::BundleReader::kManifestAsset, manifestJson.dump(2) + "\n");
  std::string manifestBytes;
  {
    std::string why;
    if (!manifest.Build(manifestBytes, &why)) {
      error = "manifest: " + why;
      return false;
    }
  }
  const std::string listText = ListText(bundles, input.resVersion, -1);
  const std::string listGz = platform::GzipDeflate(listText);

  const fs::path previousDir = options.previous.empty() ? options.out : options.previous;
  const Previous prev = ReadPrevious(previousDir, input.gameMainVersion);
  if (!options.previous.empty() && !prev.found)
    report.warnings.push_back("no publication of main version " + input.gameMainVersion + " in " +
                              options.previous.string() + "; everything is reported as added");
  ordered_json record = RecordFields(input, *image, db, listText);
  record["Published"] = PublishedTime(options, input, record, prev);
  const std::string recordText = record.dump(2) + "\n";

  progress("signing the version record");
  if (!ReadFile(options.key)) {
    error = "cannot read the signing key " + options.key.string();
    return false;
  }
  auto signature = platform::Ed25519::Sign(options.key, recordText);
  auto publicKey = platform::Ed25519::PublicKeyOf(options.key);
  if (!signature || !publicKey) {
    error = "cannot sign with " + options.key.string() + ": not an Ed25519 private key in PEM form";
    return false;
  }

  progress("writing the remote root");
  FileSink sink;
  const fs::path root = options.out / kProductCode / "GameResourcesUpdate";
  if (!sink.Write(root / "Code" / input.codeVersion / "Hotfix.bytes", platform::GzipDeflate(*image), error) ||
      !sink.Write(root / "Database" / input.dbVersion / "RnDatabase.db", platform::GzipDeflate(db), error))
    return false;
  for (const fs::path& resRoot : {root / "AssetBundles" / input.resVersion / kPlatform, root / "AssetBundles" / "Dev" / kPlatform}) {
    for (const BuiltBundle& b : bundles)
      if (!sink.Write(resRoot / b.FileName(), b.bytes, error)) return false;
    if (!sink.Write(resRoot / "manifest.bytes", manifestBytes, error) ||
        !sink.Write(resRoot / "version.bytes", listGz, error))
      return false;
  }
  // The record last: until it is replaced, devices see the previous publication whole.
  const fs::path recordPath = root / ("GameResVersion_" + input.gameMainVersion + ".dat");
  fs::path sigPath = recordPath;
  sigPath += ".sig";
  if (!sink.Write(sigPath, *signature, error) || !sink.Write(recordPath, recordText, error)) return false;

  if (!options.packaged.empty()) {
    progress("writing the packaged copy");
    if (!WritePackaged(options, bundles, input, *image, db, report, error)) return false;
  }

  report.hadPrevious = prev.found;
  report.gameMainVersion = input.gameMainVersion;
  report.codeVersion = input.codeVersion;
  report.dbVersion = input.dbVersion;
  report.resVersion = input.resVersion;
  report.bundles = bundles.size();
  report.recordPath = recordPath;
  report.publicKey = *publicKey;
  if (prev.found) {
    report.previousCodeVersion = prev.Field("CodeVersion");
    report.previousDbVersion = prev.Field("DBVersion");
    report.previousResVersion = prev.Field("ResVersion");
    report.codeChanged = prev.Field("CodeSha256") != record["CodeSha256"].get<std::string>();
    report.dbChanged = prev.Field("DBSha256") != record["DBSha256"].get<std::string>();
    std::map<std::string, std::string> now;
    for (const BuiltBundle& b : bundles) {
      now[b.input->name] = b.md5;
      auto it = prev.md5ByBundle.find(b.input->name);
      if (it == prev.md5ByBundle.end())
        report.added.push_back(b.input->name);
      else if (it->second != b.md5)
        report.changed.push_back(b.input->name);
    }
    for (const auto& [name, md5] : prev.md5ByBundle)
      if (!now.count(name)) report.removed.push_back(name);
    if (report.codeChanged && report.codeVersion == report.previousCodeVersion)
      report.warnings.push_back("the module changed but CodeVersion is still \"" + report.codeVersion +
                                "\": devices that have that version will not fetch it");
    if (report.dbChanged && report.dbVersion == report.previousDbVersion)
      report.warnings.push_back("the database changed but DBVersion is still \"" + report.dbVersion +
                                "\": devices that have that version will not fetch it");
  } else {
    for (const BuiltBundle& b : bundles) report.added.push_back(b.input->name);
    report.codeChanged = report.dbChanged = true;
  }
  return true;
}

}  // namespace tools
