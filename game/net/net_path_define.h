#pragma once
// The remote roots of the two resource hosts, for the game-logic module:
// "{host base}/ZEPH/GameResourcesUpdate". The host bases are deployment settings ("boot.internalBase",
// "boot.overseaBase"); until Configure runs they are the offline placeholders.

#include <string>
#include <string_view>

namespace game {

class NetPathDefine {
 public:
  NetPathDefine() = delete;

  static std::string REMOTE_INTERNAL_ROOT_PATH;
  static std::string REMOTE_OVERSEA_ROOT_PATH;
  // The internal root.
  static std::string REMOTE_ROOT_PATH;

  static void Configure(std::string_view internalBase, std::string_view overseaBase);
  static std::string RootOf(std::string_view base);
};

}  // namespace game
