#pragma once

namespace framework {

// The kind of a resource-list entry: downloaded before the game is entered, packaged with the
// application (never downloaded), or downloaded on request during play. Other values read from a
// list are kept as they are and match none of these.
enum class AssetPathType { persisent = 0, streamAssets = 1, gameingLoad = 2 };

}  // namespace framework
