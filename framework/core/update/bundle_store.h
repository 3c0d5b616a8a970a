#pragma once
// BundleStore: the downloaded bundles of the writable store, "AssetBundles/{platform}/". Bundles
// are kept while the list of the set in use or of the previous set (InstallSet) names them; after
// a switch the others are collected. The store as a whole (bundles and kept sets) has a size cap,
// ResUpdateSettings::maxStoreBytes: a download that would pass it is not made.

#include <cstdint>
#include <string>

#include "platform/io/writable_store.h"

namespace framework {

class BundleStore {
 public:
  explicit BundleStore(platform::WritableStore& store) : store_(store) {}

  // Removes the bundle files that neither the list in use nor the previous set's list names;
  // answers how many. Temporaries of writes in progress and the lists and manifests stay.
  size_t CollectUnreferenced(uint64_t maxListBytes);
  // Bytes of everything the road keeps: "AssetBundles/", the set in use and the kept sets (a file
  // kept by a link to one in use counted once).
  uint64_t BytesUsed() const;

 private:
  platform::WritableStore& store_;
};

}  // namespace framework
