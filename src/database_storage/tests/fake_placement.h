// Test doubles of the placement services: folder roots under a temporary folder, a drive
// classifier whose answers the test sets, and file operations that fail on demand.
#pragma once

#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "database_storage/placement_services.h"

namespace kavri::storage::testing {

// Until a test sets roaming, asking for the data folder is an error, and an unset executable means
// its path is unknown.
class FakeFolderRoots : public FolderRoots {
 public:
  Result<std::string> roaming_data_folder() const override {
    if (roaming.empty()) return make_error("no roaming folder");
    return roaming;
  }
  std::optional<std::string> executable_path() const override { return executable; }
  std::optional<std::string> environment(const std::string& name) const override {
    auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  }

  std::string roaming;
  std::optional<std::string> executable;
  std::map<std::string, std::string> variables;
};

class FakeDriveClassifier : public DriveClassifier {
 public:
  // The folder is looked up by its exact text, so an entry does not cover the folders below it;
  // those get the fallback. An entry that holds nullopt is an answer too: it makes the drive
  // undetermined instead of falling back.
  std::optional<FolderDrive> classify(const std::string& folder) const override {
    auto found = answers.find(folder);
    if (found != answers.end()) return found->second;
    return fallback;
  }

  std::map<std::string, std::optional<FolderDrive>> answers;
  std::optional<FolderDrive> fallback = FolderDrive{DriveKind::kFixed, false};
};

// Real file operations, except that a test may make any one of them fail for chosen paths.
class FailingFileOps : public FileOps {
 public:
  // Returns the errno to fail with for (operation, path), or 0 to go on.
  std::function<int(const std::string& operation, const std::string& path)> fail_when;

  int status(const std::string& path, FileInfo* info) override {
    // The GNU ?: operator yields its left side when that is not zero, so an injected errno comes
    // back without the real operation running, and the disk and the output arguments stay
    // untouched. The overrides below work the same way.
    return check("status", path) ?: FileOps::status(path, info);
  }
  int make_directories(const std::string& path) override {
    return check("make_directories", path) ?: FileOps::make_directories(path);
  }
  int canonicalize(const std::string& path, std::string* canonical) override {
    return check("canonicalize", path) ?: FileOps::canonicalize(path, canonical);
  }
  int read_file(const std::string& path, std::string* content) override {
    return check("read_file", path) ?: FileOps::read_file(path, content);
  }
  int create_file(const std::string& path, bool exclusive, int* descriptor) override {
    int error = check("create_file", path) ?: FileOps::create_file(path, exclusive, descriptor);
    // Later calls carry only the descriptor, so its path is kept here for write_all and sync to
    // report to fail_when. The system reuses descriptor numbers, and a new file then replaces the
    // old entry. A failed creation records nothing.
    if (error == 0) open_paths_[*descriptor] = path;
    return error;
  }
  int write_all(int descriptor, std::string_view bytes) override {
    return check("write_all", open_paths_[descriptor]) ?: FileOps::write_all(descriptor, bytes);
  }
  int sync(int descriptor) override {
    return check("sync", open_paths_[descriptor]) ?: FileOps::sync(descriptor);
  }
  int rename_durably(const std::string& from, const std::string& to) override {
    // Both kinds of rename are reported as "rename" with the destination path, so a condition in
    // fail_when can neither tell them apart nor see the source.
    return check("rename", to) ?: FileOps::rename_durably(from, to);
  }
  int rename(const std::string& from, const std::string& to) override {
    return check("rename", to) ?: FileOps::rename(from, to);
  }
  int remove_file(const std::string& path) override {
    return check("remove_file", path) ?: FileOps::remove_file(path);
  }
  int sync_file(const std::string& path) override {
    return check("sync_file", path) ?: FileOps::sync_file(path);
  }

 private:
  int check(const char* operation, const std::string& path) {
    // Calling an empty std::function would throw, so no function means no failures; a test ends
    // its failures by assigning nullptr.
    return fail_when ? fail_when(operation, path) : 0;
  }
  std::map<int, std::string> open_paths_;
};

// Services over the fakes above; the clock and process id are fixed.
struct FakePlacement {
  // The services hold pointers to the members of this object, and the clock reads now at each
  // call, so a test can change the time between two operations. With now = 222 a database set
  // aside gets the name kavri-v3.before-kavri-move-4242-222.db.
  FakePlacement() {
    services.roots = &roots;
    services.drives = &drives;
    services.files = &files;
    services.now_nanoseconds = [this] { return now; };
    services.process_id = [] { return std::uint64_t{4242}; };
  }
  // A copy's services would still point at the fakes and the clock of the original, so copying is
  // ruled out.
  FakePlacement(const FakePlacement&) = delete;
  FakePlacement& operator=(const FakePlacement&) = delete;

  FakeFolderRoots roots;
  FakeDriveClassifier drives;
  FailingFileOps files;
  unsigned __int128 now = 1700000000000000000ULL;
  // Declared last, so it is destroyed before the fakes it points to.
  PlacementServices services;
};

}  // namespace kavri::storage::testing
