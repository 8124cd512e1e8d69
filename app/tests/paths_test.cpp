// Data folder precedence, the per-user default and creating the folders.
#include "platform/paths.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "tarlumen/testing/temp_dir.hpp"

namespace tarlumen::app::platform::paths {
namespace {

namespace fs = std::filesystem;

// The returned lookup owns the map, so it can outlive the caller's copy. A missing name gives
// nullopt and an empty value gives an empty string, which keeps "unset" and "set but empty" apart
// for the cases below.
EnvLookup fake_env(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(DataDir, CommandLineThenNonEmptyVariableThenUserFolder) {
  tarlumen::testing::TempDir tmp;
  // HOME points into the temporary folder because data_dir creates the folder it picks.
  const auto env = fake_env({{"HOME", (tmp.path() / "home").string()}});
  const fs::path cli = tmp.path() / "cli";
  const std::string var = (tmp.path() / "var").string();

  struct Case {
    std::optional<fs::path> cli;
    std::optional<std::string> var;
    fs::path expected;
  };
  // An empty variable counts as unset and falls through to the user folder. Rows 1 and 2, and rows
  // 4 and 5, share a folder, so the second call of each pair must accept one that exists.
  const Case cases[] = {
      {cli, var, cli},
      {cli, std::string(), cli},
      {std::nullopt, var, fs::path(var)},
      {std::nullopt, std::string(), tmp.path() / "home/.local/share/Tarlumen/data"},
      {std::nullopt, std::nullopt, tmp.path() / "home/.local/share/Tarlumen/data"},
  };
  for (const auto& c : cases) {
    const auto paths = data_dir(c.cli, c.var, env);
    ASSERT_TRUE(paths) << paths.error().chain();
    EXPECT_EQ(paths->root, c.expected);
    EXPECT_TRUE(fs::is_directory(c.expected));
  }
}

TEST(DataDir, UserFolderFollowsXdgDataHomeWhenAbsolute) {
  struct Case {
    std::map<std::string, std::string> env;
    std::optional<fs::path> expected;
  };
  // XDG_DATA_HOME counts only when it is an absolute path, and then HOME is not needed. Otherwise
  // HOME decides under the same rule, and with neither usable there is no default.
  const Case cases[] = {
      {{{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}}, fs::path("/xdg/Tarlumen/data")},
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, fs::path("/home/u/.local/share/Tarlumen/data")},
      {{{"XDG_DATA_HOME", "relative"}, {"HOME", "/home/u"}}, fs::path("/home/u/.local/share/Tarlumen/data")},
      {{{"XDG_DATA_HOME", "/xdg"}}, fs::path("/xdg/Tarlumen/data")},
      {{{"HOME", ""}}, std::nullopt},
      {{{"HOME", "relative"}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(default_data_dir(fake_env(c.env)), c.expected);
  }
  const auto none = data_dir(std::nullopt, std::nullopt, fake_env({}));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().chain(), "cannot determine the application data directory");
}

// None of a, b and data exists yet, so create has to make the parents too. The database path is
// only named; no file appears there.
TEST(DataPaths, NamesThePathsAndCreatesTheFolders) {
  tarlumen::testing::TempDir tmp;
  const fs::path root = tmp.path() / "a/b/data";
  const auto paths = DataPaths::create(root);
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->root, root);
  EXPECT_EQ(paths->db, root / "tarlumen.db");
  EXPECT_EQ(paths->songs, root / "songs");
  EXPECT_EQ(paths->logs, root / "logs");
  EXPECT_TRUE(fs::is_directory(paths->songs));
  EXPECT_TRUE(fs::is_directory(paths->logs));
  EXPECT_FALSE(fs::exists(paths->db));
  // Existing folders are fine.
  EXPECT_TRUE(DataPaths::create(root));
}

TEST(DataPaths, FirstFolderThatCannotBeCreatedEndsTheCall) {
  tarlumen::testing::TempDir tmp;
  const fs::path root = tmp.path() / "data";
  fs::create_directories(root);
  // The temporary stream closes at the end of this statement, leaving a plain file where the songs
  // folder should go.
  std::ofstream(root / "songs") << "in the way";

  const auto paths = DataPaths::create(root);
  ASSERT_FALSE(paths);
  EXPECT_EQ(paths.error().message(), "cannot create directory " + (root / "songs").string());
  EXPECT_TRUE(paths.error().chain().starts_with(paths.error().message() + ": ")) << paths.error().chain();
  // The 2 stands for the ": " separator, so the chain must carry a cause after it. Its wording is
  // left open.
  EXPECT_GT(paths.error().chain().size(), paths.error().message().size() + 2);
  // The missing logs folder shows that songs is tried first and that its failure stops the call.
  EXPECT_FALSE(fs::exists(root / "logs"));

  // Here the root itself lies below a plain file, so the error names the root and not a folder
  // inside it.
  const fs::path below_file = root / "songs" / "data";
  const auto below = DataPaths::create(below_file);
  ASSERT_FALSE(below);
  EXPECT_EQ(below.error().message(), "cannot create directory " + below_file.string());
}

}  // namespace
}  // namespace tarlumen::app::platform::paths
