#include "framework/boot/update_trust.h"

#include <nlohmann/json.hpp>

#include "framework/core/frame_define.h"
#include "framework/core/log/log.h"
#include "platform/io/hashes.h"
#include "platform/io/utc_time.h"
#include "platform/io/writable_store.h"

namespace framework {

namespace {

constexpr uint64_t kStateCap = 1 << 20;

// The first field a record must name and does not, or none.
std::optional<std::string> MissingField(const GameInfoConfig& r) {
  const std::pair<const char*, bool> required[] = {
      {"RecordVersion", r.RecordVersion.has_value()}, {"Expires", r.Expires.has_value()},
      {"GameMainVersion", r.GameMainVersion.has_value()}, {"CodeVersion", r.CodeVersion.has_value()},
      {"CodeMd5", r.CodeMd5.has_value()},             {"CodeSha256", r.CodeSha256.has_value()},
      {"CodeSize", r.CodeSize.has_value()},           {"CodeGzSize", r.CodeGzSize.has_value()},
      {"DBVersion", r.DBVersion.has_value()},         {"DBMD5", r.DBMD5.has_value()},
      {"DBSha256", r.DBSha256.has_value()},           {"DBSize", r.DBSize.has_value()},
      {"DBGzSize", r.DBGzSize.has_value()},           {"ResVersion", r.ResVersion.has_value()},
      {"ResListSha256", r.ResListSha256.has_value()}, {"ResListSize", r.ResListSize.has_value()},
      {"ResListGzSize", r.ResListGzSize.has_value()}, {"ManifestSha256", r.ManifestSha256.has_value()},
      {"ManifestSize", r.ManifestSize.has_value()}};
  for (const auto& [name, present] : required)
    if (!present) return std::string(name);
  return std::nullopt;
}

}  // namespace

std::string_view UpdateTrust::RefusalWord(Refusal refusal) {
  switch (refusal) {
    case Refusal::None: return "";
    case Refusal::Unsigned: return "unsigned";
    case Refusal::Malformed: return "malformed";
    case Refusal::Incomplete: return "incomplete";
    case Refusal::Foreign: return "foreign";
    case Refusal::Expired: return "expired";
    case Refusal::Older: return "older";
    case Refusal::UnsafeName: return "unsafe";
  }
  return "";
}

UpdateTrust::UpdateTrust(TrustRoot anchor, platform::WritableStore& store, WallClock clock)
    : anchor_(std::move(anchor)), root_(anchor_), anchorHash_(platform::Sha256Hex(anchor_.ToJson())), store_(store),
      clock_(std::move(clock)) {
  LoadState();
}

std::time_t UpdateTrust::Now() const { return clock_ ? clock_() : std::time(nullptr); }

void UpdateTrust::LoadState() {
  const auto text = store_.ReadAll(kStateFile, kStateCap);
  const auto doc = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  if (doc.is_object() && doc.value("Anchor", std::string()) == anchorHash_) {
    if (auto it = doc.find("Root"); it != doc.end() && it->is_object()) {
      if (auto root = TrustRoot::Parse(it->dump())) root_ = *root;
    }
    if (auto it = doc.find("RecordVersion"); it != doc.end() && it->is_number_integer()) floor_ = it->get<int64_t>();
    if (auto it = doc.find("RecordSigners"); it != doc.end() && it->is_array())
      for (const auto& key : *it)
        if (key.is_string()) floorSigners_.push_back(key.get<std::string>());
    return;
  }
  // No state of this anchor yet: the record already stored is the floor.
  if (auto stored = store_.ReadAll(FrameDefine::GAME_VERSION_NAME))
    if (auto record = GameInfoConfig::Parse(*stored); record && record->RecordVersion) floor_ = *record->RecordVersion;
}

bool UpdateTrust::SaveState(std::string* why) {
  nlohmann::ordered_json doc;
  doc["Anchor"] = anchorHash_;
  if (!(root_ == anchor_)) doc["Root"] = nlohmann::json::parse(root_.ToJson());
  doc["RecordVersion"] = floor_;
  doc["RecordSigners"] = floorSigners_;
  return store_.Write(kStateFile, doc.dump(2) + "\n", why);
}

std::string UpdateTrust::NextRootName() const { return "TrustRoot_" + std::to_string(root_.version + 1) + ".json"; }

bool UpdateTrust::OfferRoot(std::string_view text, std::string_view signatures, std::string* why) {
  std::string error;
  const auto next = TrustRoot::Parse(text, &error);
  if (!next) {
    if (why) *why = "malformed: " + error;
    return false;
  }
  if (!root_.Admits(*next, text, signatures, &error)) {
    if (why) *why = "unsigned: " + error;
    return false;
  }
  const TrustRoot previous = root_;
  root_ = *next;
  if (!root_.HoldsAll(floorSigners_)) {
    // The floor was set by a record whose keys are retired: it no longer binds the publisher.
    floor_ = 0;
    floorSigners_.clear();
  }
  if (!SaveState(&error)) {
    root_ = previous;
    if (why) *why = "cannot store the root: " + error;
    return false;
  }
  Log::Info("root of trust " + std::to_string(root_.version) + " taken (" + std::to_string(root_.keys.size()) +
            " keys, threshold " + std::to_string(root_.threshold) + ")");
  return true;
}

UpdateTrust::Verdict UpdateTrust::CheckRecord(std::string_view text, std::string_view signatures,
                                              const std::string& appMainVersion) {
  Verdict verdict;
  auto refuse = [&](Refusal kind, const std::string& why) {
    verdict.refusal = kind;
    verdict.reason = std::string(RefusalWord(kind)) + ": " + why;
    return verdict;
  };
  if (!trustsAnyKey()) return refuse(Refusal::Unsigned, "no publisher key is trusted");
  const auto signers = root_.SigningKeys(text, signatures);
  if (signers.size() < static_cast<size_t>(root_.threshold))
    return refuse(Refusal::Unsigned, "the signature does not verify against the trusted keys (" +
                                         std::to_string(signers.size()) + " of " + std::to_string(root_.threshold) + ")");
  std::string error;
  auto record = GameInfoConfig::Parse(text, &error);
  if (!record) return refuse(Refusal::Malformed, error);
  if (auto missing = MissingField(*record)) return refuse(Refusal::Incomplete, "it names no \"" + *missing + "\"");
  if (*record->GameMainVersion != appMainVersion)
    return refuse(Refusal::Foreign, "it is for app version " + *record->GameMainVersion + ", this is " + appMainVersion);
  const auto expires = platform::UtcTime::Parse(*record->Expires);
  if (!expires) return refuse(Refusal::Malformed, "\"Expires\" is not a UTC time");
  if (Now() >= *expires)
    return refuse(Refusal::Expired, "it expired at " + *record->Expires + " (now " + platform::UtcTime::Format(Now()) + ")");
  if (*record->RecordVersion < floor_)
    return refuse(Refusal::Older, "record version " + std::to_string(*record->RecordVersion) + " is below " +
                                      std::to_string(floor_) + ", the highest this device took");
  if (!GameInfoConfig::IsSafeVersionName(record->CodeVersion) || !GameInfoConfig::IsSafeVersionName(record->DBVersion) ||
      !GameInfoConfig::IsSafeVersionName(record->ResVersion))
    return refuse(Refusal::UnsafeName, "a version is not a plain name");
  if (*record->RecordVersion > floor_ || floorSigners_ != signers) {
    floor_ = *record->RecordVersion;
    floorSigners_ = signers;
    if (!SaveState(&error)) Log::Error("cannot store " + std::string(kStateFile) + ": " + error);
  }
  verdict.record = std::move(record);
  return verdict;
}

}  // namespace framework
