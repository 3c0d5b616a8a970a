// The download queue, the one-shot request service and the update's own bookkeeping (progress,
// speed, the no-start-file path), against a client whose answers the test gives by hand.

#include <gtest/gtest.h>

#include <thread>

#include "framework/core/update/asset_bundle_res_update.h"
#include "framework/core/update/http_request_service.h"
#include "framework/core/update/request_task_queue_service.h"
#include "platform/io/gzip.h"
#include "platform/io/writable_store.h"
#include "tests/framework/console_capture.h"
#include "tests/framework/update/scripted_http_client.h"
#include "tests/framework/update/update_test_env.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace framework;
namespace fs = std::filesystem;
using updatetest::HttpScript;
using updatetest::ScriptedHttpClient;

// Drives the task queue, the request service and the update without a network or a server. The
// clients made here record their requests in one shared HttpScript, and the test answers them by
// URL ending. An answer runs the callbacks inside the call, on the test's thread, so the next
// request is already open when it returns and order can be checked without waiting.
// UpdateBookkeeping adds a data folder and a clock moved by hand; there, just the background
// commit of a bundle needs real time.
class QueueTest : public updatetest::CleanState {
 protected:
  std::shared_ptr<HttpScript> script = std::make_shared<HttpScript>();
  std::unique_ptr<platform::IHttpClient> Client() { return std::make_unique<ScriptedHttpClient>(script); }
};

// Matches any part of a line, so callers pass the level and the start of the message and leave the
// rest open.
bool HasLine(const frameworktest::ConsoleCapture& log, std::string_view text) {
  for (const auto& line : log.lines())
    if (line.text.find(text) != std::string::npos) return true;
  return false;
}

TEST_F(QueueTest, RunsOneTaskAtATimeAndCollectsFailures) {
  RequestTaskQueueService queue(Client());
  std::vector<std::string> completed;
  // Two levels: the outer one tells whether the end callback ran at all, the inner one holds its
  // error text and is empty on success.
  std::optional<std::optional<std::string>> finished;
  auto done = [&](const std::string& url, DownloadTaskData& data, const ObjectRef&) {
    completed.push_back(url + "=" + std::string(data.bytes()));
    // A completion callback can still turn a finished download into a failure, as a hash check
    // would; "/c" below goes this way.
    if (data.bytes() == "reject") data.Fail("check failed");
  };
  frameworktest::ConsoleCapture log;
  // An empty address is logged and not queued, so the count below is 4 and not 5.
  queue.AddTask("", DownloadResType::ByteArray, done);
  EXPECT_TRUE(HasLine(log, "[Warning] ==> 请求路径不能为空"));
  queue.AddTask("http://h/a", DownloadResType::ByteArray, done)
      .AddTask("http://h/b", DownloadResType::StringContent, done)
      .AddTask("http://h/c", DownloadResType::ByteArray, done)
      .AddTask("http://h/d", DownloadResType::ByteArray, done);
  EXPECT_EQ(queue.TaskCount(), 4u);
  std::vector<DownloadUpdateInfo> progress;
  queue.SetCallBack([&](const DownloadUpdateInfo& info) { progress.push_back(info); },
                    [&](const std::optional<std::string>& error) { finished = error; });
  queue.StartDownload();

  ASSERT_EQ(script->open(), 1u);  // strictly one request at a time
  auto a = script->Find("/a");
  ASSERT_TRUE(a);
  HttpScript::Chunk(*a, "he", 40);
  EXPECT_EQ(progress.back().CurrentProgress, 40);
  // currentFrameSize is the size of this chunk alone, not a running total: 2 for "he", then 3 for
  // "llo".
  EXPECT_EQ(progress.back().currentFrameSize, 2);
  EXPECT_EQ(progress.back().CurrentIndex, 1);
  EXPECT_EQ(progress.back().TaskQueueCount, 4);
  EXPECT_EQ(progress.back().FileName, "a");
  HttpScript::Body(*a, "llo");
  EXPECT_EQ(progress.back().CurrentProgress, 100);
  EXPECT_EQ(progress.back().currentFrameSize, 3);

  auto b = script->Find("/b");
  ASSERT_TRUE(b);
  // StringContent goes through GetText, so it has to be answered with Text() and not with chunks.
  EXPECT_TRUE(b->text);
  HttpScript::Text(*b, 404, "missing");
  // Each answer opens the next request before it returns. Looking up "/c" any earlier would give
  // null, and so would a change in the order of these lines.
  HttpScript::Body(*script->Find("/c"), "reject");
  HttpScript::Fail(*script->Find("/d"), 0, "connection reset");

  // The callback runs for transfers that succeeded, including the one it rejects itself; the 404
  // and the reset never reach it.
  EXPECT_EQ(completed, (std::vector<std::string>{"http://h/a=hello", "http://h/c=reject"}));
  ASSERT_TRUE(finished.has_value());
  ASSERT_TRUE(finished->has_value());
  // One failure does not end the queue. The failures are gathered and reported together at the
  // end; "/c" shows status 200, since its transfer was fine and its check was not.
  EXPECT_EQ(**finished,
            "http://h/b下载失败[404]; http://h/c下载失败[200] check failed; http://h/d下载失败[0] connection reset");
  EXPECT_FALSE(queue.running());
}

