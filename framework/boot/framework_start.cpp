/*
 * Lists FrameworkStart as an event handler of the framework's module; EventSystem::Add() finds it
 * only if declared before the scan.
 */
#include "framework/boot/framework_start.h"

#include <stdexcept>

#include "framework/boot/code_module.h"

namespace framework {

void FrameworkStart::Run() { throw std::logic_error("FrameworkStart.Run is not implemented"); }

void FrameworkStart::DeclareFrameworkTypes() {
  CodeModule::DeclareType<FrameworkStart>(CodeModule::kFrameworkModule, "FrameworkStart", CodeTypeMark::EventHandler);
}

}  // namespace framework
