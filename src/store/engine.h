#pragma once

namespace sds {

// The database engines a store can live on.
enum class Engine { SQLite, PostgreSQL };

} // namespace sds
