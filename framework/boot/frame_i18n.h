#pragma once

#include <string_view>

namespace framework {

// Texts the start-up flow shows to the player or logs.
class FrameI18N {
 public:
  FrameI18N() = delete;

  // {0} = this try, {1} = tries in all. Not shown by the flow.
  static constexpr std::string_view 请求游戏版本重试 = "Try to request network {0}/{1}......";
  static constexpr std::string_view 游戏版本解析失败 = "游戏版本解析失败";
  // {0} = the download size text.
  static constexpr std::string_view 移动数据更新提示 = "本次更新数据{0},当前处于移动网络数据，是否继续更新?";
  static constexpr std::string_view 网络不稳定 = "Network instability......";
  static constexpr std::string_view 无法获取游戏版本信息 = "Failed to load game version....";
};

}  // namespace framework
