#include "framework/boot/version_download.h"

#include <algorithm>
#include <cctype>

#include "framework/boot/boot_format.h"
#include "framework/boot/hotfix/faker_tools.h"
#include "framework/core/frame_define.h"
#include "framework/core/log/log.h"
#include "framework/core/update/install_set.h"
#include "framework/core/update/request_task_queue_service.h"
#include "platform/io/gzip.h"
#include "platform/io/hashes.h"
#include "platform/io/safe_name.h"

namespace framework {

namespace {

bool SameLowerHex(const std::string& a, const std::optional<std::string>& b) {
  return b && platform::SameHexDigest(a, *b);
}

uint64_t CapOf(std::optional<int64_t> signedSize, uint64_t fallback) {
  return signedSize ? static_cast<uint64_t>(std::max<int64_t>(*signedSize, 0)) : fallback;
}

}  // namespace

VersionDownload::VersionDownload(platform::WritableStore& store, std::unique_ptr<platform::IHttpClient> client)
    : store_(store), queue_(std::make_unique<RequestTaskQueueService>(std::move(client))) {}

// The queue's callbacks end with it.
VersionDownload::~VersionDownload() { queue_.reset(); }

bool VersionDownload::running() const { return queue_->running(); }

bool VersionDownload::Start(const std::string& root, const GameInfoConfig& remote, const GameInfoConfig& local,
                            std::function<void(const Outcome&)> done) {
  remote_ = remote;
  outcome_ = {};
  done_ = std::move(done);
  InstallSet(store_).Begin();
  queue_->SetCallBack({}, [this](const std::optional<std::string>& error) {
    if (error) outcome_.error = *error;
    if (done_) done_(outcome_);
  });
  if (local.CodeVersion != remote.CodeVersion)
    Queue(BootFormat("{0}/Code/{1}/{2}", {root, remote.CodeVersion.value_or(""), "Hotfix.bytes"}), remote.CodeGzSize,
          &VersionDownload::CodeComplete);
  if (local.DBVersion != remote.DBVersion)
    Queue(BootFormat("{0}/Database/{1}/{2}", {root, remote.DBVersion.value_or(""), "RnDatabase.db"}), remote.DBGzSize,
          &VersionDownload::DatabaseComplete);
  if (queue_->TaskCount() == 0) return false;
  queue_->StartDownload();
  return true;
}

void VersionDownload::Queue(const std::string& address, std::optional<int64_t> signedGzSize,
                            void (VersionDownload::*complete)(DownloadTaskData&)) {
  // Capped, and timed, by the size the record signs.
  platform::HttpRequestOptions options;
  options.maxBytes = CapOf(signedGzSize, kMaxDownloadBytes);
  options.expectedBytes = signedGzSize ? static_cast<uint64_t>(std::max<int64_t>(*signedGzSize, 0)) : 0;
  queue_->AddTask(
      address, DownloadResType::ByteArray,
      [this, complete](const std::string&, DownloadTaskData& data, const ObjectRef&) { (this->*complete)(data); }, {},
      options);
}

std::optional<std::string> VersionDownload::Checked(const std::string& fileName, std::string_view gz,
                                                    const std::optional<std::string>& sha256,
                                                    const std::optional<std::string>& md5,
                                                    std::optional<int64_t> signedSize) {
  std::string why;
  auto bytes = platform::GzipInflate(gz, CapOf(signedSize, kMaxInflatedBytes), &why);
  if (!bytes) {
    outcome_.refused.emplace_back(fileName, "not a whole gzip file: " + why);
    return std::nullopt;
  }
  if (!SameLowerHex(platform::Sha256Hex(*bytes), sha256) || !SameLowerHex(platform::Md5Hex(*bytes), md5)) {
    outcome_.refused.emplace_back(fileName, "its hash differs from the version record's");
    return std::nullopt;
  }
  return bytes;
}

bool VersionDownload::Stage(DownloadTaskData& data, const std::string& fileName, std::string_view name,
                            std::string_view bytes) {
  std::string error;
  if (!InstallSet(store_).Stage(name, bytes, &error)) {
    data.Fail("cannot write " + std::string(name) + ": " + error);
    return false;
  }
  outcome_.staged.push_back(fileName);
  return true;
}

void VersionDownload::CodeComplete(DownloadTaskData& data) {
  auto image = Checked("Hotfix.bytes", data.bytes(), remote_.CodeSha256, remote_.CodeMd5, remote_.CodeSize);
  if (!image) return;
  const auto stored = FakerTools::Instance().Faker(std::move(image));
  if (!stored) {
    data.Fail("the module could not be put in its stored form");
    return;
  }
  if (Stage(data, "Hotfix.bytes", FrameDefine::DllName, *stored)) Log::Info("code 解压完成");
}

void VersionDownload::DatabaseComplete(DownloadTaskData& data) {
  auto db = Checked("RnDatabase.db", data.bytes(), remote_.DBSha256, remote_.DBMD5, remote_.DBSize);
  if (!db) return;
  if (Stage(data, "RnDatabase.db", FrameDefine::DatabaseName, *db)) Log::Info("data base 解压完成");
}

}  // namespace framework