TEST_F(QueueTest, CompletesWithNoErrorAndStopsWithoutCallbacks) {
  RequestTaskQueueService queue(Client());
  std::optional<std::optional<std::string>> finished;
  int completions = 0;
  auto done = [&](const std::string&, DownloadTaskData&, const ObjectRef&) { ++completions; };
  // An empty progress callback is allowed.
  queue.SetCallBack({}, [&](const std::optional<std::string>& error) { finished = error; });
  queue.AddTask("http://h/1", DownloadResType::ByteArray, done).StartDownload();
  HttpScript::Body(*script->Find("/1"), "x");
  ASSERT_TRUE(finished.has_value());
  // The end callback ran, and with no error text.
  EXPECT_FALSE(finished->has_value());

  finished.reset();
  // A queue that has run to its end takes new tasks and can be started again.
  queue.AddTask("http://h/2", DownloadResType::ByteArray, done).AddTask("http://h/3", DownloadResType::ByteArray, done);
  queue.StartDownload();
  auto two = script->Find("/2");
  ASSERT_TRUE(two);
  // Stopped with "/2" open and "/3" waiting: both tasks are dropped, the client is aborted, and
  // neither the completion nor the end callback runs. The one completion counted below is from the
  // first run.
  queue.StopDownload();
  EXPECT_EQ(queue.TaskCount(), 0u);
  EXPECT_GE(script->aborts, 1);
  EXPECT_EQ(script->Find("/3"), nullptr);
  EXPECT_FALSE(finished.has_value());
  EXPECT_EQ(completions, 1);
}

