#include "framework/boot/version_record_fetch.h"

#include "framework/core/log/log.h"
#include "framework/core/update/http_request_service.h"

namespace framework {

VersionRecordFetch::VersionRecordFetch(std::unique_ptr<platform::IHttpClient> client, UpdateTrust& trust)
    : http_(std::make_unique<HttpRequestService>(std::move(client))), trust_(trust) {}

VersionRecordFetch::~VersionRecordFetch() = default;

void VersionRecordFetch::Fetch(std::string root, std::string recordName, std::string appMainVersion, Done done) {
  root_ = std::move(root);
  recordName_ = std::move(recordName);
  appMainVersion_ = std::move(appMainVersion);
  done_ = std::move(done);
  result_ = {};
  busy_ = true;
  NextRoot(0);
}

void VersionRecordFetch::NextRoot(int walked) {
  if (walked >= kMaxRootsPerFetch) {
    FetchRecord();
    return;
  }
  const std::string name = trust_.NextRootName();
  const std::string address = root_ + "/" + name;
  std::weak_ptr<char> alive = alive_;
  // A missing next root is the usual answer: the walk ends and the record is fetched.
  auto end = [this, alive](int, std::string_view) {
    if (!alive.expired()) FetchRecord();
  };
  http_->GetBytes(
      address,
      [this, alive, name, address, walked, end](std::string text) {
        if (alive.expired()) return;
        http_->GetBytes(
            address + ".sig",
            [this, alive, name, walked, text = std::move(text)](std::string signatures) {
              if (alive.expired()) return;
              std::string why;
              if (!trust_.OfferRoot(text, signatures, &why)) {
                Log::Error("refused " + name + ": " + why);
                result_.refusedRoots.emplace_back(name, why);
                FetchRecord();
                return;
              }
              NextRoot(walked + 1);
            },
            [this, alive, name](int, std::string_view) {
              if (alive.expired()) return;
              Log::Error("refused " + name + ": unsigned: its .sig could not be fetched");
              result_.refusedRoots.emplace_back(name, "unsigned: its .sig could not be fetched");
              FetchRecord();
            },
            {}, kMaxSignatureBytes);
      },
      end, {}, kMaxRecordBytes);
}

void VersionRecordFetch::FetchRecord() {
  const std::string address = root_ + "/" + recordName_;
  std::weak_ptr<char> alive = alive_;
  http_->GetBytes(
      address,
      [this, alive, address](std::string text) {
        if (alive.expired()) return;
        if (text.empty()) {
          Finish(std::move(result_));
          return;
        }
        result_.text = std::move(text);
        http_->GetBytes(
            address + ".sig",
            [this, alive](std::string signatures) {
              if (alive.expired()) return;
              result_.verdict = trust_.CheckRecord(result_.text, signatures, appMainVersion_);
              result_.outcome = result_.verdict.admitted() ? Outcome::Admitted : Outcome::Refused;
              Finish(std::move(result_));
            },
            [this, alive](int, std::string_view) {
              if (alive.expired()) return;
              result_.verdict.refusal = UpdateTrust::Refusal::Unsigned;
              result_.verdict.reason = "unsigned: its signature " + recordName_ + ".sig could not be fetched";
              result_.outcome = Outcome::Refused;
              Finish(std::move(result_));
            },
            {}, kMaxSignatureBytes);
      },
      [this, alive, address](int status, std::string_view error) {
        if (alive.expired()) return;
        std::string line = "下载失败 = " + address + " 错误码 = " + std::string(HttpRequestService::StatusName(status)) +
                           "," + std::to_string(status);
        if (!error.empty()) line += " (" + std::string(error) + ")";
        Log::Error(line);
        Finish(std::move(result_));
      },
      {}, kMaxRecordBytes);
}

void VersionRecordFetch::Finish(Result result) {
  busy_ = false;
  if (done_) {
    Done done = done_;
    done(std::move(result));
  }
}

}  // namespace framework
