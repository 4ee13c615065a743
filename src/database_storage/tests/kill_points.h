// Test support for the kills of the placement's flows: the flow runs in a child process that
// SIGKILLs itself at its N-th change of the disk (every file operation but the reads), and the
// folder contents to put back between two rounds. After each kill the test looks at what the
// disk holds: the library must open, and every copy must be known to the full reset.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/testing/temp_folder.h"
#include "database_storage/placement_services.h"
#include "database_storage/tests/fake_placement.h"

namespace kavri::storage::testing {

// Runs FLOW in a child killed at its KILL_AT-th change of the disk. True when the flow ran to
// its end before that point (it then answered whether it succeeded in *SUCCEEDED).
inline bool run_killed_at(FailingFileOps& files, int kill_at, const std::function<bool()>& flow,
                          bool* succeeded) {
  int operations = 0;
  files.fail_when = [&](const std::string& operation, const std::string&) {
    static const std::set<std::string> kReads = {"status", "canonicalize", "read_file"};
    if (kReads.count(operation) == 0 && ++operations == kill_at) ::raise(SIGKILL);
    return 0;
  };
  pid_t child = ::fork();
  if (child == 0) ::_exit(flow() ? 0 : 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  files.fail_when = nullptr;
  *succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return WIFEXITED(status);
}

// The names in a folder.
inline std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Every file of a folder, by name.
inline std::map<std::string, std::string> files_in(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const std::string& name : names_in(folder)) {
    files[name] = kavri::testing::read_test_file(folder + "/" + name);
  }
  return files;
}

inline void put_back(const std::string& folder, const std::map<std::string, std::string>& files) {
  for (const std::string& name : names_in(folder)) std::filesystem::remove(folder + "/" + name);
  for (const auto& [name, content] : files) {
    kavri::testing::write_test_file(folder + "/" + name, content);
  }
}

// The library database files (the database, its copies and their companions) in FOLDERS.
inline std::vector<std::string> database_files_in(const std::vector<std::string>& folders) {
  std::vector<std::string> found;
  for (const std::string& folder : folders) {
    for (const std::string& name : names_in(folder)) {
      if (name.find("kavri-v3") != std::string::npos) found.push_back(folder + "/" + name);
    }
  }
  return found;
}

}  // namespace kavri::storage::testing
