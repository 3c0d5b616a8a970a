/*
 * Builds a complete publication in memory, then writes it to disk with the version record last.
 * Publish loads and checks the input, reads the module, turns the SQL script into a database and
 * packs the bundles; hashes and sizes of these results go into the record, whose text is then
 * signed. The earlier publication is read before any write, because it may sit in the same output
 * folder and it influences the new record's time and version as well as the report. A Publication
 * object carries the data from step to step, and a step that returns false ends the run.
 */
#include "tools/publish/publisher.h"

#include "tools/publish/live_content_check.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "framework/boot/trust_root.h"
#include "platform/io/atomic_file.h"
#include "platform/io/bundle_reader.h"
#include "platform/io/bundle_writer.h"
#include "platform/io/ed25519.h"
#include "platform/io/gzip.h"
#include "platform/io/hashes.h"
#include "platform/io/safe_name.h"
#include "platform/io/utc_time.h"
#include "tools/publish/publish_input.h"
#include "tools/publish/sqlite_image.h"

namespace tools {
namespace {

using ordered_json = nlohmann::ordered_json;
namespace fs = std::filesystem;

constexpr const char* kProductCode = "ZEPH";
constexpr const char* kPlatform = "Windows";
// The limit handed to GzipInflate for the earlier resource list: 64 shifted left by 20 bits is
// 67,108,864 bytes, or 64 MiB.
constexpr uint64_t kPreviousListCap = 64ull << 20;

// Binary mode keeps the bytes as they are on disk, which the hashes depend on; text mode on
// Windows would translate line ends. An empty file gives an empty string, while nullopt means that
// the file could not be opened.
std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct BuiltBundle {
  // Points into Publication::input.bundles, so that vector must outlive the built bundles and must
  // not grow or be reassigned once BuildBundles has run.
  const BundleInput* input = nullptr;
  std::string bytes, md5, sha256;
  // The hash is part of the name, so changed content gets a new file instead of replacing the old
  // one. A bundle "ui" becomes "ui$", its 32 hex digits, then ".dat".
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
  // The count has to be taken before the items are moved into the list two lines below.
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
  // A missing field and one that is not a string both read as "". This also works when no record
  // was loaded, because find on a null JSON value returns end().
  std::string Field(const char* key) const {
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
  }
};

// Keeps as much as can be read. `found` is set once the record parses as an object, even if the
// resource list then turns out to be missing or damaged; md5ByBundle stays empty in that case, and
// FillReport lists every bundle as added while the comparison of record fields still works.
Previous ReadPrevious(const fs::path& out, const std::string& mainVersion) {
  Previous prev;
  const fs::path root = out / kProductCode / "GameResourcesUpdate";
  auto text = ReadFile(root / ("GameResVersion_" + mainVersion + ".dat"));
  if (!text) return prev;
  prev.record = ordered_json::parse(*text, nullptr, false);
  if (prev.record.is_discarded() || !prev.record.is_object()) return prev;
  prev.found = true;
  const std::string resVersion = prev.Field("ResVersion");
  // The version was read from a file and is about to become a folder name, so a value that is not
  // a plain name must stop here, before the path is built.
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
    // An entry without a usable MD5 is kept with an empty one, so the bundle counts as changed
    // rather than as added.
    prev.md5ByBundle[item["ItemName"].get<std::string>()] =
        item.contains("MD5") && item["MD5"].is_string() ? item["MD5"].get<std::string>() : "";
  }
  return prev;
}

// What the record binds, as served and as stored.
struct BoundFiles {
  // These members refer to strings of the Publication and are not copies. All have the same type,
  // so the initializer in MakeRecord must follow this order: a swap would still compile and would
  // bind the wrong file.
  const std::string& image;
  const std::string& imageGz;
  const std::string& db;
  const std::string& dbGz;
  const std::string& listText;
  const std::string& listGz;
  const std::string& manifest;
};

int64_t Size(const std::string& bytes) { return static_cast<int64_t>(bytes.size()); }

// The record without "Published", "RecordVersion" and "Expires", in the order of its fields.
ordered_json RecordFields(const PublishInput& in, const BoundFiles& f) {
  const std::string& image = f.image;
  const std::string& db = f.db;
  const std::string& listText = f.listText;
  ordered_json r;
  // Fields are dumped in the order of insertion, and the dumped text is what gets signed, so
  // moving a line here changes the bytes of the record.
  r["GameMainVersion"] = in.gameMainVersion;
  r["DownloadUrl"] = in.downloadUrl;
  r["ResVersion"] = in.resVersion;
  r["DBVersion"] = in.dbVersion;
  // The hashes of module, database and list cover the unpacked bytes, while sizes are given for
  // both forms. The manifest is written without gzip and therefore has a single size.
  r["DBMD5"] = platform::Md5Hex(db);
  r["CodeVersion"] = in.codeVersion;
  r["CodeMd5"] = platform::Md5Hex(image);
  r["CodeSha256"] = platform::Sha256Hex(image);
  r["DBSha256"] = platform::Sha256Hex(db);
  r["ResListSha256"] = platform::Sha256Hex(listText);
  r["CodeSize"] = Size(image);
  r["CodeGzSize"] = Size(f.imageGz);
  r["DBSize"] = Size(db);
  r["DBGzSize"] = Size(f.dbGz);
  r["ResListSize"] = Size(listText);
  r["ResListGzSize"] = Size(f.listGz);
  r["ManifestSha256"] = platform::Sha256Hex(f.manifest);
  r["ManifestSize"] = Size(f.manifest);
  return r;
}

// Checks just the fields present in `fresh`, so extra ones in the earlier record are ignored. The
// result depends on when it is called: PublishedTime passes the fields without any times, whereas
// RecordVersion passes them with "Published" and "Expires" already set.
bool SameRecordFields(const ordered_json& fresh, const Previous& prev) {
  for (const auto& [key, value] : fresh.items()) {
    auto it = prev.record.find(key);
    if (it == prev.record.end() || *it != value) return false;
  }
  return true;
}

int64_t PreviousRecordVersion(const Previous& prev) {
  auto it = prev.record.find("RecordVersion");
  return prev.found && it != prev.record.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

// The version: the previous one when nothing changed (the same input gives the same bytes), else
// one above it.
int64_t RecordVersion(const PublishOptions& options, const ordered_json& record, const Previous& prev) {
  // A positive option is taken as it is, without a look at the earlier record. Otherwise an
  // earlier version 4 stays 4 for an identical record and becomes 5 for a different one; with no
  // earlier version `before` is 0 and the result is 1. A refreshed time alone counts as a
  // difference.
  if (options.recordVersion > 0) return options.recordVersion;
  const int64_t before = PreviousRecordVersion(prev);
  if (before > 0 && SameRecordFields(record, prev)) return before;
  return before + 1;
}

// The first source that has a value wins: the option, the input, the environment, the earlier
// record, the clock. The option and the input are returned unchecked, because MakeRecord parses
// the result and rejects a bad form.
std::string PublishedTime(const PublishOptions& options, const PublishInput& input, const ordered_json& fields,
                          const Previous& prev) {
  if (!options.published.empty()) return options.published;
  if (!input.published.empty()) return input.published;
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
    char* end = nullptr;
    long long t = std::strtoll(epoch, &end, 10);
    // The whole variable must be a number that is not negative. With "12x" `end` stops at the "x",
    // and the variable is passed over without an error.
    if (end && *end == '\0' && t >= 0) return platform::UtcTime::Format(static_cast<std::time_t>(t));
  }
  // Nothing changed: the previous time, while at least half of the record's validity is left (a
  // publication run again later refreshes the record before it expires).
  const std::time_t now = std::time(nullptr);
  const auto expires = platform::UtcTime::Parse(prev.Field("Expires"));
  // With a validity of 604,800 seconds (7 days), half is 302,400 (3.5 days). An unchanged record
  // that expires on day 7 keeps its time when the publisher runs on day 3, and gets the current
  // time when it runs on day 4.
  if (prev.found && SameRecordFields(fields, prev) && !prev.Field("Published").empty() && expires &&
      now < *expires - options.validForSeconds / 2)
    return prev.Field("Published");
  return platform::UtcTime::Format(now);
}

// Writes a list of files; the first failure stops and names the file.
class FileSink {
 public:
  // Each file is replaced atomically, but the set is not: files written before a failure stay.
  // Callers therefore chain the calls with && and choose their order with care.
  bool Write(const fs::path& path, std::string_view bytes, std::string& error) {
    std::string why;
    if (!platform::WriteFileAtomic(path, bytes, &why)) {
      error = "cannot write " + path.string() + ": " + why;
      return false;
    }
    return true;
  }
};

// Returns the first name that exists as a regular file, or an empty path, which WritePackaged
// turns into a warning instead of an error. The error_code overload keeps a failed lookup from
// throwing.
fs::path FindPrefixBlock(const fs::path& builtin) {
  for (const char* name : {"Faker/faker", "Faker/faker.bytes"}) {
    std::error_code ec;
    if (fs::is_regular_file(builtin / name, ec)) return builtin / name;
  }
  return {};
}

// Writes the copy from the results already in memory. Unlike the remote root it holds only bundles
// of kind 1, a list reduced to the same kind, and the module and database without gzip.
bool WritePackaged(const PublishOptions& options, const std::vector<BuiltBundle>& bundles, const PublishInput& input,
                   const std::string& image, const std::string& db, PublishReport& report, std::string& error) {
  FileSink sink;
  const fs::path dir = options.packaged / "AssetBundles" / kPlatform;
  std::string prefix;
  // The default is a sibling of the content folder: content/remote leads to content/builtin.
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
    // This runs after all the writes have succeeded, so a failed run removes nothing. Names carry
    // the hash, so a changed bundle leaves its former file behind, and that file is missing from
    // `keep`.
    if (entry.is_regular_file() && name.ends_with(".dat") && !keep.count(name)) fs::remove(entry.path(), ec);
  }
  return true;
}

