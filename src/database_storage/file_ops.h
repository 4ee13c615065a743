// The file-system operations of the database placement, behind an interface so that tests can
// make any single step fail (CI runs as root, where permission tricks do not fail). Every
// operation answers 0 or the errno of its failure; callers put their own sentence before
// os_error_text() of that number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavri::storage {

enum class FileKind { kOther, kRegular, kDirectory };

struct FileInfo {
  FileKind kind = FileKind::kOther;
  std::uint64_t size = 0;
};

class FileOps {
 public:
  virtual ~FileOps() = default;

  // Examines PATH, following links.
  virtual int status(const std::string& path, FileInfo* info);
  // Creates PATH and every missing parent; an existing folder is fine.
  virtual int make_directories(const std::string& path);
  // The final path of an existing PATH, links resolved.
  virtual int canonicalize(const std::string& path, std::string* canonical);
  // Reads the whole file.
  virtual int read_file(const std::string& path, std::string* content);
  // Opens PATH for writing: truncated when it exists, or (EXCLUSIVE) only when it does not.
  virtual int create_file(const std::string& path, bool exclusive, int* descriptor);
  virtual int write_all(int descriptor, std::string_view bytes);
  // Flushes the file's data to the disk.
  virtual int sync(int descriptor);
  virtual int close_file(int descriptor);
  // Renames FROM over TO (replacing TO), then flushes TO's folder so the rename is durable. Only
  // the rename's failure is answered: once it has taken effect, callers that undid their work on
  // a failed flush would leave the new name pointing at what they undid.
  virtual int rename_durably(const std::string& from, const std::string& to);
  // Renames FROM over TO without the folder flush.
  virtual int rename(const std::string& from, const std::string& to);
  virtual int remove_file(const std::string& path);
  // Flushes an existing file's data to the disk.
  virtual int sync_file(const std::string& path);
};

// The process's real file system.
FileOps& system_file_ops();

}  // namespace kavri::storage
