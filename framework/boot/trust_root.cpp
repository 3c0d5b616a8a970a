#include "framework/boot/trust_root.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/io/ed25519.h"

namespace framework {

namespace {

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    if (!line.empty()) lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

bool TrustRoot::IsPublicKey(std::string_view key) {
  const auto raw = platform::Ed25519::Base64Decode(key);
  return raw && raw->size() == 32;
}

std::optional<TrustRoot> TrustRoot::Parse(std::string_view text, std::string* error) {
  auto fail = [&](std::string why) -> std::optional<TrustRoot> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  const auto doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return fail("not a JSON object");
  auto integer = [&](const char* key, int64_t& into) {
    auto it = doc.find(key);
    if (it == doc.end() || !it->is_number_integer() || it->get<int64_t>() < 1 || it->get<int64_t>() > (int64_t{1} << 53))
      return false;
    into = it->get<int64_t>();
    return true;
  };
  TrustRoot root;
  if (!integer("RootVersion", root.version)) return fail("\"RootVersion\" is not an integer from 1");
  if (!integer("Threshold", root.threshold)) return fail("\"Threshold\" is not an integer from 1");
  auto keys = doc.find("Keys");
  if (keys == doc.end() || !keys->is_array() || keys->empty() || keys->size() > kMaxKeys)
    return fail("\"Keys\" is not a list of 1 to 64 keys");
  std::set<std::string> seen;
  for (const auto& key : *keys) {
    if (!key.is_string() || !IsPublicKey(key.get<std::string>()))
      return fail("a key is not the base64 text of an Ed25519 public key");
    if (!seen.insert(key.get<std::string>()).second) return fail("a key is listed twice");
    root.keys.push_back(key.get<std::string>());
  }
  if (root.threshold > static_cast<int64_t>(root.keys.size())) return fail("\"Threshold\" is above the number of keys");
  return root;
}

std::string TrustRoot::ToJson() const {
  nlohmann::ordered_json doc;
  doc["RootVersion"] = version;
  doc["Threshold"] = threshold;
  doc["Keys"] = keys;
  return doc.dump(2) + "\n";
}

std::vector<std::string> TrustRoot::SigningKeys(std::string_view message, std::string_view signatures) const {
  std::vector<std::string> signers;
  const auto lines = Lines(signatures);
  for (const std::string& key : keys) {
    for (std::string_view line : lines) {
      if (platform::Ed25519::Verify(key, message, line)) {
        signers.push_back(key);
        break;
      }
    }
  }
  return signers;
}

size_t TrustRoot::Signers(std::string_view message, std::string_view signatures) const {
  return SigningKeys(message, signatures).size();
}

bool TrustRoot::HoldsAll(const std::vector<std::string>& someKeys) const {
  return std::all_of(someKeys.begin(), someKeys.end(),
                     [&](const std::string& k) { return std::find(keys.begin(), keys.end(), k) != keys.end(); });
}

bool TrustRoot::Admits(const TrustRoot& next, std::string_view nextText, std::string_view signatures,
                       std::string* why) const {
  auto no = [&](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  if (next.version != version + 1)
    return no("root version " + std::to_string(next.version) + " does not follow " + std::to_string(version));
  if (!Signed(nextText, signatures)) return no("not signed by the threshold of the current root's keys");
  if (!next.Signed(nextText, signatures)) return no("not signed by the threshold of its own keys");
  return true;
}

}  // namespace framework