// Everything one publication writes, built in memory before anything is written.
struct Publication {
  // BuiltBundle::input points into this member. A copy of the Publication would hold bundles that
  // still point into the original, so pass it by reference.
  PublishInput input;
  std::string image, db, imageGz, dbGz;
  std::vector<BuiltBundle> bundles;
  std::string manifest, listText, listGz;
  ordered_json record;
  std::string recordText, signatures;
  std::vector<std::string> signers;  // base64 public keys
};

using Progress = std::function<void(const std::string&)>;

bool ReadModuleAndDatabase(const PublishOptions& options, Publication& pub, const Progress& progress,
                           std::string& error) {
  const PublishInput& input = pub.input;
  progress("module " + input.module);
  auto image = ReadFile(options.content / input.module);
  if (!image) {
    error = "cannot read the module " + input.module;
    return false;
  }
  // The plain bytes are kept next to the packed ones: the record hashes them, and the packaged
  // copy stores them as they are.
  pub.image = std::move(*image);
  progress("database " + input.database);
  auto script = ReadFile(options.content / input.database);
  if (!script) {
    error = "cannot read the database script " + input.database;
    return false;
  }
  if (!BuildSqliteImage(*script, pub.db, error)) {
    error = input.database + ": " + error;
    return false;
  }
  pub.imageGz = platform::GzipDeflate(pub.image);
  pub.dbGz = platform::GzipDeflate(pub.db);
  return true;
}

