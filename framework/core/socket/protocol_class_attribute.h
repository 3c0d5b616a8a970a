#pragma once
// ProtocolClassAttribute: describes a protocol class for the module's tools; not read at run time.

#include <cstdint>
#include <string>

namespace framework {

struct ProtocolClassAttribute {
  std::string Note;
  std::int32_t protocolNubmer = -1;
  bool IgnoreAutoParse = false;
  std::int32_t GenerateType = 0;
};

}  // namespace framework
