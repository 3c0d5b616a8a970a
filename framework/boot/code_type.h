#pragma once
// What the type registry creates: one object of each class of a code module that is marked as a
// component system or as an event handler. Such a class implements ICodeType and, to take part,
// IUpdateSystem / ILateUpdateSystem (systems) or IEvent (event handlers).

namespace framework {

class ICodeType {
 public:
  virtual ~ICodeType() = default;
};

}  // namespace framework
