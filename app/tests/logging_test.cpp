// LOG_LEVEL reading, the log file's open rule and the writer's whole lines.
#include "platform/logging.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <cctype>
#include <sstream>
#include <thread>

#include "tarlumen/testing/temp_dir.hpp"

namespace tarlumen::app::platform::logging {
namespace {

namespace fs = std::filesystem;
using log::Level;

// Checks how a level is read from text, how the filter string is built, when an existing log file
// is kept or emptied, and what the writer does with failing and simultaneous writes. The file
// tests work in a temporary folder: open_log_file gives an open file or an error, the file moves
// into a LogWriter, and the result is read back here as raw bytes. The test with several threads
// reads while its writer still exists, so lines have to reach the file without the writer being
// closed.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(ParseLevel, TrimmedCaseInsensitiveAndInfoOtherwise) {
  struct Case {
    std::optional<std::string> text;
    ParsedLevel expected;
  };
  // The second expected field is true only for readable text that is left after trimming and names
  // no level. Unset, blank and non-UTF-8 input give Info with false, and "warning" is not accepted
  // as another spelling of "warn".
  const Case cases[] = {
      {std::nullopt, {Level::Info, false}},
      {"", {Level::Info, false}},
      {"  \t", {Level::Info, false}},
      {"\xe2\x80\x83", {Level::Info, false}},  // EM SPACE only
      {"error", {Level::Error, false}},
      {"WARN", {Level::Warn, false}},
      {"info", {Level::Info, false}},
      {" Debug ", {Level::Debug, false}},
      {"\xc2\xa0trace\xe2\x80\x83", {Level::Trace, false}},  // Unicode white space around
      {"verbose", {Level::Info, true}},
      {"warning", {Level::Info, true}},
      {"de bug", {Level::Info, true}},
      {"debug\xff", {Level::Info, false}},  // not UTF-8: as if unset
      {"\xc4\xb0nfo", {Level::Info, true}},  // dotted capital I is not ASCII
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_level(c.text), c.expected) << c.text.value_or("<unset>");
  }
}

// Only the tarlumen part follows the level; the leading "warn" stays the same for Info and Trace.
TEST(FilterText, NamesTheLevelInUpperCase) {
  EXPECT_EQ(filter_text(Level::Info), "warn,tarlumen=INFO");
  EXPECT_EQ(filter_text(Level::Trace), "warn,tarlumen=TRACE");
}

TEST(OpenLogFile, AppendsUpToFiveMebibytesAndEmptiesLargerFiles) {
  tarlumen::testing::TempDir tmp;
  const fs::path file = tmp.path() / kLogFileName;
  struct Case {
    std::uintmax_t size;
    std::uintmax_t after_one_write;
  };
  // Five mebibytes are 5 × 1,048,576 = 5,242,880 bytes. A file of exactly that size is kept and
  // grows by the 4 bytes of "abc\n" to 5,242,884; one byte more and it is emptied, leaving just
  // the 4.
  const Case cases[] = {{0, 4}, {5'242'880, 5'242'884}, {5'242'881, 4}};
  for (const auto& c : cases) {
    // Removing the file makes size 0 mean that no file exists, so that case also shows that
    // opening creates it.
    fs::remove(file);
    if (c.size > 0) {
      std::ofstream(file, std::ios::binary) << std::string(c.size, 'x');
    }
    {
      auto opened = open_log_file(tmp.path());
      ASSERT_TRUE(opened) << opened.error().message();
      LogWriter writer(std::move(*opened), false);
      writer.write_line("abc\n");
    }
    EXPECT_EQ(fs::file_size(file), c.after_one_write) << c.size;
  }
  // The last case started with more than five mebibytes of "x", so this shows that the old content
  // is gone. A plain comparison keeps a failure from printing the whole file.
  EXPECT_TRUE(read_file(file) == "abc\n");
}