TEST_F(QueueTest, RunsAsManyTasksAsTheClientTakesAndStartsTheNextAsOneEnds) {
  // The queue takes its width from the client's parallelRequests(), here 3.
  RequestTaskQueueService queue(std::make_unique<ScriptedHttpClient>(script, 3));
  std::vector<std::string> events;
  int64_t bytes = 0;
  auto done = [&](const std::string& url, DownloadTaskData& data, const ObjectRef&) {
    events.push_back("done " + url.substr(url.rfind('/') + 1) + "=" + std::string(data.bytes()));
  };
  queue.SetCallBack(
      [&](const DownloadUpdateInfo& info) {
        bytes += info.currentFrameSize;
        // Recorded next to the completions to pin the order within a task: progress 100 first,
        // then done.
        if (info.CurrentProgress == 100) events.push_back("100 " + info.FileName);
      },
      [&](const std::optional<std::string>& error) { events.push_back(error ? "end " + *error : "end"); });
  for (const char* name : {"1", "2", "3", "4", "5"}) queue.AddTask(std::string("http://h/") + name, DownloadResType::ByteArray, done);
  queue.StartDownload();
  EXPECT_EQ(script->open(), 3u);
  EXPECT_EQ(queue.UpdateInfo().CurrentIndex, 3);
  HttpScript::Chunk(*script->Find("/1"), "ab", 50);
  HttpScript::Body(*script->Find("/2"), "cd");  // a later task ends first: the fourth starts at once
  EXPECT_EQ(script->open(), 3u);
  ASSERT_TRUE(script->Find("/4"));
  EXPECT_FALSE(script->Find("/5"));
  // The end of "/1" frees a place and the fifth request opens. When "/3" fails next, nothing is
  // waiting any more.
  HttpScript::Body(*script->Find("/1"), "e");
  HttpScript::Fail(*script->Find("/3"), 503);
  HttpScript::Body(*script->Find("/4"), "f");
  // Two events each for tasks 2, 1 and 4. The failed "/3" adds none here and shows up only in the
  // final text.
  EXPECT_EQ(events.size(), 6u);  // not ended while the fifth runs
  HttpScript::Body(*script->Find("/5"), "gh");
  // Completions come in the order the transfers end, not in the order the tasks were added.
  EXPECT_EQ(events, (std::vector<std::string>{"100 2", "done 2=cd", "100 1", "done 1=abe", "100 4", "done 4=f",
                                              "100 5", "done 5=gh", "end http://h/3下载失败[503]"}));
  // "ab", "cd", "e", "f" and "gh" make 2 + 2 + 1 + 1 + 2 = 8. Counting the whole body again on the
  // final call would give more.
  EXPECT_EQ(bytes, 8);  // every byte of every task once
  EXPECT_FALSE(queue.running());
}

