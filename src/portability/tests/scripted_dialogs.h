// Test double of the file dialogs: answers every dialog with a fixed path (or a cancel) and
// remembers what it was asked.
#pragma once

#include <optional>
#include <string>

#include "portability/file_dialogs.h"

namespace kavri::portability::testing {

class ScriptedDialogs : public FileDialogs {
 public:
  explicit ScriptedDialogs(std::optional<std::string> answer) : answer_(std::move(answer)) {}
  std::optional<std::string> open_file(const std::string& title, const std::string& filter,
                                       const std::string& ext) override {
    asked_ += "open:" + title + "|" + filter + "|" + ext;
    return answer_;
  }
  std::optional<std::string> save_file(const std::string& title, const std::string& filter,
                                       const std::string& ext,
                                       const std::string& suggested) override {
    asked_ += "save:" + title + "|" + filter + "|" + ext + "|" + suggested;
    return answer_;
  }
  std::optional<std::string> choose_folder(const std::string& title) override {
    asked_ += "folder:" + title;
    return answer_;
  }
  const std::string& asked() const { return asked_; }

 private:
  std::optional<std::string> answer_;
  std::string asked_;
};

}  // namespace kavri::portability::testing
