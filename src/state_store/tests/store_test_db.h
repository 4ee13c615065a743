// Test support: a library database with the current schema in a temporary folder, and small
// helpers to put rows into it and read values out.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/testing/temp_folder.h"
#include "sqlite/schema.h"
#include "sqlite/statement.h"

namespace kavri::store::testing {

class StoreTestDb {
 public:
  explicit StoreTestDb(bool with_schema = true) {
    sqlite::OpenOptions options;
    options.create = true;
    options.foreign_keys = true;
    options.wal_journal = true;
    auto opened = sqlite::Connection::open(path(), options);
    EXPECT_TRUE(opened.ok()) << opened.error().message;
    connection_.emplace(std::move(opened).value());
    if (with_schema) {
      bool ready = schema_ready();
      set_schema_ready(false);
      EXPECT_TRUE(init_schema(db()).ok());
      set_schema_ready(ready);
    }
  }

  std::string path() const { return folder_.file("kavri-v3.db"); }
  sqlite::Connection& db() { return *connection_; }

  void exec(const std::string& sql) {
    Status status = db().execute(sql.c_str());
    ASSERT_TRUE(status.ok()) << status.error().message << "\n" << sql;
  }

  // The first column of every row of SQL, as text (NULL as "NULL").
  std::vector<std::string> column(const std::string& sql) {
    std::vector<std::string> out;
    auto statement = sqlite::Statement::prepare(db(), sql);
    EXPECT_TRUE(statement.ok()) << statement.error().message;
    if (!statement.ok()) return out;
    while (statement->step().value()) {
      if (statement->storage_class(0) == SQLITE_NULL) {
        out.push_back("NULL");
      } else if (statement->storage_class(0) == SQLITE_INTEGER) {
        out.push_back(std::to_string(statement->integer(0).value()));
      } else {
        out.push_back(statement->text(0).value());
      }
    }
    return out;
  }

  std::string value(const std::string& sql) {
    auto rows = column(sql);
    return rows.empty() ? "<none>" : rows.front();
  }

 private:
  kavri::testing::TempFolder folder_;
  std::optional<sqlite::Connection> connection_;
};

}  // namespace kavri::store::testing