// The bundles, their dependency manifest and the resource list.
bool BuildBundles(const PublishOptions& options, Publication& pub, const Progress& progress, std::string& error) {
  pub.bundles.reserve(pub.input.bundles.size());
  ordered_json manifestBundles = ordered_json::object();
  for (const BundleInput& b : pub.input.bundles) {
    progress("bundle " + b.name);
    platform::BundleWriter writer;
    for (const std::string& asset : b.assets) {
      // The same string serves as the path below the content folder and as the asset's name inside
      // the bundle.
      auto bytes = ReadFile(options.content / asset);
      if (!bytes) {
        error = "bundle \"" + b.name + "\": cannot read " + asset;
        return false;
      }
      writer.Add(asset, std::move(*bytes));
    }
    BuiltBundle built;
    // `b` has to be a reference to the element in pub.input.bundles; the address of a loop copy
    // would dangle after the iteration.
    built.input = &b;
    std::string why;
    if (!writer.Build(built.bytes, &why)) {
      error = "bundle \"" + b.name + "\": " + why;
      return false;
    }
    built.md5 = platform::Md5Hex(built.bytes);
    built.sha256 = platform::Sha256Hex(built.bytes);
    manifestBundles[b.name] = b.dependencies;
    pub.bundles.push_back(std::move(built));
  }
  progress("manifest and resource list");
  platform::BundleWriter manifest;
  ordered_json manifestJson;
  manifestJson["bundles"] = manifestBundles;
  // The manifest is itself a bundle, with a single asset: JSON that maps each bundle name to its
  // dependencies.
  manifest.Add(platform::BundleReader::kManifestAsset, manifestJson.dump(2) + "\n");
  std::string why;
  if (!manifest.Build(pub.manifest, &why)) {
    error = "manifest: " + why;
    return false;
  }
  pub.listText = ListText(pub.bundles, pub.input.resVersion, -1);
  pub.listGz = platform::GzipDeflate(pub.listText);
  return true;
}

