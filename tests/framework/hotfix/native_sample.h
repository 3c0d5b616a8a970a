#pragma once
// The bytes of the native sample module (tests/framework/hotfix/native_sample), as a module store
// would hold them. A suite that uses it defines ZEPH_NATIVE_SAMPLE as the built library's path.

#include <fstream>
#include <sstream>
#include <string>

namespace hotfixtest {

inline std::string SampleLibrary() {
  std::ifstream in(ZEPH_NATIVE_SAMPLE, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace hotfixtest
