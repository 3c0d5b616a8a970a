#pragma once

#include <string>

namespace framework {

// The two bundle files of a UI package; either may be empty until its list entry is mapped.
struct UIPackageAsset {
  std::string DescBundle;
  std::string ResBundle;
};

}  // namespace framework