// The record's fields, its time, expiry and version.
bool MakeRecord(const PublishOptions& options, const Previous& prev, Publication& pub, std::string& error) {
  if (options.validForSeconds <= 0) {
    error = "--valid-for must be a positive duration";
    return false;
  }
  // The order of the next steps matters. The time is chosen by comparing the bare fields, the
  // expiry follows from the time, and the version is chosen last, with both times included in the
  // comparison. Filling in the version first would let a refreshed time go out under the old
  // number.
  pub.record = RecordFields(pub.input, {pub.image, pub.imageGz, pub.db, pub.dbGz, pub.listText, pub.listGz, pub.manifest});
  const std::string published = PublishedTime(options, pub.input, pub.record, prev);
  const auto publishedAt = platform::UtcTime::Parse(published);
  if (!publishedAt) {
    error = "the \"Published\" time " + published + " is not of the form YYYY-MM-DDTHH:MM:SSZ";
    return false;
  }
  pub.record["Published"] = published;
  pub.record["Expires"] = platform::UtcTime::Format(*publishedAt + options.validForSeconds);
  pub.record["RecordVersion"] = RecordVersion(options, pub.record, prev);
  // This exact string is both signed and written. Dumping the record again with another layout
  // would no longer match the signature.
  pub.recordText = pub.record.dump(2) + "\n";
  return true;
}

// One signature a line, by each of `keys`.
bool SignWith(const std::vector<fs::path>& keys, std::string_view text, std::string& signatures,
              std::vector<std::string>& publicKeys, std::string& error) {
  for (const fs::path& key : keys) {
    // Read only to tell a file that cannot be opened from one that is no usable key, so that the
    // two cases get different messages.
    if (!ReadFile(key)) {
      error = "cannot read the signing key " + key.string();
      return false;
    }
    auto signature = platform::Ed25519::Sign(key, text);
    auto publicKey = platform::Ed25519::PublicKeyOf(key);
    if (!signature || !publicKey) {
      error = "cannot sign with " + key.string() + ": not an Ed25519 private key in PEM form";
      return false;
    }
    // One key gives its bare signature, with no line end. Two keys give "A\nB\n". WriteRoot relies
    // on this when it adds the line end that a single signature lacks.
    signatures += *signature + (keys.size() > 1 ? "\n" : "");
    publicKeys.push_back(*publicKey);
  }
  return true;
}

// The highest root of trust in `root` (version 0, no keys, when there is none).
framework::TrustRoot CurrentRoot(const fs::path& root) {
  framework::TrustRoot current;
  // Counts up from 1 and stops at the first file that is absent or does not parse, so the numbers
  // must run without a gap: with 1, 2 and 4 present the result is 2.
  for (int64_t n = 1;; ++n) {
    auto text = ReadFile(root / ("TrustRoot_" + std::to_string(n) + ".json"));
    auto parsed = text ? framework::TrustRoot::Parse(*text) : std::nullopt;
    if (!parsed) return current;
    current = *parsed;
  }
}

