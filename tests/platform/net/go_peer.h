#pragma once
// GoPeer: real peers written apart from the project, built from the packaged Go kcp sources (GOPATH
// mode) into a temporary folder. One program, one role per run (raw kcp segments: no crypt, no FEC):
//   kcp-echo ADDR    kcp server: every message read is written back
//   kcp-sink ADDR    kcp server that accepts and never reads
//   kcp-flood ADDR   kcp client (conversation 1) that sends echo requests (id 1, 16 KB) for ever and
//                    never reads
//   tcp-echo ADDR    tcp echo server on one core (GOMAXPROCS 1), every byte read written back
//   kcp-load ADDR SESSIONS MESSAGES SIZE PIPELINED
//                    kcp clients: each session sends MESSAGES echo requests of SIZE bytes, one at a
//                    time or (PIPELINED 1) all at once, and waits for as many bytes back; prints
//                    "done COMPLETED P50_US P99_US" over every message's round trip
// A server prints "listening HOST:PORT" once it listens. Header-only (tests and benchmarks).

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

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
	"sort"
	"strconv"
	"sync"
	"time"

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
	case "kcp-load":
		sessions, _ := strconv.Atoi(os.Args[3])
		messages, _ := strconv.Atoi(os.Args[4])
		size, _ := strconv.Atoi(os.Args[5])
		pipelined := os.Args[6] == "1"
		var mu sync.Mutex
		var rtts []float64
		completed := 0
		var wg sync.WaitGroup
		for i := 0; i < sessions; i++ {
			wg.Add(1)
			go func() {
				defer wg.Done()
				s, err := kcp.DialWithOptions(addr, nil, 0, 0)
				if err != nil {
					return
				}
				defer s.Close()
				tune(s)
				s.SetReadDeadline(time.Now().Add(120 * time.Second))
				request := make([]byte, size)
				body := size - 4
				request[1], request[2], request[3], request[7] = 0x7F, byte(body>>8), byte(body), 1
				buffer := make([]byte, 65536)
				local := make([]float64, 0, messages)
				// The writer runs beside the reader, so that answers never wait behind requests.
				times := make(chan time.Time, messages)
				answered := make(chan struct{}, messages)
				go func() {
					for next := 0; next < messages; next++ {
						if !pipelined && next > 0 {
							<-answered
						}
						times <- time.Now()
						if _, err := s.Write(request); err != nil {
							return
						}
					}
				}()
				got := 0
				for m := 0; m < messages; {
					n, err := s.Read(buffer)
					if err != nil {
						return
					}
					got += n
					for got >= size && m < messages {
						got -= size
						local = append(local, float64(time.Since(<-times).Microseconds()))
						answered <- struct{}{}
						m++
					}
				}
				mu.Lock()
				rtts = append(rtts, local...)
				completed++
				mu.Unlock()
			}()
		}
		wg.Wait()
		sort.Float64s(rtts)
		at := func(q float64) float64 {
			if len(rtts) == 0 {
				return 0
			}
			i := int(q * float64(len(rtts)))
			if i >= len(rtts) {
				i = len(rtts) - 1
			}
			return rtts[i]
		}
		fmt.Printf("done %d %.0f %.0f\n", completed, at(0.5), at(0.99))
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
  // Starts a client role against 127.0.0.1:`port`, with the role's further arguments.
  bool Dial(const std::filesystem::path& binary, const std::string& role, std::uint16_t port,
            const std::vector<std::string>& more = {}) {
    std::vector<std::string> argv = {binary.string(), role, "127.0.0.1:" + std::to_string(port)};
    argv.insert(argv.end(), more.begin(), more.end());
    return process_.Start(argv);
  }

  ChildProcess& process() { return process_; }

 private:
  ChildProcess process_;
};

}  // namespace nettest
