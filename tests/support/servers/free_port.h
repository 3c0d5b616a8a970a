#pragma once
// Loopback ports for the test servers.

namespace testsupport {

// A port on 127.0.0.1 that was free a moment ago (the kernel's pick); 0 when none could be had.
int PickFreeLoopbackPort();
// True once something accepts connections on 127.0.0.1:port.
bool LoopbackPortAccepts(int port);

}  // namespace testsupport
