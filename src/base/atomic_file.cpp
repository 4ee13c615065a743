/*
 * Swaps in new file content by filling a hidden sibling and renaming it over the target. The byte
 * overloads wrap their bytes in a fill callback, and the path form splits its path into an open
 * folder and a bare name, so both kinds of call end in the one folder routine. Failures travel
 * back as errno values, with 0 for success.
 */
#include "base/atomic_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>

#include "base/file_descriptor.h"

namespace kavri {

int write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      // A signal came before any byte was taken, so the same range is tried again.
      if (errno == EINTR) continue;
      return errno;
    }
    // A write may take fewer bytes than offered; the loop resumes after those taken.
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

namespace {

// A name no other writer picks: the process id and a counter, hidden and marked as unfinished.
std::string temporary_name(const std::string& name) {
  // Atomic, since threads of one process share the process id and differ only by this number.
  static std::atomic<unsigned> counter{0};
  return "." + name + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".part";
}

int create_temporary(int directory, const std::string& name, std::string* temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temporary = temporary_name(name);
    const int fd = ::openat(directory, temporary->c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Only a name collision earns another attempt; any other failure would just repeat.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

int write_temporary(int fd, const struct stat* existing, const FileFill& fill) {
  // The mode given to openat is narrowed by the umask, while fchmod sets the bits exactly; the
  // mask drops the file type.
  if (existing != nullptr && ::fchmod(fd, existing->st_mode & 07777) != 0) return errno;
  if (int error = fill(fd); error != 0) return error;
  // Flushed before the rename, or a crash could leave the target's name on missing data.
  return ::fsync(fd) == 0 ? 0 : errno;
}

FileFill bytes_fill(std::string_view bytes) {
  // Captures the view, not a copy: the bytes must outlive the callback, which here runs within the
  // caller's call.
  return [bytes](int fd) { return write_all(fd, bytes); };
}

}  // namespace

int replace_file_in_folder(int directory, const std::string& name, std::string_view bytes,
                           bool refuse_link) {
  return replace_file_in_folder(directory, name, bytes_fill(bytes), refuse_link);
}

int replace_file_in_folder(int directory, const std::string& name, const FileFill& fill,
                           bool refuse_link) {
  struct stat target;
  const bool exists = ::fstatat(directory, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && refuse_link && S_ISLNK(target.st_mode)) return ELOOP;
  const bool keep_mode = exists && S_ISREG(target.st_mode);

  std::string temporary;
  FileDescriptor file(create_temporary(directory, name, &temporary));
  if (file.get() < 0) return errno;
  int error = write_temporary(file.get(), keep_mode ? &target : nullptr, fill);
  // Closes even after a failure, but an earlier error wins over the close's.
  if (int closed = file.close_now(); error == 0) error = closed;
  if (error == 0 && ::renameat(directory, temporary.c_str(), directory, name.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::unlinkat(directory, temporary.c_str(), 0);
    return error;
  }
  // The rename has taken effect; a failed folder flush cannot undo it and is not reported.
  ::fsync(directory);
  return 0;
}

int replace_file_at_path(const std::string& path, std::string_view bytes) {
  return replace_file_at_path(path, bytes_fill(bytes));
}

int replace_file_at_path(const std::string& path, const FileFill& fill) {
  std::string target = path;
  struct stat link;
  // A rename would replace the link itself, so the work moves to the folder of the file it names.
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) target = resolved;
  }
  const std::size_t slash = target.rfind('/');
  // "a/b" gives "a" and "b", "/b" gives "/" and "b", and a bare "b" gives "." and "b".
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (name.empty()) return EISDIR;
  FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0) return errno;
  return replace_file_in_folder(directory.get(), name, fill, false);
}

}  // namespace kavri
