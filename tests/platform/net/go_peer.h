#pragma once
// GoPeer: real peers written apart from the project, built from the packaged Go kcp sources (GOPATH
// mode) into a temporary folder. One program, one role per run (raw kcp segments: no crypt, no FEC):
//   kcp-echo ADDR    kcp server: every message read is written back
//   kcp-sink ADDR    kcp server that accepts and never reads
//   kcp-flood ADDR   kcp client (conversation 1) that sends echo requests (id 1, 16 KB) for ever and
//                    never reads
//   tcp-echo ADDR    tcp echo server on one core (GOMAXPROCS 1), every byte read written back
// A server prints "listening HOST:PORT" once it listens. Header-only (tests and benchmarks).

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/platform/net/child_process.h"

namespace nettest {

class GoPeer {
 public:
  // Builds the program under `folder`; empty when built, else why not (no go, no kcp sources, build failed).
  static std::string Build(const std::filesystem::path& folder, std::filesystem::path* binary) {
    const std::string go = FindProgram("go");
    if (go.empty()) return "go (golang-go) is not installed";
    if (!std::filesystem::exists("/usr/share/gocode/src/github.com/xtaci/kcp-go"))
      return "the Go kcp sources (golang-github-xtaci-kcp-dev) are not installed";
    const auto src = folder / "gopath" / "src" / "zephpeer";
    std::filesystem::create_directories(src);
    std::ofstream(src / "main.go") << R"(package main

import (
	"fmt"
	"io"
	"net"
	"os"
	"runtime"

	kcp "github.com/xtaci/kcp-go"
)

func tune(s *kcp.UDPSession) {
	s.SetNoDelay(1, 10, 2, 1)
	s.SetWindowSize(128, 128)
}

func fail(err error) {
	fmt.Fprintln(os.Stderr, err)
	os.Exit(1)
}

func kcpServer(addr string, serve func(*kcp.UDPSession)) {
	listener, err := kcp.ListenWithOptions(addr, nil, 0, 0)
	if err != nil {
		fail(err)
	}
	fmt.Printf("listening %s\n", listener.Addr().String())
	for {
		session, err := listener.AcceptKCP()
		if err != nil {
			return
		}
		tune(session)
		go serve(session)
	}
}

func main() {
	role, addr := os.Args[1], os.Args[2]
	switch role {
	case "kcp-echo":
		kcpServer(addr, func(s *kcp.UDPSession) {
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
		})
	case "kcp-sink":
		kcpServer(addr, func(s *kcp.UDPSession) { select {} })
	case "kcp-flood":
		raddr, err := net.ResolveUDPAddr("udp", addr)
		if err != nil {
			fail(err)
		}
		conn, err := net.ListenUDP("udp", nil)
		if err != nil {
			fail(err)
		}
		// The conversation id the game server is configured with.
		s, err := kcp.NewConn3(1, raddr, nil, 0, 0, conn)
		if err != nil {
			fail(err)
		}
		tune(s)
		request := make([]byte, 16384)
		size := len(request) - 4
		request[1], request[2], request[3], request[7] = 0x7F, byte(size>>8), byte(size), 1
		for {
			if _, err := s.Write(request); err != nil {
				return
			}
		}
	case "tcp-echo":
		runtime.GOMAXPROCS(1)
		listener, err := net.Listen("tcp", addr)
		if err != nil {
			fail(err)
		}
		fmt.Printf("listening %s\n", listener.Addr().String())
		for {
			conn, err := listener.Accept()
			if err != nil {
				return
			}
			go func(c net.Conn) {
				defer c.Close()
				io.Copy(c, c)
			}(conn)
		}
	default:
		fail(fmt.Errorf("unknown role %s", role))
	}
}
)";
    *binary = folder / "zephpeer";
    const int rc = RunQuietly({go, "build", "-o", binary->string(), "zephpeer"},
                              {"GO111MODULE=off", "GOPATH=" + (folder / "gopath").string() + ":/usr/share/gocode",
                               "GOCACHE=" + (folder / "gocache").string(), "GOFLAGS=", "CGO_ENABLED=0"});
    if (rc != 0 || !std::filesystem::exists(*binary)) return "go build of the Go peer failed";
    return {};
  }

  // Starts a server role on 127.0.0.1:`port` (0: any) and answers its port; none when it did not come up.
  std::optional<std::uint16_t> Serve(const std::filesystem::path& binary, const std::string& role, std::uint16_t port) {
    if (!process_.Start({binary.string(), role, "127.0.0.1:" + std::to_string(port)})) return std::nullopt;
    const auto line = process_.ReadLine(std::chrono::seconds(10));
    if (!line || line->rfind("listening ", 0) != 0) return std::nullopt;
    return static_cast<std::uint16_t>(std::stoi(line->substr(line->rfind(':') + 1)));
  }
  // Starts a client role against 127.0.0.1:`port`.
  bool Dial(const std::filesystem::path& binary, const std::string& role, std::uint16_t port) {
    return process_.Start({binary.string(), role, "127.0.0.1:" + std::to_string(port)});
  }

  ChildProcess& process() { return process_; }

 private:
  ChildProcess process_;
};

}  // namespace nettest
