/*
 * Lets the user import a text file through a dialog and saves exports and automatic backups by
 * replacing the target file as a unit. The overloads that take a string wrap it with content_bytes
 * and call the ContentWriter overloads, so both forms share one write path. There fill_of runs the
 * writer and written turns the outcome into a Status, the two sharing a local Status that holds
 * the writer's own refusal. A cancelled dialog is a success holding nothing, while failures carry
 * a Russian message.
 */
#include "portability/portability.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/ascii.h"
#include "base/atomic_file.h"
#include "base/file_descriptor.h"
#include "base/os_error.h"
#include "base/utf8.h"
#include "json/writer.h"

namespace kavri::portability {
namespace {

// The label serves as both dialog title and filter name; the extension is stored without its dot.
struct Kind {
  const char* label;
  const char* extension;
};

// The match is exact, so "OPML" and " opml" find nothing. Callers look the kind up before they
// show a dialog.
std::optional<Kind> find_kind(const std::string& kind) {
  if (kind == "opml") return Kind{"Список подписок OPML", "opml"};
  if (kind == "backup") return Kind{"Резервная копия KAVRI", "kavribackup"};
  return std::nullopt;
}

constexpr char kUnknownKind[] = "Неизвестный тип экспортируемого файла.";
constexpr char kSaveFailed[] = "Не удалось сохранить файл: ";
constexpr char kReadFailed[] = "Не удалось прочитать выбранный файл: ";

// The file fill of WRITE: its refusal is kept in FAILED and ends the fill with an errno no write
// gives, so that the temporary is removed and the refusal, not an OS error, is answered.
constexpr int kRefused = ECANCELED;

// The lambda holds references, so WRITE and FAILED must outlive the returned fill; callers use it
// up within one expression.
FileFill fill_of(const ContentWriter& write, Status& failed) {
  return [&write, &failed](int fd) {
    failed = write(fd);
    // A Status converts to true on success, so despite its name FAILED is true here when the
    // writer succeeded.
    return failed ? 0 : kRefused;
  };
}

// FAILED is read after the replacement has run, because that call is an argument of this one.
// ECANCELED without a stored refusal is reported as an ordinary OS error.
Status written(int error, Status& failed) {
  if (error == 0) return {};
  if (error == kRefused && !failed) return std::move(failed).error();
  return make_error(kSaveFailed + os_error_text(error));
}

// "/d/list.xml" gives "list.xml"; a path ending in a slash gives an empty string, which the caller
// must handle.
std::string last_component(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string opened_file_to_json(const OpenedFile& file) {
  std::string out = "{\"path\":";
  json::append_string(out, file.path);
  out += ",\"name\":";
  json::append_string(out, file.name);
  out += ",\"content\":";
  json::append_string(out, file.content);
  out += '}';
  return out;
}

std::string ensure_file_extension(const std::string& path, std::string_view wanted) {
  const std::size_t slash = path.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  // A dot that starts the name is no extension: in "/d/.opml" both start and dot are 3, so the
  // result is "/d/.opml.opml". A dot in a folder name, as in "/d.x/list", lies before start and is
  // ignored too.
  const bool has_extension = dot != std::string::npos && dot > start;
  if (has_extension) {
    const std::string_view ext = std::string_view(path).substr(dot + 1);
    // Comparing sizes first keeps wanted[i] in range in the loop below.
    bool same = is_valid_utf8(ext) && ext.size() == wanted.size();
    for (std::size_t i = 0; same && i < ext.size(); ++i) {
      same = to_ascii_lower(ext[i]) == to_ascii_lower(wanted[i]);
    }
    if (same) return path;
    // The dot is kept, so "/d/name." with its empty extension becomes "/d/name.opml".
    return path.substr(0, dot + 1) + std::string(wanted);
  }
  return path + "." + std::string(wanted);
}

Status write_content(int fd, std::string_view bytes) {
  // This message already has the save prefix; written returns a writer's refusal unchanged, so the
  // prefix is not added twice.
  if (int error = write_all(fd, bytes); error != 0) {
    return make_error(kSaveFailed + os_error_text(error));
  }
  return {};
}

ContentWriter content_bytes(std::string_view content) {
  // Captures the view, not a copy: the bytes must stay alive until the writer has run.
  return [content](int fd) { return write_content(fd, content); };
}

Status write_export_file(const std::string& path, std::string_view content) {
  return write_export_file(path, content_bytes(content));
}

Status write_export_file(const std::string& path, const ContentWriter& write) {
  Status failed;
  return written(replace_file_at_path(path, fill_of(write, failed)), failed);
}

Result<std::optional<OpenedFile>> open_import_file(FileDialogs& dialogs, const std::string& kind,
                                                   std::uint64_t limit) {
  const std::optional<Kind> k = find_kind(kind);
  if (!k) return make_error(kUnknownKind);
  const std::optional<std::string> chosen = dialogs.open_file(k->label, k->label, k->extension);
  if (!chosen) return std::optional<OpenedFile>();
  const std::string& path = *chosen;

  const int raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (raw < 0) {
    // Kept because the stat below may overwrite errno. If stat fails too, the message is about
    // checking the file; if the file is there but cannot be opened, it is about reading.
    const int err = errno;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      return make_error("Не удалось проверить выбранный файл: " + os_error_text(errno));
    }
    return make_error(kReadFailed + os_error_text(err));
  }
  FileDescriptor fd(raw);
  struct stat st;
  // Asks the open descriptor, so the size belongs to the file being read even if the path is
  // replaced meanwhile.
  if (::fstat(fd.get(), &st) != 0) {
    return make_error("Не удалось проверить выбранный файл: " + os_error_text(errno));
  }
  constexpr char kTooLarge[] = "Выбранный файл больше 128 МБ и не может быть открыт.";
  if (static_cast<std::uint64_t>(st.st_size) > limit) return make_error(kTooLarge);

  // Read at most one byte past the limit, so a file that grew after the size check cannot pass.
  std::string content;
  // The spare byte lets a file of unchanged size reach end of file without growing the buffer, and
  // gives an empty file a non-zero read length.
  content.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == content.size()) {
      if (content.size() > limit) break;
      // With a limit of 10000 and a file first seen at 100 bytes, the buffer grows from 101 to
      // 4298, then to 10001, where the cap holds. Filling that last size ends the loop and leads
      // to the refusal below.
      content.resize(std::min<std::uint64_t>(limit + 1, content.size() * 2 + 4096));
    }
    const ssize_t n = ::read(fd.get(), content.data() + got, content.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_error(kReadFailed + os_error_text(errno));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > limit) return make_error(kTooLarge);
  // Drops the unread filler, also when the file shrank after the size check.
  content.resize(got);
  if (!is_valid_utf8(content))
    return make_error(std::string(kReadFailed) + "stream did not contain valid UTF-8");

