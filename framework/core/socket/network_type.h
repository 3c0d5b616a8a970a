/*
 * Names the two socket transports and gives their printable text.
 */
#pragma once

namespace framework {

enum class NetworkType { tcp = 0, kcp = 1 };

inline const char* NetworkTypeName(NetworkType type) { return type == NetworkType::kcp ? "kcp" : "tcp"; }

}  // namespace framework
