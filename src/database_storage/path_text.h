// Paths of the database placement. On Linux a path is a byte string: it is absolute when it
// begins with "/", two paths are the same path when their bytes are equal (file systems here are
// case-sensitive, and folding case would merge two real files), and a path becomes text for
// answers, messages and side files as UTF-8 with every invalid byte sequence replaced by U+FFFD.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kavri::storage {

inline constexpr std::string_view kDatabaseFileName = "kavri-v3.db";
inline constexpr std::string_view kLocationFileName = "database-location-v1.json";
inline constexpr std::string_view kInventoryFileName = "database-copy-inventory-v1.json";

// The text form of PATH: valid UTF-8, invalid bytes replaced by U+FFFD.
std::string path_text(std::string_view path);
bool is_valid_unicode_path(std::string_view path);

bool is_absolute_path(std::string_view path);
// Bytes compared exactly: not through path_text, which reads two different invalid names alike.
bool same_path_text(std::string_view a, std::string_view b);

// FOLDER joined with NAME by one separator.
std::string join_path(std::string_view folder, std::string_view name);
// The last component of PATH (empty when PATH ends in a separator or is a root).
std::string_view file_name_of(std::string_view path);
// PATH without its last component and the separators before it; empty when there is none.
std::string parent_of(std::string_view path);

// The components of PATH: "/" for the root, then the names; repeated separators collapse and a
// "." after the first component is dropped.
std::vector<std::string> path_components(std::string_view path);
// Whether PATH is FOLDER or lies below it, compared component by component.
bool is_within_folder(std::string_view path, std::string_view folder);

// The files of one database: the path, and its text with "-wal", "-shm" and "-journal" appended
// (SQLite leaves a rollback journal beside a database it writes outside write-ahead logging, as
// the verified copy of a move does).
inline constexpr std::size_t kDatabaseFileSetSize = 4;
std::array<std::string, kDatabaseFileSetSize> database_file_set(std::string_view database_path);

// The name of the temporary copy a move writes into FOLDER before it takes the database's name:
// ".kavri-v3.db.migrating-SUFFIX".
std::string migrating_copy_name(std::string_view suffix);

// The temporary file of a side-file write: the target with "json" replaced by "json.tmp".
std::string temporary_side_file(std::string_view target);

}  // namespace kavri::storage
