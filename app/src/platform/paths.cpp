// Data folder resolution and creation. On Linux the per-user folder follows the XDG base
// directory rule (an unset, empty or relative XDG_DATA_HOME is ignored).
#include "platform/paths.hpp"

#include <cstdlib>

#include "tarlumen/core/text.hpp"

namespace tarlumen::app::platform::paths {

// The return after the switch gives a kind outside the two enumerators a text as well. A Linux
// path may hold arbitrary bytes, hence the conversion to valid UTF-8.
std::string PathError::message() const {
  switch (kind) {
    case Kind::NoDataDirectory: return "cannot determine the application data directory";
    case Kind::CannotCreate: return "cannot create directory " + text::to_valid_utf8(path.string());
  }
  return "cannot determine the application data directory";
}

std::string PathError::chain() const {
  std::string out = message();
  // NoDataDirectory carries a default error_code, which tests false, so its chain is just the
  // message.
  if (cause) out += ": " + cause.message();
  return out;
}

std::expected<DataPaths, PathError> DataPaths::create(std::filesystem::path root) {
  DataPaths paths;
  // The three inner paths are built from root before it is moved into the struct; after the move
  // root must not be read.
  paths.db = root / "tarlumen.db";
  paths.songs = root / "songs";
  paths.logs = root / "logs";
  paths.root = std::move(root);
  // Stops at the first folder that fails, and folders created before it stay on disk. A folder
  // that already exists is no error, so a later start passes through here unchanged.
  for (const auto* folder : {&paths.root, &paths.songs, &paths.logs}) {
    std::error_code ec;
    std::filesystem::create_directories(*folder, ec);
    // create_directories reports no error for an existing non-directory in some cases.
    if (!ec && !std::filesystem::is_directory(*folder, ec) && !ec) {
      ec = std::make_error_code(std::errc::not_a_directory);
    }
    if (ec) return std::unexpected(PathError{PathError::Kind::CannotCreate, *folder, ec});
  }
  return paths;
}

std::optional<std::string> process_env(const char* name) {
  const char* value = std::getenv(name);
  // getenv gives null only for an unset variable; one set to nothing comes back as an empty
  // string, and callers decide what that means.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::filesystem::path> default_data_dir(const EnvLookup& env) {
  // The empty test must come before front(), which needs at least one character.
  const auto usable = [](const std::optional<std::string>& v) { return v && !v->empty() && v->front() == '/'; };
  if (const auto xdg = env("XDG_DATA_HOME"); usable(xdg)) {
    return std::filesystem::path(*xdg) / "Tarlumen" / "data";
  }
  if (const auto home = env("HOME"); usable(home)) {
    return std::filesystem::path(*home) / ".local" / "share" / "Tarlumen" / "data";
  }
  return std::nullopt;
}

std::expected<DataPaths, PathError> data_dir(const std::optional<std::filesystem::path>& from_cli,
                                             const std::optional<std::string>& from_env, const EnvLookup& env) {
  if (from_cli) return DataPaths::create(*from_cli);
  // A relative path is accepted here, unlike in XDG_DATA_HOME and HOME.
  if (from_env && !from_env->empty()) return DataPaths::create(std::filesystem::path(*from_env));
  auto fallback = default_data_dir(env);
  if (!fallback) return std::unexpected(PathError{PathError::Kind::NoDataDirectory, {}, {}});
  return DataPaths::create(std::move(*fallback));
}

}  // namespace tarlumen::app::platform::paths
