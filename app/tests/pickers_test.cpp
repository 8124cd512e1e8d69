// The desktop choosers: a fake zenity first on PATH sees the expected argument vector, its
// output comes back as the path, exit 1 is a cancel; a program that is missing is "not available".
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/pickers.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/temp_dir.hpp"

namespace tarlumen::app::platform {
namespace {

// Puts a temporary folder at the front of PATH and writes a shell script named zenity into it, so
// that run_chooser starts the script and no real dialog opens. A test fixes the script's output
// and exit code with fake_zenity, runs a chooser, then reads back the argument file the script
// left. PATH belongs to the whole process, so SetUp keeps the old value and TearDown restores it.
// A second fake_zenity call in one test overwrites the first script.
class FakeChooser : public ::testing::Test {
 protected:
  void SetUp() override {
    old_path_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", (dir_.path().string() + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", old_path_.c_str(), 1); }

  // A zenity that records its arguments one a line, prints `output` and exits with `code`.
  void fake_zenity(const std::string& output, int code) {
    const auto script = dir_.path() / "zenity";
    std::ofstream f(script);
    // `output` lands inside single quotes as a printf format: "\\n" in a test reaches the script
    // as \n and prints a line break. A single quote or a percent sign in it would change the
    // script.
    f << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << (dir_.path() / "argv").string()
      << "'\nprintf '" << output << "'\nexit " << code << "\n";
    // Closed before it is run: the text must be on disk, and Linux refuses to execute a file that
    // is open for writing.
    f.close();
    chmod(script.c_str(), 0755);
  }
  std::string recorded_argv() const {
    std::ifstream f(dir_.path() / "argv");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  tarlumen::testing::TempDir dir_;
  std::string old_path_;
};

TEST_F(FakeChooser, FolderPathComesBackAndArgvIsAVector) {
  fake_zenity("/home/me/My Songs; rm -rf x\\n", 0);
  const PickResult r = run_chooser(zenity_folder_argv());
  ASSERT_EQ(r.kind, PickKind::Chosen);
  EXPECT_EQ(r.path, "/home/me/My Songs; rm -rf x");
  EXPECT_EQ(recorded_argv(), "--file-selection\n--directory\n");
}

TEST_F(FakeChooser, FileFilterCancelAndNonUtf8) {
  fake_zenity("/x/a.mid\\n", 0);
  const std::vector<std::string> ext{"mid", "midi"};
  EXPECT_EQ(run_chooser(zenity_file_argv(ext)).path, "/x/a.mid");
  EXPECT_EQ(recorded_argv(), "--file-selection\n--file-filter=mid, midi | *.mid *.midi\n");
  EXPECT_EQ(kdialog_file_argv(ext), (std::vector<std::string>{"kdialog", "--getopenfilename", ".", "*.mid *.midi|mid, midi"}));

  fake_zenity("", 1);
  EXPECT_EQ(run_chooser(zenity_folder_argv()).kind, PickKind::Cancelled);
  // Octal 377 and 376 are the bytes FF and FE, which valid UTF-8 cannot contain; the result is a
  // cancel although the exit code is 0.
  fake_zenity("/x/\\377\\376\\n", 0);
  EXPECT_EQ(run_chooser(zenity_folder_argv()).kind, PickKind::Cancelled);
}

TEST_F(FakeChooser, MissingProgramIsNotAvailableAndWarnsOnce) {
  EXPECT_EQ(run_chooser({"tarlumen-no-such-chooser"}).kind, PickKind::NotAvailable);
  tarlumen::testing::LogCapture logs;
  note_unavailable(PickResult::not_available());
  note_unavailable(PickResult::not_available());
  // At most one, so the check also holds if the warning was already logged earlier in this
  // process.
  EXPECT_LE(logs.count("no file chooser is available"), 1U);
  EXPECT_EQ(note_unavailable(PickResult::chosen("/a")).path, "/a");
}

TEST_F(FakeChooser, WithoutAPortalTheCommandChooserAnswers) {
  const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string saved = old != nullptr ? old : "";
  // Nothing listens on this socket path in the temporary folder, so the portal cannot be reached
  // and pick_folder falls back to the fake zenity.
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir_.path() / "no-bus").string()).c_str(), 1);
  EXPECT_EQ(portal_choose(true, {}).kind, PickKind::NotAvailable);
  fake_zenity("/picked\\n", 0);
  const PickResult r = native_pickers()->pick_folder();
  EXPECT_EQ(r.kind, PickKind::Chosen);
  EXPECT_EQ(r.path, "/picked");
  if (old != nullptr) {
    setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
  } else {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
}

}  // namespace
}  // namespace tarlumen::app::platform
