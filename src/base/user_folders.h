// The process environment and the per-user folders it names, each read in this one place and
// handed to whatever needs a folder or a variable; tests pass an environment of their own (and
// the end-to-end checks point the XDG variables at temporary folders). The folders follow the XDG
// base directories: a relative value is ignored, as the rules say, and so is an empty one.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kavri {

// The application identifier: the name of the application's folder under each per-user root.
inline constexpr std::string_view kApplicationIdentifier = "ru.kavri.app";

// The environment variables of the process.
class Environment {
 public:
  virtual ~Environment() = default;
  // The variable's value; nothing when it is not set. An empty value is a value.
  virtual std::optional<std::string> variable(const std::string& name) const = 0;
};

// The real environment, read when asked.
class ProcessEnvironment final : public Environment {
 public:
  std::optional<std::string> variable(const std::string& name) const override;
};

// A fixed set of variables, for tests.
class FixedEnvironment final : public Environment {
 public:
  explicit FixedEnvironment(std::map<std::string, std::string> variables)
      : variables_(std::move(variables)) {}
  std::optional<std::string> variable(const std::string& name) const override;

 private:
  std::map<std::string, std::string> variables_;
};

class UserFolders {
 public:
  // ENVIRONMENT must outlive the folders.
  explicit UserFolders(const Environment& environment) : environment_(environment) {}

  const Environment& environment() const { return environment_; }

  // Each root is its variable when that is an absolute path, else its default under an absolute
  // $HOME; nothing when neither is there.
  std::optional<std::string> data_home() const;   // $XDG_DATA_HOME, ~/.local/share
  std::optional<std::string> state_home() const;  // $XDG_STATE_HOME, ~/.local/state
  std::optional<std::string> cache_home() const;  // $XDG_CACHE_HOME, ~/.cache
  // $XDG_RUNTIME_DIR; without it the cache home, where GLib puts it too.
  std::optional<std::string> runtime_dir() const;

  // ROOT joined with the application identifier (and LEAF, when given).
  static std::string application_folder(const std::string& root, std::string_view leaf = {});

 private:
  std::optional<std::string> root(const char* variable, const char* home_default) const;

  const Environment& environment_;
};

}  // namespace kavri
