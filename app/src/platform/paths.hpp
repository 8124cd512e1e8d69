// The data folder: where it is (command line, TARLUMEN_DATA_DIR, the per-user data folder),
// the paths inside it, and creating its folders.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace tarlumen::app::platform::paths {

struct PathError {
  enum class Kind { NoDataDirectory, CannotCreate };
  Kind kind;
  std::filesystem::path path;  // the folder that could not be created
  std::error_code cause;       // the operating system's error, for CannotCreate

  // "cannot determine the application data directory" or "cannot create directory {path}".
  std::string message() const;
  // The message followed by its cause, joined by ": ".
  std::string chain() const;
};

struct DataPaths {
  std::filesystem::path root;
  std::filesystem::path db;     // root/tarlumen.db, created by the database
  std::filesystem::path songs;  // root/songs
  std::filesystem::path logs;   // root/logs

  // Names the paths and creates root, songs and logs in that order (missing parents too).
  static std::expected<DataPaths, PathError> create(std::filesystem::path root);
};

// Reads one environment variable; no value when it is unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> process_env(const char* name);

// The per-user default data folder: $XDG_DATA_HOME/Tarlumen/data when that variable holds an
// absolute path, else $HOME/.local/share/Tarlumen/data; none when neither resolves.
std::optional<std::filesystem::path> default_data_dir(const EnvLookup& env = process_env);

// --data-dir wins; else TARLUMEN_DATA_DIR unless it is empty; else the per-user default.
std::expected<DataPaths, PathError> data_dir(const std::optional<std::filesystem::path>& from_cli,
                                             const std::optional<std::string>& from_env,
                                             const EnvLookup& env = process_env);

}  // namespace tarlumen::app::platform::paths
