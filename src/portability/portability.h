// Moving backup documents and subscription lists between disk and page. The page builds and
// parses the texts; this module only checks sizes, names and encodings, and writes. Our own code
// over POSIX calls: the limits and refusals are KAVRI's. Dialogs come through FileDialogs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/stored_field_limits.h"
#include "portability/file_dialogs.h"

namespace kavri::portability {

inline constexpr std::uint64_t kImportLimitBytes = stored_limits::backup_file;

struct OpenedFile {
  std::string path;
  std::string name;
  std::string content;
};

std::string opened_file_to_json(const OpenedFile& file);

// Keeps `path` when its extension already equals `wanted` ignoring ASCII case, else replaces or
// appends it.
std::string ensure_file_extension(const std::string& path, std::string_view wanted);

// Writes a new file's content to the open file FD, as it is made; its failure is the save's error,
// and the file stays as it was (or absent).
using ContentWriter = std::function<Status(int fd)>;

// Replaces the file at PATH whole (a temporary beside it, flushed and renamed over it): a full
// disk or a crash leaves the earlier file, never a truncated one under its name.
Status write_export_file(const std::string& path, std::string_view content);
// The same with the content WRITE writes as it is made.
Status write_export_file(const std::string& path, const ContentWriter& write);

// Writes BYTES to FD whole; a failure is the save's error text.
Status write_content(int fd, std::string_view bytes);

// The ContentWriter of plain bytes.
ContentWriter content_bytes(std::string_view content);

Result<std::optional<OpenedFile>> open_import_file(FileDialogs& dialogs, const std::string& kind,
                                                   std::uint64_t limit = kImportLimitBytes);
Result<std::optional<std::string>> save_export_file(FileDialogs& dialogs, const std::string& kind,
                                                    const std::string& suggested_name,
                                                    std::string_view content);
Result<std::optional<std::string>> save_export_file(FileDialogs& dialogs, const std::string& kind,
                                                    const std::string& suggested_name,
                                                    const ContentWriter& write);
std::optional<std::string> choose_backup_directory(FileDialogs& dialogs);
Result<std::string> write_automatic_backup(const std::string& directory,
                                           const std::string& file_name, std::string_view content);
Result<std::string> write_automatic_backup(const std::string& directory,
                                           const std::string& file_name,
                                           const ContentWriter& write);

}  // namespace kavri::portability