TEST(OpenLogFile, ReportsTheKindOfTheError) {
  tarlumen::testing::TempDir tmp;
  fs::create_directories(tmp.path() / kLogFileName);  // a folder in the way
  const auto dir = open_log_file(tmp.path());
  // Reading error() from a result that holds a value is undefined, so the test must stop here if
  // opening worked.
  ASSERT_FALSE(dir);
  EXPECT_EQ(error_kind_name(dir.error()), "IsADirectory");

  const auto missing = open_log_file(tmp.path() / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(error_kind_name(missing.error()), "NotFound");

  // These two kinds are checked from made-up codes: root passes permission checks, and a read-only
  // file system would need a mount.
  EXPECT_EQ(error_kind_name(std::error_code(EACCES, std::system_category())), "PermissionDenied");
  EXPECT_EQ(error_kind_name(std::error_code(EROFS, std::system_category())), "ReadOnlyFilesystem");
}

TEST(LogWriter, AFailingFileWriteIsIgnored) {
  tarlumen::testing::TempDir tmp;
  const fs::path captured = tmp.path() / "stderr.txt";
  // Writing to a descriptor opened for reading only fails with EBADF, which gives a log file that
  // refuses every line without filling a disk.
  const int read_only = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(read_only, 0);
  // Standard error goes to a file for the duration, so the test sees what reaches it.
  const int saved_stderr = ::dup(STDERR_FILENO);
  ASSERT_GE(saved_stderr, 0);
  const int sink = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(sink, 0);
  // Descriptor 2 now refers to the capture file and keeps it open by itself, so the sink
  // descriptor can be closed.
  ASSERT_GE(::dup2(sink, STDERR_FILENO), 0);
  ::close(sink);
  {
    // The second argument turns on the copy to standard error. The inner block ends the writer
    // before standard error is put back.
    LogWriter writer(LogFile(read_only), true);
    writer.write_line("first\n");  // the file refuses it; the call returns without retrying forever
    writer.write(log::Record{Level::Warn, "tarlumen_app::test", "still fine", {}});
  }
  ::dup2(saved_stderr, STDERR_FILENO);
  ::close(saved_stderr);
  // The file's failure costs nothing on the other output: both lines reached standard error.
  const std::string text = read_file(captured);
  EXPECT_NE(text.find("first\n"), std::string::npos) << text;
  EXPECT_NE(text.find("still fine"), std::string::npos) << text;
}

TEST(LogWriter, LinesFromSeveralThreadsStayWhole) {
  tarlumen::testing::TempDir tmp;
  auto opened = open_log_file(tmp.path());
  ASSERT_TRUE(opened);
  LogWriter writer(std::move(*opened), false);

  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&writer, t] {
      // Each thread pads with its own letter, 300 "c" for thread 2, so a line mixed from two
      // threads shows up as mixed letters.
      const std::string padding(300, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i) {
        log::Record record{Level::Info, "tarlumen_app::test", "line", {{"thread", t}, {"i", i}, {"pad", padding}}};
        writer.write(record);
      }
    });
  }
  for (auto& th : threads) th.join();

  // Each line: a 27-character UTC stamp, then the record with its 300 same letters of padding.
  const auto stamp_ok = [](std::string_view stamp) {
    const std::string_view shape = "dddd-dd-ddTdd:dd:dd.ddddddZ";
    if (stamp.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
      // A "d" in the shape stands for one digit and any other character must match itself. The
      // cast is needed because isdigit is undefined for negative char values.
      if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(stamp[i])) : stamp[i] != shape[i]) return false;
    }
    return true;
  };
  std::istringstream lines(read_file(tmp.path() / kLogFileName));
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    // The length check has to stop the test, because the subtraction of 300 below would wrap on a
    // shorter line.
    ASSERT_GT(line.size(), 27u + 300u);
    EXPECT_TRUE(stamp_ok(std::string_view(line).substr(0, 27))) << line.substr(0, 40);
    const std::string_view rest = std::string_view(line).substr(27);
    ASSERT_TRUE(rest.starts_with("  INFO tarlumen_app::test: line thread=")) << rest.substr(0, 60);
    // One character is enough while there are at most ten threads, numbered 0 to 9.
    const char thread = rest[std::string_view("  INFO tarlumen_app::test: line thread=").size()];
    const std::string_view pad = rest.substr(rest.size() - 300);
    EXPECT_EQ(pad, std::string(300, static_cast<char>('a' + (thread - '0'))));
    EXPECT_NE(rest.find(" pad=" + std::string(pad)), std::string_view::npos);
  }
  // 4 × 200 = 800 lines: a lost line lowers the count and a stray line break raises it.
  EXPECT_EQ(count, kThreads * kLines);
}

}  // namespace
}  // namespace tarlumen::app::platform::logging
