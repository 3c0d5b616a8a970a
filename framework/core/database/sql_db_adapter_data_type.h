#pragma once

namespace framework {

// The database kinds the adapter service knows. Only Sqlite has an adapter.
enum class SqlDBAdapterDataType { Mysql = 0, Sqlite = 1 };

}  // namespace framework
