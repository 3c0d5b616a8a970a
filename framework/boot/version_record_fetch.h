#pragma once
// VersionRecordFetch: the road's way in, the same for every command that stores what it brings.
// Under a remote root it walks the roots of trust forward (TrustRoot_{N+1}.json and its ".sig",
// until one is missing or refused), then fetches the version record and its ".sig" and hands both
// to UpdateTrust for the verdict. Every body has a cap; nothing is stored here except the state
// UpdateTrust keeps. Callbacks run on the main thread; none runs after the fetch is destroyed.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/boot/update_trust.h"
#include "framework/core/update/http_client_factory.h"

namespace framework {

class HttpRequestService;

class VersionRecordFetch {
 public:
  static constexpr uint64_t kMaxRecordBytes = 1 << 20;
  static constexpr uint64_t kMaxSignatureBytes = 64 << 10;
  static constexpr int kMaxRootsPerFetch = 64;

  enum class Outcome { Admitted, Unreachable, Refused };
  struct Result {
    Outcome outcome = Outcome::Unreachable;
    std::string text;               // the record as served (Admitted and Refused)
    UpdateTrust::Verdict verdict;   // Admitted: the record; Refused: why
    // Roots refused on the way, with the reason.
    std::vector<std::pair<std::string, std::string>> refusedRoots;
  };
  using Done = std::function<void(Result)>;

  VersionRecordFetch(std::unique_ptr<platform::IHttpClient> client, UpdateTrust& trust);
  ~VersionRecordFetch();
  VersionRecordFetch(const VersionRecordFetch&) = delete;
  VersionRecordFetch& operator=(const VersionRecordFetch&) = delete;

  // Fetches `recordName` under `root` ("{root}/{recordName}" and "{root}/{recordName}.sig").
  void Fetch(std::string root, std::string recordName, std::string appMainVersion, Done done);
  bool busy() const { return busy_; }

 private:
  void NextRoot(int walked);
  void FetchRecord();
  void Finish(Result result);

  std::unique_ptr<HttpRequestService> http_;
  UpdateTrust& trust_;
  std::string root_, recordName_, appMainVersion_;
  Done done_;
  Result result_;
  bool busy_ = false;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace framework
