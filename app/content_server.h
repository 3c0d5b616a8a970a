#pragma once
// The designer's bench plays an unpublished content folder as a player would after publishing it:
// the folder is published (checked and signed with the development key, as zeph-publish does) into
// a temporary root, and the root is served on a loopback port by a process of its own, so that the
// runs start up against it through the whole update road. Main thread; fork before any thread.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace app {

class ContentServer {
 public:
  ContentServer() = default;
  ~ContentServer();
  ContentServer(const ContentServer&) = delete;
  ContentServer& operator=(const ContentServer&) = delete;

  // False, with `error` (a refusal of the publisher names the bad input), when the folder cannot be
  // published or served.
  bool Start(const std::filesystem::path& contentDir, std::string& error);
  // The host base address of the served root ("http://127.0.0.1:PORT").
  const std::string& base() const { return base_; }

 private:
  std::filesystem::path root_;
  pid_t pid_ = -1;
  std::string base_;
};

}  // namespace app
