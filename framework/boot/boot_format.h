#pragma once
// Format("…{0}…{1}…", a, b): each "{n}" becomes the n-th argument as given; other text is kept.

#include <initializer_list>
#include <string>
#include <string_view>

namespace framework {

std::string BootFormat(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace framework