  OpenedFile file;
  file.name = last_component(path);
  // The name falls back to a fixed word when it cannot serve as a file name, while the path below
  // is repaired instead.
  if (file.name.empty() || file.name == "." || file.name == ".." || !is_valid_utf8(file.name)) {
    file.name = "import";
  }
  file.path = repair_utf8(path);
  file.content = std::move(content);
  return std::optional<OpenedFile>(std::move(file));
}

Result<std::optional<std::string>> save_export_file(FileDialogs& dialogs, const std::string& kind,
                                                    const std::string& suggested_name,
                                                    std::string_view content) {
  return save_export_file(dialogs, kind, suggested_name, content_bytes(content));
}

Result<std::optional<std::string>> save_export_file(FileDialogs& dialogs, const std::string& kind,
                                                    const std::string& suggested_name,
                                                    const ContentWriter& write) {
  const std::optional<Kind> k = find_kind(kind);
  if (!k) return make_error(kUnknownKind);
  const std::optional<std::string> chosen =
      dialogs.save_file(k->label, k->label, k->extension, suggested_name);
  if (!chosen) return std::optional<std::string>();
  // The corrected path is the one written and returned: "export.txt" chosen for opml becomes
  // "export.opml".
  const std::string path = ensure_file_extension(*chosen, k->extension);
  KAVRI_TRY(write_export_file(path, write));
  return std::optional<std::string>(repair_utf8(path));
}

std::optional<std::string> choose_backup_directory(FileDialogs& dialogs) {
  std::optional<std::string> folder = dialogs.choose_folder("Папка автоматических копий KAVRI");
  if (folder) *folder = repair_utf8(*folder);
  return folder;
}

Result<std::string> write_automatic_backup(const std::string& directory,
                                           const std::string& file_name, std::string_view content) {
  return write_automatic_backup(directory, file_name, content_bytes(content));
}

Result<std::string> write_automatic_backup(const std::string& directory,
                                           const std::string& file_name,
                                           const ContentWriter& write) {
  // O_DIRECTORY makes a plain file fail here. The folder is opened before the name is checked, so
  // a bad folder is reported first when both are wrong.
  const int dir_raw = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_raw < 0) return make_error("Папка автоматических копий недоступна.");
  FileDescriptor dir(dir_raw);

  constexpr std::string_view kSuffix = ".kavribackup";
  // The explicit length 4 puts the NUL character into the forbidden set. The size test must
  // precede the subtraction, which would otherwise wrap for short names; ".kavribackup" alone
  // passes, and the suffix is case-sensitive.
  const bool bare =
      !file_name.empty() && file_name != "." && file_name != ".." &&
      file_name.find_first_of(std::string_view("/\\:\0", 4)) == std::string::npos &&
      is_valid_utf8(file_name) && file_name.size() >= kSuffix.size() &&
      file_name.compare(file_name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
  if (!bare) return make_error("Некорректное имя резервной копии.");

  // Never follow a link planted at the target: the folder may be shared with other programs.
  Status failed;
  KAVRI_TRY(
      written(replace_file_in_folder(dir.get(), file_name, fill_of(write, failed), true), failed));
  std::string joined = directory;
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += file_name;
  return repair_utf8(joined);
}

}  // namespace kavri::portability
