// zeph-game-server [--host 127.0.0.1] [--tcp-port N] [--kcp-port N] [--kcp-conv N] [--verbose]
// Prints "zeph-game-server tcp=<port> kcp=<port>" once it listens; stops on SIGINT or SIGTERM.

#include <asio.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/game_server/game_server.h"

// Turns the command line into server options, builds the server on one I/O context and runs that
// context on the main thread until a signal stops it. Exit codes tell the outcomes apart: 2 for
// bad arguments, 1 for an exception during setup or running, 0 once run() returns.
int main(int argc, char** argv) {
  toolsgameserver::GameServerOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    // Consumes the value by advancing i itself, so call it only when hasValue holds. The bound
    // keeps the later cast lossless: 65536 exits with 2 instead of wrapping to port 0.
    auto number = [&](unsigned long max) -> unsigned long {
      const unsigned long v = std::strtoul(argv[++i], nullptr, 10);
      if (v > max) {
        std::fprintf(stderr, "zeph-game-server: %s out of range\n", std::string(arg).c_str());
        std::exit(2);
      }
      return v;
    };
    if (arg == "--host" && hasValue) options.host = argv[++i];
    else if (arg == "--tcp-port" && hasValue) options.tcpPort = static_cast<std::uint16_t>(number(65535));
    else if (arg == "--kcp-port" && hasValue) options.kcpPort = static_cast<std::uint16_t>(number(65535));
    else if (arg == "--kcp-conv" && hasValue) options.kcpConv = static_cast<std::uint32_t>(number(0xFFFFFFFFul));
    else if (arg == "--verbose") options.verbose = true;
    else {
      std::fprintf(stderr, "usage: zeph-game-server [--host H] [--tcp-port N] [--kcp-port N] [--kcp-conv N] [--verbose]\n");
      return 2;
    }
  }
  try {
    asio::io_context io;
    toolsgameserver::GameServer server(io, options);
    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&io](const asio::error_code&, int) { io.stop(); });
    std::printf("zeph-game-server tcp=%u kcp=%u\n", server.tcpPort(), server.kcpPort());
    // run() blocks and piped stdout is buffered, so without the flush a parent process would wait
    // for the ports in vain.
    std::fflush(stdout);
    io.run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zeph-game-server: %s\n", e.what());
    return 1;
  }
  return 0;
}
