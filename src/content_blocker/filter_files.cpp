/*
 * Wraps the file calls the content blocker needs and uses them to replace its filter list and
 * metadata as a pair. The FileSystem methods turn failed system calls into error values with the
 * operating system's text. store_filter_files writes the new contents beside the live files, moves
 * the live ones aside and renames the new ones into place; when one of the later renames fails, it
 * tries to put the old files back.
 */
#include "content_blocker/filter_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "base/file_descriptor.h"
#include "base/os_error.h"
#include "base/utf8.h"

namespace kavri::content_blocker {
namespace {

Error system_error(int error_number) { return make_error(os_error_text(error_number)); }

}  // namespace

Status FileSystem::create_directories(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) return system_error(error.value());
  return {};
}

// lstat does not follow links, so a dangling symbolic link counts as existing, in line with rename
// and unlink, which act on the link itself. Any failure, such as a denied permission, reads as
// absent.
bool FileSystem::exists(const std::filesystem::path& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

Result<std::string> FileSystem::read(const std::filesystem::path& path, uint64_t max_bytes) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return system_error(errno);
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) return system_error(errno);
  if (static_cast<uint64_t>(info.st_size) > max_bytes) return system_error(EFBIG);
  std::string out;
  out.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  while (true) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return system_error(errno);
    }
    if (got == 0) break;
    // Checked again while reading, since the file can grow after fstat, and some special files
    // report a size of 0.
    if (out.size() + static_cast<size_t>(got) > max_bytes) return system_error(EFBIG);
    out.append(buffer, static_cast<size_t>(got));
  }
  return out;
}

Status FileSystem::write(const std::filesystem::path& path, std::string_view bytes) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) return system_error(errno);
  size_t done = 0;
  while (done < bytes.size()) {
    // write may take only part of the data: if 60 of 100 bytes go through, the next round starts
    // at byte 60 with 40 left.
    ssize_t wrote = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return system_error(errno);
    }
    done += static_cast<size_t>(wrote);
  }
  // Closed by hand because close can report a late write error. release gives up ownership first,
  // so the descriptor is not closed twice.
  if (::close(fd.release()) != 0) return system_error(errno);
  return {};
}

Status FileSystem::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return system_error(errno);
  return {};
}

Status FileSystem::remove(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return system_error(errno);
  return {};
}

Result<ContentBlockerPaths> content_blocker_paths(const std::filesystem::path& data_folder,
                                                  FileSystem& files) {
  ContentBlockerPaths paths;
  paths.folder = data_folder / "content-blocker";
  KAVRI_TRY(files.create_directories(paths.folder));
  paths.filters = paths.folder / "filters.txt";
  paths.metadata = paths.folder / "metadata.json";
  return paths;
}

// Appends to the full name, so "filters.txt" with "next" gives "filters.txt.next". The sibling
// stays in the same folder, as a rename cannot cross file systems. A path ending in a slash has an
// empty file name and is refused.
Result<std::filesystem::path> filter_file_sibling_path(const std::filesystem::path& path,
                                                       std::string_view suffix) {
  std::filesystem::path name = path.filename();
  const std::string& text = name.native();
  if (text.empty() || text == "." || text == ".." || !is_valid_utf8(text)) {
    return make_error("Invalid content-blocker cache path");
  }
  std::filesystem::path sibling = path;
  sibling.replace_filename(text + "." + std::string(suffix));
  return sibling;
}

Status store_filter_files(FileSystem& files, const std::filesystem::path& filters_path,
                          std::string_view filters, const std::filesystem::path& metadata_path,
                          std::string_view metadata) {
  KAVRI_TRY_ASSIGN(auto filters_next, filter_file_sibling_path(filters_path, "next"));
  KAVRI_TRY_ASSIGN(auto filters_previous, filter_file_sibling_path(filters_path, "previous"));
  KAVRI_TRY_ASSIGN(auto metadata_next, filter_file_sibling_path(metadata_path, "next"));
  KAVRI_TRY_ASSIGN(auto metadata_previous, filter_file_sibling_path(metadata_path, "previous"));
  for (const auto* leftover :
       {&filters_next, &filters_previous, &metadata_next, &metadata_previous}) {
    if (files.exists(*leftover)) KAVRI_TRY(files.remove(*leftover));
  }
  KAVRI_TRY(files.write(filters_next, filters));
  // Both new files are complete before a live one is touched, so a failed write leaves the current
  // pair as it was.
  if (Status wrote = files.write(metadata_next, metadata); !wrote.ok()) {
    (void)files.remove(filters_next);
    return wrote;
  }
  // Noted before the moves, since afterwards the live names are vacant either way. On a first
  // store both are false and the restore steps do nothing.
  const bool had_filters = files.exists(filters_path);
  const bool had_metadata = files.exists(metadata_path);
  if (had_filters) KAVRI_TRY(files.rename(filters_path, filters_previous));
  auto restore_filters = [&] {
    if (had_filters) (void)files.rename(filters_previous, filters_path);
  };
  auto restore_metadata = [&] {
    if (had_metadata) (void)files.rename(metadata_previous, metadata_path);
  };
  if (had_metadata) {
    if (Status moved = files.rename(metadata_path, metadata_previous); !moved.ok()) {
      restore_filters();
      return moved;
    }
  }
  // Both live names are free by now, and the old contents sit under their "previous" names.
  if (Status moved = files.rename(filters_next, filters_path); !moved.ok()) {
    restore_filters();
    restore_metadata();
    (void)files.remove(metadata_next);
    return moved;
  }
  // The new filters are already live here. They are removed first because on a first store there
  // is no old file to replace them, and they would stay behind without metadata.
  if (Status moved = files.rename(metadata_next, metadata_path); !moved.ok()) {
    (void)files.remove(filters_path);
    restore_filters();
    restore_metadata();
    return moved;
  }
  // Failures are ignored, as the new pair is already in place; a copy left here is removed at the
  // start of the next store.
  if (had_filters) (void)files.remove(filters_previous);
  if (had_metadata) (void)files.remove(metadata_previous);
  return {};
}

}  // namespace kavri::content_blocker
