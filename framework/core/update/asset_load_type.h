#pragma once

namespace framework {

// Where assets come from: `Editor` reads them from the authoring folder (development only),
// `Assetbundle` from the packaged and downloaded resource bundles.
enum class AssetLoadType { Editor = 0, Assetbundle = 1 };

}  // namespace framework
