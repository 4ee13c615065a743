// The library's five tables and the schema step that creates what is missing of them. Migration
// is additive only: tables, then columns added when missing, then indexes; nothing is dropped or
// renamed, and there is no version number. Every statement is harmless on an up-to-date database.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "sqlite/connection.h"

namespace kavri::store {

// (column name, definition it is added with when missing)
using ColumnDefinitions = std::vector<std::pair<std::string_view, std::string_view>>;

// Runs the schema step on CONNECTION inside the caller's transaction; does nothing while
// schema_ready() is set.
Status init_schema(sqlite::Connection& connection);

// Adds every column of COLUMNS that TABLE lacks (names compared with ASCII case ignored). TABLE
// and the columns are program constants.
Status ensure_columns(sqlite::Connection& connection, std::string_view table,
                      const ColumnDefinitions& columns);

// Writes one row of the settings table.
Status upsert_setting(sqlite::Connection& connection, std::string_view key, std::string_view value);

// The process-wide flag that lets the schema step run only until the first load of the run has
// committed it. Read and changed only by holders of the database lock.
bool schema_ready();
void set_schema_ready(bool ready);

}  // namespace kavri::store
