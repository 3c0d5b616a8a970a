#pragma once
// ProtocolFieldDefineAttribute: describes a field of a protocol class (its conditional presence
// and repetition) for the module's tools; not read at run time.

#include <string>
#include <typeindex>
#include <typeinfo>

namespace framework {

struct ProtocolFieldDefineAttribute {
  std::string Note;
  std::string IF;
  std::string IF_KEY;
  std::string IF_CONDITION = "==";
  std::string IF_VALUE;
  std::string IF_CUSTOM;
  std::type_index FOR_TYPE = typeid(void);
  std::string FOR_SIZE;
};

}  // namespace framework
