/*
 * Tests connections, statements and transactions together against real database files in temporary
 * folders. Error texts are compared in full, so a change of wording in the layer shows up here.
 * The statement tests prepare, step and read in the order the class needs, and cover which values
 * each reader accepts or refuses. The transaction test looks at what is left in a table after one
 * scope that commits and one that does not.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/testing/temp_folder.h"
#include "sqlite/connection.h"
#include "sqlite/statement.h"
#include "sqlite/transaction.h"

namespace kavri::sqlite {
namespace {

using kavri::testing::TempFolder;

// Uses the same three options as the schema tests. The folder must outlive the returned
// connection, so the tests declare it first.
Connection open_new(const TempFolder& folder) {
  OpenOptions options;
  options.create = true;
  options.foreign_keys = true;
  options.wal_journal = true;
  auto connection = Connection::open(folder.file("test.db"), options);
  EXPECT_TRUE(connection.ok()) << connection.error().message;
  return std::move(connection).value();
}

TEST(SqliteConnection, DescribesOpeningFailuresInTheDriverWording) {
  TempFolder folder;
  // Default options do not ask for creation, so a missing file is an error instead of a new
  // database.
  auto missing = Connection::open(folder.file("missing.db"), OpenOptions{});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message,
            "error returned from database: (code: 14) unable to open database file");

  // 4096 letters cannot pass for SQLite's file header. SQLite reads that header only when it needs
  // the file, and switching the journal mode needs it, so the failure already appears in open().
  kavri::testing::write_test_file(folder.file("text.db"), std::string(4096, 'x'));
  OpenOptions library;
  library.wal_journal = true;
  auto not_a_database = Connection::open(folder.file("text.db"), library);
  ASSERT_FALSE(not_a_database.ok());
  EXPECT_EQ(not_a_database.error().message,
            "error returned from database: (code: 26) file is not a database");
}

TEST(SqliteConnection, AppliesTheLibrarySettings) {
  TempFolder folder;
  Connection connection = open_new(folder);
  auto journal = Statement::prepare(connection, "PRAGMA journal_mode");
  ASSERT_TRUE(journal.ok());
  ASSERT_TRUE(journal->step().value());
  EXPECT_EQ(journal->text(0).value(), "wal");
  auto keys = Statement::prepare(connection, "PRAGMA foreign_keys");
  ASSERT_TRUE(keys->step().value());
  // SQLite keeps foreign key enforcement per connection, not in the file, so it is checked on the
  // connection that open() returned.
  EXPECT_EQ(keys->integer(0).value(), 1);
  auto sync = Statement::prepare(connection, "PRAGMA synchronous");
  ASSERT_TRUE(sync->step().value());
  EXPECT_EQ(sync->integer(0).value(), 1);  // NORMAL
}

TEST(SqliteStatement, ReportsConstraintFailuresWithExtendedCodes) {
  TempFolder folder;
  Connection connection = open_new(folder);
  ASSERT_TRUE(connection.execute("CREATE TABLE t (name TEXT NOT NULL UNIQUE)").ok());
  auto insert = Statement::prepare(connection, "INSERT INTO t (name) VALUES (?1)");
  ASSERT_TRUE(insert.ok());
  ASSERT_TRUE(insert->bind_text(1, "a").ok());
  ASSERT_TRUE(insert->run().ok());
  // run() resets the statement but keeps its bindings, so this inserts 'a' a second time without
  // binding it again.
  Status again = insert->run();
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().message,
            "error returned from database: (code: 2067) UNIQUE constraint failed: t.name");
  // The statement stays usable after the failure.
  ASSERT_TRUE(insert->bind_text(1, "b").ok());
  EXPECT_TRUE(insert->run().ok());

  // An unknown column is found while compiling, so prepare fails and no step is needed.
  auto bad = Statement::prepare(connection, "SELECT missing_column FROM t");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message,
            "error returned from database: (code: 1) no such column: missing_column");
}

// Each expectation is either the value as text or the complete error message, so one comparison
// serves both outcomes.
struct ColumnCase {
  const char* stored;  // SQL expression stored in the column "v"
  const char* as_text;
  const char* as_integer;
};

// A reader answers the value or the decoding error: storage classes are never converted.
TEST(SqliteStatement, ReadsColumnsOnlyOfTheirOwnStorageClass) {
  // '12' looks like a number but stays TEXT, so the integer reader refuses it. NULL suits both
  // readers, as the empty text and as 0. The byte c3 opens a two-byte UTF-8 sequence that never
  // ends, so the text reader rejects its content while the integer reader already stops at the
  // class.
  const ColumnCase cases[] = {
      {"'abc'", "abc",
       "error occurred while decoding column \"v\": mismatched types; expected "
       "INTEGER, found TEXT"},
      {"'12'", "12",
       "error occurred while decoding column \"v\": mismatched types; expected "
       "INTEGER, found TEXT"},
      {"42",
       "error occurred while decoding column \"v\": mismatched types; expected TEXT, found "
       "INTEGER",
       "42"},
      {"NULL", "", "0"},
      {"1.5",
       "error occurred while decoding column \"v\": mismatched types; expected TEXT, found REAL",
       "error occurred while decoding column \"v\": mismatched types; expected INTEGER, found "
       "REAL"},
      {"x'00ff'",
       "error occurred while decoding column \"v\": mismatched types; expected TEXT, found BLOB",
       "error occurred while decoding column \"v\": mismatched types; expected INTEGER, found "
       "BLOB"},
      {"CAST(x'c3' AS TEXT)", "error occurred while decoding column \"v\": invalid utf-8 sequence",
       "error occurred while decoding column \"v\": mismatched types; expected INTEGER, found "
       "TEXT"},
      {"'Привет'", "Привет",
       "error occurred while decoding column \"v\": mismatched types; expected "
       "INTEGER, found TEXT"},
  };
  TempFolder folder;
  Connection connection = open_new(folder);
  for (const ColumnCase& c : cases) {
    SCOPED_TRACE(c.stored);
    // The expression is selected without a table, so no column affinity can convert it before it
    // is read.
    auto select = Statement::prepare(connection, std::string("SELECT ") + c.stored + " AS v");
    ASSERT_TRUE(select.ok());
    ASSERT_TRUE(select->step().value());
    int column = select->column_index("v").value();
    auto text = select->text(column);
    // Folds the value or the error message into one string to match the table above.
    EXPECT_EQ(text.ok() ? text.value() : text.error().message, c.as_text);
    auto integer = select->integer(column);
    EXPECT_EQ(integer.ok() ? std::to_string(integer.value()) : integer.error().message,
              c.as_integer);
  }
}

TEST(SqliteStatement, OptionalTextAndFlagsFollowTheirKinds) {
  TempFolder folder;
  Connection connection = open_new(folder);
  auto select =
      Statement::prepare(connection, "SELECT NULL AS a, '' AS b, 2 AS c, -1 AS d, 0 AS e");
  ASSERT_TRUE(select->step().value());
  // NULL gives no value while '' gives an empty string, a difference that text() would lose.
  EXPECT_EQ(select->optional_text(0).value(), std::nullopt);
  EXPECT_EQ(select->optional_text(1).value(), std::optional<std::string>(""));
  // Any integer other than 0 counts as set, so 2 and -1 are both true.
  EXPECT_TRUE(select->flag(2).value());
  EXPECT_TRUE(select->flag(3).value());
  EXPECT_FALSE(select->flag(4).value());
  EXPECT_EQ(select->column_index("z").error().message, "no column found for name: z");
}

TEST(SqliteTransaction, RollsBackUnlessCommitted) {
  TempFolder folder;
  Connection connection = open_new(folder);
  ASSERT_TRUE(connection.execute("CREATE TABLE t (v INTEGER)").ok());
  {
    // This scope ends without commit(), so the destructor must undo the insert of 1.
    auto transaction = Transaction::begin(connection);
    ASSERT_TRUE(transaction.ok());
    ASSERT_TRUE(connection.execute("INSERT INTO t VALUES (1)").ok());
  }
  {
    auto transaction = Transaction::begin(connection);
    ASSERT_TRUE(connection.execute("INSERT INTO t VALUES (2)").ok());
    ASSERT_TRUE(transaction->commit().ok());
  }
  // Had the first row survived, the list would hold both values. group_concat answers TEXT, so
  // text() can read it although v holds integers.
  auto select = Statement::prepare(connection, "SELECT group_concat(v) FROM t");
  ASSERT_TRUE(select->step().value());
  EXPECT_EQ(select->text(0).value(), "2");
}

}  // namespace
}  // namespace kavri::sqlite
