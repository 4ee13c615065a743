// Test double of the folder picker: answers with a set path (or a cancel) and keeps the titles.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "database_storage/folder_dialog.h"

namespace kavri::storage::testing {

class ScriptedFolderDialog : public FolderDialog {
 public:
  std::optional<std::string> choose_folder(const std::string& title) override {
    titles.push_back(title);
    return answer;
  }
  std::optional<std::string> answer;
  std::vector<std::string> titles;
};

}  // namespace kavri::storage::testing
