/*
 * Carries out file operations with direct POSIX calls and answers 0 or the errno of the failure,
 * saved before a later close can overwrite it. A descriptor from create_file belongs to the
 * caller, who passes it to write_all and sync and must end with close_file; the other methods
 * close what they open. The class keeps no state between calls.
 */
#include "database_storage/file_ops.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "database_storage/path_text.h"

namespace kavri::storage {
namespace {

int sync_folder(const std::string& folder) {
  // A rename changes the folder, not the file's data, so the folder itself is opened and flushed.
  int fd = ::open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int result = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return result;
}

}  // namespace

int FileOps::status(const std::string& path, FileInfo* info) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return errno;
  info->kind = S_ISREG(st.st_mode)   ? FileKind::kRegular
               : S_ISDIR(st.st_mode) ? FileKind::kDirectory
                                     : FileKind::kOther;
  info->size = static_cast<std::uint64_t>(st.st_size);
  return 0;
}

int FileOps::make_directories(const std::string& path) {
  std::string partial;
  for (const std::string& component : path_components(path)) {
    // For "/a/b" this tries "/", "/a" and "/a/b" in turn; the root already exists and passes by
    // the check below. New folders are open to their owner only, existing ones keep their mode.
    partial = partial.empty() ? component : join_path(partial, component);
    if (::mkdir(partial.c_str(), 0700) == 0) continue;
    int error = errno;
    struct stat st;
    if (error == EEXIST && ::stat(partial.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    // Something other than a folder holds the name, so the caller hears ENOTDIR instead of a
    // misleading "exists".
    return error == EEXIST ? ENOTDIR : error;
  }
  return 0;
}

int FileOps::canonicalize(const std::string& path, std::string* canonical) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return errno;
  *canonical = resolved;
  ::free(resolved);
  return 0;
}

int FileOps::read_file(const std::string& path, std::string* content) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  // Cleared only once the file is open: a failed open leaves the caller's content untouched, while
  // a failed read can leave part of the file in it.
  content->clear();
  char buffer[16384];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      return error;
    }
    if (got == 0) break;
    content->append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return 0;
}

int FileOps::create_file(const std::string& path, bool exclusive, int* descriptor) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
  int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) return errno;
  *descriptor = fd;
  return 0;
}

int FileOps::write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t wrote = ::write(descriptor, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write may take fewer bytes than offered; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return 0;
}

int FileOps::sync(int descriptor) { return ::fsync(descriptor) == 0 ? 0 : errno; }

int FileOps::close_file(int descriptor) { return ::close(descriptor) == 0 ? 0 : errno; }

int FileOps::rename_durably(const std::string& from, const std::string& to) {
  // Calls the virtual rename, so an override that makes rename fail makes this fail as well.
  if (int error = rename(from, to); error != 0) return error;
  (void)sync_folder(parent_of(to));
  return 0;
}

int FileOps::rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int FileOps::remove_file(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int FileOps::sync_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int result = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return result;
}

FileOps& system_file_ops() {
  // Never deleted, so the reference stays valid even while static objects are destroyed at exit.
  static FileOps* ops = new FileOps();
  return *ops;
}

}  // namespace kavri::storage
