/*
 * Forms each resource root from a host base plus one fixed suffix, first at static initialisation
 * and again in Configure.
 */
#include "game/net/net_path_define.h"

namespace game {

std::string NetPathDefine::RootOf(std::string_view base) { return std::string(base) + "/ZEPH/GameResourcesUpdate"; }

std::string NetPathDefine::REMOTE_INTERNAL_ROOT_PATH = NetPathDefine::RootOf("http://127.0.0.1:1/cdn");
std::string NetPathDefine::REMOTE_OVERSEA_ROOT_PATH = NetPathDefine::RootOf("http://127.0.0.1:1/oversea/cdn");
// Initialised in file order, so this copy must stay below the internal root it reads.
std::string NetPathDefine::REMOTE_ROOT_PATH = NetPathDefine::REMOTE_INTERNAL_ROOT_PATH;

void NetPathDefine::Configure(std::string_view internalBase, std::string_view overseaBase) {
  REMOTE_INTERNAL_ROOT_PATH = RootOf(internalBase);
  REMOTE_OVERSEA_ROOT_PATH = RootOf(overseaBase);
  REMOTE_ROOT_PATH = REMOTE_INTERNAL_ROOT_PATH;
}

}  // namespace game
