#pragma once
// GoKcpEcho: a kcp echo server built from the packaged Go kcp sources (GOPATH mode) into a temporary
// folder and run as a real peer: raw kcp segments (no crypt, no FEC), every message read is written
// back. Header-only.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/platform/net/child_process.h"

namespace nettest {

class GoKcpEcho {
 public:
  // Builds the server under `folder`; empty when built, else why not (no go, no kcp sources, build failed).
  static std::string Build(const std::filesystem::path& folder, std::filesystem::path* binary) {
    const std::string go = FindProgram("go");
    if (go.empty()) return "go (golang-go) is not installed";
    if (!std::filesystem::exists("/usr/share/gocode/src/github.com/xtaci/kcp-go"))
      return "the Go kcp sources (golang-github-xtaci-kcp-dev) are not installed";
    const auto src = folder / "gopath" / "src" / "kcpecho";
    std::filesystem::create_directories(src);
    std::ofstream(src / "main.go") << R"(package main

import (
	"fmt"
	"os"

	kcp "github.com/xtaci/kcp-go"
)

func main() {
	listener, err := kcp.ListenWithOptions(os.Args[1], nil, 0, 0)
	if err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
	fmt.Printf("listening %s\n", listener.Addr().String())
	for {
		session, err := listener.AcceptKCP()
		if err != nil {
			return
		}
		session.SetNoDelay(1, 10, 2, 1)
		session.SetWindowSize(128, 128)
		go func(s *kcp.UDPSession) {
			buffer := make([]byte, 65536)
			for {
				n, err := s.Read(buffer)
				if err != nil {
					return
				}
				if _, err := s.Write(buffer[:n]); err != nil {
					return
				}
			}
		}(session)
	}
}
)";
    *binary = folder / "kcpecho";
    const int rc = RunQuietly({go, "build", "-o", binary->string(), "kcpecho"},
                              {"GO111MODULE=off", "GOPATH=" + (folder / "gopath").string() + ":/usr/share/gocode",
                               "GOCACHE=" + (folder / "gocache").string(), "GOFLAGS=", "CGO_ENABLED=0"});
    if (rc != 0 || !std::filesystem::exists(*binary)) return "go build of the kcp echo server failed";
    return {};
  }

  // Starts the built server on 127.0.0.1 and answers its port; none when it did not come up.
  std::optional<std::uint16_t> Start(const std::filesystem::path& binary, std::uint16_t port) {
    if (!process_.Start({binary.string(), "127.0.0.1:" + std::to_string(port)})) return std::nullopt;
    const auto line = process_.ReadLine(std::chrono::seconds(10));
    if (!line || line->rfind("listening ", 0) != 0) return std::nullopt;
    return static_cast<std::uint16_t>(std::stoi(line->substr(line->rfind(':') + 1)));
  }

 private:
  ChildProcess process_;
};

}  // namespace nettest