TEST_F(QueueTest, BundleTasksAreStoredUnderTheAddressLessItsBaseAndOpened) {
  testsupport::TempDir dir;
  platform::WritableStore store(dir.path());
  RequestTaskQueueService queue(Client());
  queue.SetAssetBundleStore(&store, "http://h/base");
  std::vector<std::string> assets;
  std::optional<std::optional<std::string>> finished;
  auto done = [&](const std::string&, DownloadTaskData& data, const ObjectRef&) {
    // The bundle is already opened when the callback runs. For the two tasks that fail the
    // callback must not run, or this assertion would fail the test.
    ASSERT_TRUE(data.bundle());
    assets = data.bundle()->Names();
  };
  queue.SetCallBack({}, [&](const std::optional<std::string>& error) { finished = error; });
  queue.AddTask("http://h/base/sub/a.dat", DownloadResType::AssetBundle, done)
      .AddTask("http://h/base/../../escape.dat", DownloadResType::AssetBundle, done)
      .AddTask("http://h/base/junk.dat", DownloadResType::AssetBundle, done)
      .StartDownload();
  const std::string bundle = updatetest::BundleBytes({{"x/one.json", "1"}});
  HttpScript::Body(*script->Find("/sub/a.dat"), bundle);
  // Answered with a good archive, so nothing but its path can make this task fail.
  HttpScript::Body(*script->Find("/escape.dat"), bundle);
  HttpScript::Body(*script->Find("/junk.dat"), "not a bundle");
  EXPECT_EQ(assets, std::vector<std::string>{"x/one.json"});
  EXPECT_EQ(store.ReadAll("sub/a.dat"), bundle);
  ASSERT_TRUE(finished && *finished);
  EXPECT_NE((*finished)->find("escape.dat下载失败"), std::string::npos);  // a path out of the store
  EXPECT_NE((*finished)->find("junk.dat下载失败[200] not a bundle"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escape.dat"));
}

TEST_F(QueueTest, StringServiceReportsFailuresAndAlwaysAnswers) {
  HttpRequestService service(Client());
  frameworktest::ConsoleCapture log;
  std::vector<std::optional<std::string>> answers;
  auto keep = [&](const std::optional<std::string>& text) { answers.push_back(text); };
  // An empty address makes no request and no callback: the three answers counted below belong to
  // the three calls that follow.
  service.GetString("", keep);
  EXPECT_TRUE(script->requests.empty());
  service.GetString("http://h/v.dat", keep);
  service.GetString("http://h/empty.dat", keep);
  service.GetString("http://h/ok.dat", keep);
  HttpScript::Text(*script->Find("/v.dat"), 404, "");
  HttpScript::Text(*script->Find("/empty.dat"), 200, "");
  HttpScript::Text(*script->Find("/ok.dat"), 200, "{}");
  ASSERT_EQ(answers.size(), 3u);
  // A failed request answers with no value, while an empty body with status 200 answers with an
  // empty string; callers can tell the two apart.
  EXPECT_FALSE(answers[0]);
  EXPECT_EQ(answers[1], std::optional<std::string>(""));
  EXPECT_EQ(answers[2], std::optional<std::string>("{}"));
  EXPECT_TRUE(HasLine(log, "[Error] ==> 下载失败 = http://h/v.dat 错误码 = NotFound,404"));

  int failures = 0;
  int lastStatus = -1;
  std::vector<int> percents;
  // The first callback is the success one and must not run, since the request ends with 503 after
  // half of its body.
  service.GetBytes("http://h/b", [](std::string) { FAIL(); }, [&](int status, std::string_view) {
        ++failures;
        lastStatus = status;
      }, [&](int p) { percents.push_back(p); });
  auto b = script->Find("/b");
  HttpScript::Chunk(*b, "ab", 50);
  HttpScript::Fail(*b, 503);
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(lastStatus, 503);
  // The failure adds no progress report of its own.
  EXPECT_EQ(percents, std::vector<int>{50});
}

// The update over a scripted server with one start bundle of 10 000 bytes.
class UpdateBookkeeping : public QueueTest {
 protected:
  testsupport::TempDir dir;
  platform::WritableStore store{dir.path()};
  // The update reads this through a lambda at each call, so moving it moves the update's time. It
  // is separate from the timer service: Tick() fires timers but does not change it, and a test has
  // to step both.
  std::chrono::steady_clock::time_point now{};
  std::string bundle = std::string(10000, 'b');

  std::unique_ptr<AssetBundleResUpdate> MakeUpdate() {
    // The client factory and the clock capture the fixture, so the update must not outlive the
    // test body that holds it.
    auto update = std::make_unique<AssetBundleResUpdate>(
        store, nullptr, [this] { return Client(); }, platform::TimerService::Instance(), ResUpdateSettings{},
        [this] { return now; });
    update->Init();
    return update;
  }
  // The update must have asked for the list already. Its answer is processed inside this call, so
  // the bundle requests that follow from it are open on return.
  void AnswerList(const std::vector<AssetBundleVersionItem>& items) {
    auto list = script->Find("/Windows/version.bytes");
    ASSERT_TRUE(list);
    HttpScript::Body(*list, platform::GzipDeflate(updatetest::ListJson(items)));
  }
};

TEST_F(UpdateBookkeeping, SpeedCountsWholeKilobytesPerElapsedSecondFromTheFirstTick) {
  auto update = MakeUpdate();
  std::vector<float> progress;
  update->DownloadProgressCallback = [&](const AssetBundleUpdateProgressInfo& info) { progress.push_back(info.Progress); };
  update->UpdateGameResources("http://h/root");
  AnswerList({updatetest::EntryFor("big", bundle, AssetPathType::persisent)});
  // A bundle's file name is its name, a dollar sign, the MD5 of its bytes and ".dat".
  auto big = script->Find("big$" + platform::Md5Hex(bundle) + ".dat");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->maxBytes, bundle.size());  // the body is capped by its listed size

  HttpScript::Chunk(*big, std::string_view(bundle).substr(0, 3000), 30);
  EXPECT_EQ(update->updateProgressInfo().Speed, 0.0f);  // before the first tick
  now += std::chrono::milliseconds(300);                // a quick start: elapsed still counts as 1 s
  platform::TimerService::Instance().Tick(1.0);
  EXPECT_EQ(update->updateProgressInfo().Speed, 2.0f);  // 3000 B → 2 whole KB in 1 s

  // From 3000 to 9990 bytes, which leaves the last 10 for the final call. 9990 / 1024 is 9.8, cut
  // to 9, and over the 3 s since the start that gives 3.
  HttpScript::Chunk(*big, std::string_view(bundle).substr(3000, 6990), 99);
  now += std::chrono::milliseconds(2700);  // 3 s since the start
  platform::TimerService::Instance().Tick(1.0);
  EXPECT_EQ(update->updateProgressInfo().Speed, 3.0f);  // 9990 B → 9 KB over 3 s

  HttpScript::Body(*big, std::string_view(bundle).substr(9990));
  EXPECT_EQ(update->allBytesSize(), 10000);  // the final call's bytes are counted once
  // With all bundle bytes received the bar stands at 0.95 and not at 1.
  EXPECT_FLOAT_EQ(progress.back(), 0.95f);
  // A checked bundle waits in the write batch for others a quarter of a second, then is committed
  // in the background and counted once that commit has ended.
  const std::string stored =
      AssetBundleResUpdate::GetFileLocalPath(updatetest::EntryFor("big", bundle, AssetPathType::persisent));
  EXPECT_FALSE(store.Exists(stored));
  EXPECT_TRUE(update->storedFiles().empty());
  // Tick() runs the timer that closes the batch, and the short sleep gives the background commit
  // real time. The loop gives up after 1000 rounds, about 5 seconds.
  for (int i = 0; i < 1000 && update->storedFiles().empty(); ++i) {
    platform::TimerService::Instance().Tick(0.25);
    if (update->storedFiles().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(store.Exists(stored));
  EXPECT_EQ(update->storedFiles(), std::vector<std::string>{stored});

  auto manifest = script->Find("/Windows/manifest.bytes");
  ASSERT_TRUE(manifest);
  HttpScript::Body(*manifest, updatetest::BundleBytes({{"manifest.json", R"({"bundles": {}})"}}));
  EXPECT_LE(progress.back(), 0.95f);  // the manifest's bytes are not in the total
  EXPECT_EQ(update->phase(), AssetBundleResUpdate::Phase::StartDone);
  // Held to show that the figure freezes: were the timer still running, 9 KB over the 8 s now
  // passed would bring it down to about 1.
  const float speed = update->updateProgressInfo().Speed;
  now += std::chrono::seconds(5);
  platform::TimerService::Instance().Tick(1.0);
  EXPECT_EQ(update->updateProgressInfo().Speed, speed);  // the timer ended with the download
}

TEST_F(UpdateBookkeeping, NoStartFilesEndsAtOnceWithoutTheManifest) {
  auto update = MakeUpdate();
  updatetest::EventCounter success(AssetBundleDefine::EVENT_UPDATE_SUCCESS_ON_GAMESTART);
  update->UpdateGameResources("http://h/root");
  AnswerList({updatetest::EntryFor("play", bundle, AssetPathType::gameingLoad),
              updatetest::EntryFor("packaged", "p", AssetPathType::streamAssets)});
  // The event comes while the list is being answered; there is no download to wait for.
  EXPECT_EQ(success.count(), 1);
  EXPECT_EQ(script->open(), 0u);
  // The list was the only request. With no signed record and no start file to fetch, the manifest
  // is not asked for.
  EXPECT_EQ(script->requests.size(), 1u);
  EXPECT_EQ(update->downloadInfo().GetDownloadList(AssetPathType::gameingLoad).size(), 1u);
  // 10000 bytes are 9.8 KB, shown as whole kilobytes.
  EXPECT_EQ(update->downloadInfo().DownloadSizeCountDes, "9k");
}

TEST_F(UpdateBookkeeping, RefusedNamesAreNeverRequested) {
  auto update = MakeUpdate();
  frameworktest::ConsoleCapture log;
  auto evil = updatetest::EntryFor("../../outside", bundle, AssetPathType::persisent);
  auto badMd5 = updatetest::EntryFor("x", bundle, AssetPathType::persisent);
  // The hash is part of the file name, so it can carry path steps just as the name can and has to
  // be checked as well.
  badMd5.MD5 = "../../../../../../../../etc/pass";
  update->UpdateGameResources("http://h/root");
  AnswerList({evil, badMd5, updatetest::EntryFor("good", "g", AssetPathType::persisent)});
  for (const auto& r : script->requests) {
    EXPECT_EQ(r->url.find(".."), std::string::npos) << r->url;
  }
  // A refused entry is skipped and logged; the rest of the list is still used.
  EXPECT_TRUE(script->Find("good$" + platform::Md5Hex("g") + ".dat"));
  EXPECT_TRUE(HasLine(log, "resource list entry refused"));
}

TEST_F(UpdateBookkeeping, ListChecksStopTheUpdateAndKeepTheStoredList) {
  // A list unlike any answer below, so an overwrite would show.
  const std::string stored = updatetest::ListJson({updatetest::EntryFor("old", "o", AssetPathType::persisent)});
  const std::string listRel = AssetBundleDefine::LocalPath(AssetBundleDefine::VERSION_FILE);
  ASSERT_TRUE(store.Write(listRel, stored));
  const std::string good = updatetest::ListJson({});
  struct Case {
    std::string body;
    std::optional<std::string> sha;
    int failStatus;  // 0: answer the body
    std::string error;
  };
  // The cases follow the list through its steps: the download, an empty body, the unpacking, an
  // archive of empty text, JSON without the expected content, and last a well-formed list whose
  // signed hash is not its own.
  const std::vector<Case> cases = {
      {"", std::nullopt, 404, "Version文件下载失败 error code = 404"},
      {"", std::nullopt, 0, "Version文件下载失败"},
      {"not gzip", std::nullopt, 0, "Version文件解析失败"},
      {platform::GzipDeflate(""), std::nullopt, 0, "Version文件解析失败"},
      {platform::GzipDeflate("{\"no\": 1}"), std::nullopt, 0, "version文件转换失败"},
      {platform::GzipDeflate(good), std::string(64, '0'), 0, "Version文件校验失败"},
  };
  for (const auto& c : cases) {
    auto update = MakeUpdate();
    updatetest::EventCounter success(AssetBundleDefine::EVENT_UPDATE_SUCCESS_ON_GAMESTART);
    frameworktest::ConsoleCapture log;
    update->UpdateGameResources("http://h/root", c.sha);
    // The rounds share one script and one address. Find() passes over answered requests, so this
    // is the request of the present round.
    auto list = script->Find("/Windows/version.bytes");
    ASSERT_TRUE(list);
    if (c.failStatus) {
      HttpScript::Fail(*list, c.failStatus);
    } else {
      HttpScript::Body(*list, c.body);
    }
    EXPECT_EQ(update->phase(), AssetBundleResUpdate::Phase::Stopped) << c.error;
    EXPECT_TRUE(HasLine(log, "[Error] ==> " + c.error)) << c.error;
    EXPECT_EQ(success.count(), 1) << c.error << ": the start goes on with what is stored";
    EXPECT_EQ(store.ReadAll(listRel), stored) << c.error;
  }
  auto update = MakeUpdate();
  frameworktest::ConsoleCapture log;
  // An empty address is logged and starts nothing, and the same update can still be started
  // properly right after.
  update->UpdateGameResources("");
  EXPECT_TRUE(HasLine(log, "[Error] ==> 远程资源下载路径为空，无法下载"));

  // The hash is taken over the plain list text, although the body is sent gzipped. This empty list
  // names no start files, so its answer alone brings the update to StartDone and replaces the
  // stored list.
  update->UpdateGameResources("http://h/root", SignedResources(platform::Sha256Hex(good)));
  HttpScript::Body(*script->Find("/Windows/version.bytes"), platform::GzipDeflate(good));
  EXPECT_EQ(update->phase(), AssetBundleResUpdate::Phase::StartDone);
  EXPECT_EQ(store.ReadAll(listRel), good);
}

}  // namespace
