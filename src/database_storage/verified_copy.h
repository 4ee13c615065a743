// A consistent copy of the database in force, proven complete before a move installs it: the
// source is checkpointed and copied with VACUUM INTO, then source and copy are compared by
// SQLite's quick integrity check and by the row counts of the five library tables. Only the copy
// file is written; removing a failed copy is the caller's work. The caller holds the database lock.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/result.h"
#include "sqlite/connection.h"

namespace kavri::storage {

// Rows of settings, folders, feeds, articles and article_bodies, in this order.
using TableCounts = std::array<std::int64_t, 5>;

// Copies SOURCE into the fresh file COPY and verifies it.
Status copy_database_verified(const std::string& source, const std::string& copy);

// The copy half of the procedure: opens COPY, checks it and compares its counts with SOURCE_COUNTS.
Status verify_database_copy(const std::string& copy, const TableCounts& source_counts);

// PRAGMA quick_check answers "ok" (ASCII case ignored), or the first problem as the message.
Status check_database_integrity(sqlite::Connection& connection);

Result<TableCounts> verify_tables(sqlite::Connection& connection);

}  // namespace kavri::storage