// A new root of trust when the root keys given differ from the current root: signed by the keys
// the devices trust now (the old root's, given as oldRootKeys, or the record key for the first)
// and by its own.
bool WriteRoot(const PublishOptions& options, const fs::path& root, PublishReport& report, std::string& error) {
  framework::TrustRoot next;
  for (const fs::path& key : options.rootKeys) {
    auto publicKey = platform::Ed25519::PublicKeyOf(key);
    if (!publicKey) {
      error = "cannot read the root key " + key.string() + ": not an Ed25519 private key in PEM form";
      return false;
    }
    next.keys.push_back(*publicKey);
  }
  next.threshold = options.rootThreshold;
  // With three root keys the threshold may be 1, 2 or 3. An empty key list would fail here too,
  // but Publish does not call this without root keys.
  if (next.threshold < 1 || next.threshold > static_cast<int64_t>(next.keys.size())) {
    error = "--root-threshold must be from 1 to the number of root keys";
    return false;
  }
  const framework::TrustRoot current = CurrentRoot(root);
  next.version = current.version + 1;
  // Nothing is written for an unchanged root, and report.rootPath stays empty. The keys are
  // compared in sequence, so the same keys given in another order make a new version.
  if (current.keys == next.keys && current.threshold == next.threshold) return true;
  const std::string text = next.ToJson();
  std::string signatures;
  std::vector<std::string> signers;
  const std::vector<fs::path> oldKeys = options.oldRootKeys.empty() ? std::vector<fs::path>{options.key} : options.oldRootKeys;
  std::vector<fs::path> all = oldKeys;
  // Old keys come first and a path given in both lists signs once: old {a, b} and new {b, c} sign
  // as a, b, c.
  for (const fs::path& key : options.rootKeys)
    if (std::find(all.begin(), all.end(), key) == all.end()) all.push_back(key);
  if (!SignWith(all, text, signatures, signers, error)) return false;
  if (!signatures.ends_with("\n")) signatures += "\n";
  std::string why;
  // The current root itself judges the new one before anything is written. Version 0 stands for no
  // root at all and has no keys to judge with, so the first root skips this check.
  if (current.version > 0 && !current.Admits(next, text, signatures, &why)) {
    error = "the new root of trust would be refused: " + why + " (give the current root's keys with --old-root-key)";
    return false;
  }
  FileSink sink;
  const std::string name = "TrustRoot_" + std::to_string(next.version) + ".json";
  // The signature goes first. CurrentRoot looks for the .json file alone, so a failure between the
  // two writes leaves the former root current, and the next run tries the same number again.
  if (!sink.Write(root / (name + ".sig"), signatures, error) || !sink.Write(root / name, text, error)) return false;
  report.rootPath = root / name;
  return true;
}

bool WriteRemoteRoot(const fs::path& root, const Publication& pub, std::string& error) {
  FileSink sink;
  const PublishInput& input = pub.input;
  if (!sink.Write(root / "Code" / input.codeVersion / "Hotfix.bytes", pub.imageGz, error) ||
      !sink.Write(root / "Database" / input.dbVersion / "RnDatabase.db", pub.dbGz, error))
    return false;
  // The resources are written twice, under their version and under "Dev", which has no version in
  // its path and so receives the files of each publication in turn.
  for (const fs::path& resRoot : {root / "AssetBundles" / input.resVersion / kPlatform, root / "AssetBundles" / "Dev" / kPlatform}) {
    for (const BuiltBundle& b : pub.bundles)
      if (!sink.Write(resRoot / b.FileName(), b.bytes, error)) return false;
    if (!sink.Write(resRoot / "manifest.bytes", pub.manifest, error) || !sink.Write(resRoot / "version.bytes", pub.listGz, error))
      return false;
  }
  // The record last: until it is replaced, devices see the previous publication whole.
  const fs::path recordPath = root / ("GameResVersion_" + input.gameMainVersion + ".dat");
  fs::path sigPath = recordPath;
  // += appends to the file name, giving "….dat.sig"; the / operator would make a folder level
  // instead.
  sigPath += ".sig";
  return sink.Write(sigPath, pub.signatures, error) && sink.Write(recordPath, pub.recordText, error);
}

// What changed against the previous publication.
void FillReport(const Publication& pub, const Previous& prev, const fs::path& recordPath, PublishReport& report) {
  const PublishInput& input = pub.input;
  report.hadPrevious = prev.found;
  report.gameMainVersion = input.gameMainVersion;
  report.codeVersion = input.codeVersion;
  report.dbVersion = input.dbVersion;
  report.resVersion = input.resVersion;
  report.bundles = pub.bundles.size();
  report.recordPath = recordPath;
  report.publicKey = pub.signers.empty() ? std::string() : pub.signers.front();
  // For a first publication there is nothing to compare: each bundle is added, both content flags
  // are set, and the previous versions stay empty.
  if (!prev.found) {
    for (const BuiltBundle& b : pub.bundles) report.added.push_back(b.input->name);
    report.codeChanged = report.dbChanged = true;
    return;
  }
  report.previousCodeVersion = prev.Field("CodeVersion");
  report.previousDbVersion = prev.Field("DBVersion");
  report.previousResVersion = prev.Field("ResVersion");
  // Content is compared by hash and not by version, which is what makes the warnings below
  // possible. A previous record without the hash reads as "" and counts as changed. RecordFields
  // must have set the key on this side, because operator[] on a const JSON object requires it to
  // exist.
  report.codeChanged = prev.Field("CodeSha256") != pub.record["CodeSha256"].get<std::string>();
  report.dbChanged = prev.Field("DBSha256") != pub.record["DBSha256"].get<std::string>();
  std::map<std::string, std::string> now;
  for (const BuiltBundle& b : pub.bundles) {
    now[b.input->name] = b.md5;
    auto it = prev.md5ByBundle.find(b.input->name);
    if (it == prev.md5ByBundle.end())
      report.added.push_back(b.input->name);
    else if (it->second != b.md5)
      report.changed.push_back(b.input->name);
  }
  // Removed names come out sorted, as the map holds them, while added and changed ones follow the
  // order of the input.
  for (const auto& [name, md5] : prev.md5ByBundle)
    if (!now.count(name)) report.removed.push_back(name);
  if (report.codeChanged && report.codeVersion == report.previousCodeVersion)
    report.warnings.push_back("the module changed but CodeVersion is still \"" + report.codeVersion +
                              "\": devices that have that version will not fetch it");
  if (report.dbChanged && report.dbVersion == report.previousDbVersion)
    report.warnings.push_back("the database changed but DBVersion is still \"" + report.dbVersion +
                              "\": devices that have that version will not fetch it");
}

}  // namespace

