// zeph-game-server [--host 127.0.0.1] [--tcp-port N] [--kcp-port N] [--kcp-conv N] [--verbose] [--quiet]
//                  [--max-connections N] [--max-output-bytes N] [--max-kcp-sessions N]
//                  [--kcp-send-queue-bytes N] [--idle-timeout-ms N] [--handshake-timeout-ms N]
// Prints "zeph-game-server tcp=<port> kcp=<port>" once it listens; logs each connection event on
// standard error; on SIGINT or SIGTERM writes what clients are owed, closes everything and exits 0.

#include <asio.hpp>

#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/game_server/game_server.h"

namespace {

constexpr const char* kUsage =
    "usage: zeph-game-server [--host H] [--tcp-port N] [--kcp-port N] [--kcp-conv N] [--verbose] [--quiet]\n"
    "                        [--max-connections N] [--max-output-bytes N] [--max-kcp-sessions N]\n"
    "                        [--kcp-send-queue-bytes N] [--idle-timeout-ms N] [--handshake-timeout-ms N]\n";

}  // namespace

int main(int argc, char** argv) {
  toolsgameserver::GameServerOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    // Takes the value after the option by moving the loop's own i onto it, so it may be called
    // only once hasValue has shown that argv[i + 1] exists. It returns only for a number inside
    // the bounds, which is what makes the narrowing casts below lossless.
    auto number = [&](unsigned long long min, unsigned long long max) -> unsigned long long {
      const char* text = argv[++i];
      char* end = nullptr;
      errno = 0;
      const unsigned long long v = std::strtoull(text, &end, 10);
      // strtoull accepts a leading minus and wraps the result, so "-18446744073709551615" would
      // come back as 1; hence the test on the first character. The test on *end refuses trailing
      // text such as "80x", and errno catches a value too large for the type.
      if (*text == '\0' || *end != '\0' || *text == '-' || errno != 0 || v < min || v > max) {
        std::fprintf(stderr, "zeph-game-server: %s wants a whole number from %llu to %llu, not \"%s\"\n",
                     std::string(arg).c_str(), min, max, text);
        std::exit(2);
      }
      return v;
    };
    // 2^40 milliseconds is about 34.8 years, or 1.1e18 nanoseconds, which still fits a signed
    // 64-bit count.
    constexpr unsigned long long kBig = 1ull << 40;
    if (arg == "--host" && hasValue) options.host = argv[++i];
    else if (arg == "--tcp-port" && hasValue) options.tcpPort = static_cast<std::uint16_t>(number(0, 65535));
    else if (arg == "--kcp-port" && hasValue) options.kcpPort = static_cast<std::uint16_t>(number(0, 65535));
    else if (arg == "--kcp-conv" && hasValue) options.kcpConv = static_cast<std::uint32_t>(number(0, 0xFFFFFFFFull));
    else if (arg == "--max-connections" && hasValue) options.maxConnections = number(1, kBig);
    else if (arg == "--max-output-bytes" && hasValue) options.maxOutputBytes = number(1, kBig);
    else if (arg == "--max-kcp-sessions" && hasValue) options.maxKcpSessions = number(1, kBig);
    else if (arg == "--kcp-send-queue-bytes" && hasValue) options.kcpSendQueueBytes = number(65536, kBig);
    else if (arg == "--idle-timeout-ms" && hasValue) options.idleTimeout = std::chrono::milliseconds(number(1, kBig));
    else if (arg == "--handshake-timeout-ms" && hasValue) options.handshakeTimeout = std::chrono::milliseconds(number(1, kBig));
    else if (arg == "--verbose") options.verbose = true;
    else if (arg == "--quiet") options.logEvents = false;
    else {
      // Also reached when an option that needs a value is the last argument, because hasValue is
      // then false.
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  try {
    asio::io_context io(1);
    toolsgameserver::GameServer server(io, options);
    asio::signal_set signals(io, SIGINT, SIGTERM);
    // The pending wait keeps io.run() from returning while there is nothing else to do. Shutdown
    // runs inside io.run(), on the same thread as the other handlers, so it needs no lock.
    signals.async_wait([&server](const asio::error_code& ec, int) {
      if (!ec) server.Shutdown();
    });
    std::printf("zeph-game-server tcp=%u kcp=%u\n", server.tcpPort(), server.kcpPort());
    // Into a pipe stdout is usually buffered in blocks, so without the flush a parent process
    // waiting for the ports would not see the line while the server runs.
    std::fflush(stdout);
    io.run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zeph-game-server: %s\n", e.what());
    return 1;
  }
  return 0;
}
