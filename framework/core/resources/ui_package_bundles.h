#pragma once

#include <memory>

#include "platform/io/bundle_reader.h"

namespace framework {

// The loaded bundles of a UI package: its description and its resources.
struct UIPackageBundles {
  std::shared_ptr<const platform::BundleReader> desc;
  std::shared_ptr<const platform::BundleReader> res;
};

}  // namespace framework