std::filesystem::path DefaultContentRoot() {
  // A variable that is set but empty counts as unset, and the path compiled in through the macro
  // of the same name is used.
  if (const char* dir = std::getenv("ZEPH_CONTENT_DIR"); dir && *dir) return dir;
  return ZEPH_CONTENT_DIR;
}

bool Publish(const PublishOptions& givenOptions, PublishReport& report, std::string& error) {
  report = {};
  PublishOptions options = givenOptions;
  // The defaults go into a copy, so the later steps, among them WriteRoot with its fallback to
  // options.key, can use the paths without checking for empty ones.
  if (options.content.empty()) options.content = DefaultContentRoot() / "remote";
  if (options.key.empty()) options.key = DefaultContentRoot() / "keys" / "dev_publisher_ed25519.pem";
  if (options.out.empty()) {
    error = "no output folder given";
    return false;
  }
  Publication pub;
  if (!LoadPublishInput(options.content, pub.input, error) || !CheckLiveContent(options.content, pub.input, error))
    return false;
  report.warnings = pub.input.warnings;

  // The 5 are module, database, manifest with list, signing, and writing the remote root. Three
  // bundles with a packaged copy give 3 + 5 + 1 = 9 steps, reported as 0 to 8 because each call
  // comes before its step. A new progress call needs a change here.
  const int steps = static_cast<int>(pub.input.bundles.size()) + 5 + (options.packaged.empty() ? 0 : 1);
  int step = 0;
  const Progress progress = [&](const std::string& what) {
    if (options.progress) options.progress(step, steps, what);
    ++step;
  };
  if (!ReadModuleAndDatabase(options, pub, progress, error) || !BuildBundles(options, pub, progress, error)) return false;

  const fs::path previousDir = options.previous.empty() ? options.out : options.previous;
  // This must come before the writes: `out` is the default place to look, and WriteRemoteRoot
  // replaces the record there.
  const Previous prev = ReadPrevious(previousDir, pub.input.gameMainVersion);
  // Only an explicitly named folder earns this warning; finding nothing in `out` is the normal
  // case of a first run.
  if (!options.previous.empty() && !prev.found)
    report.warnings.push_back("no publication of main version " + pub.input.gameMainVersion + " in " +
                              options.previous.string() + "; everything is reported as added");
  if (!MakeRecord(options, prev, pub, error)) return false;

  progress("signing the version record");
  // The record is signed by the root's keys when a root is published, else by the record key.
  const std::vector<fs::path> recordKeys = options.rootKeys.empty() ? std::vector<fs::path>{options.key} : options.rootKeys;
  if (!SignWith(recordKeys, pub.recordText, pub.signatures, pub.signers, error)) return false;

  progress("writing the remote root");
  const fs::path root = options.out / kProductCode / "GameResourcesUpdate";
  // The root goes out before the record that its keys sign. If it is refused or cannot be written,
  // the run ends with the earlier record still in place.
  if (!options.rootKeys.empty() && !WriteRoot(options, root, report, error)) return false;
  if (!WriteRemoteRoot(root, pub, error)) return false;

  if (!options.packaged.empty()) {
    progress("writing the packaged copy");
    if (!WritePackaged(options, pub.bundles, pub.input, pub.image, pub.db, report, error)) return false;
  }
  // Filled after the writes but from `prev`, which was read before them. Warnings are appended, so
  // those from the input and from earlier steps are kept.
  FillReport(pub, prev, root / ("GameResVersion_" + pub.input.gameMainVersion + ".dat"), report);
  return true;
}

}  // namespace tools
