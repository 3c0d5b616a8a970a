#pragma once

#include <filesystem>

#include "framework/core/database/sqlite_limits.h"

namespace framework {

// Where the SQLite adapter finds the game database.
struct DatabaseConfig {
  // The data folder (the writable store's root): the game database is the stored "wenli_b.dll" in it.
  std::filesystem::path dataFolder;
  // A development setting only: when set, the authoring copy under it,
  // "<authoringDataFolder>/Res/DataBase/RnDatabase.db", is opened instead.
  std::filesystem::path authoringDataFolder;
  SqliteLimits limits;
};

}  // namespace framework
