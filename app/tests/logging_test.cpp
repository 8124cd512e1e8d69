// LOG_LEVEL reading, the log file's open rule and the writer's whole lines.
#include "logging.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "test_dir.hpp"

namespace tarlumen::app::logging {
namespace {

namespace fs = std::filesystem;
using log::Level;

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

TEST(FilterText, NamesTheLevelInUpperCase) {
  EXPECT_EQ(filter_text(Level::Info), "warn,tarlumen=INFO");
  EXPECT_EQ(filter_text(Level::Trace), "warn,tarlumen=TRACE");
}

TEST(OpenLogFile, AppendsUpToFiveMebibytesAndEmptiesLargerFiles) {
  testing::TempDir tmp;
  const fs::path file = tmp.path() / kLogFileName;
  struct Case {
    std::uintmax_t size;
    std::uintmax_t after_one_write;
  };
  const Case cases[] = {{0, 4}, {5'242'880, 5'242'884}, {5'242'881, 4}};
  for (const auto& c : cases) {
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
  EXPECT_TRUE(read_file(file) == "abc\n");
}

TEST(OpenLogFile, ReportsTheKindOfTheError) {
  testing::TempDir tmp;
  fs::create_directories(tmp.path() / kLogFileName);  // a folder in the way
  const auto dir = open_log_file(tmp.path());
  ASSERT_FALSE(dir);
  EXPECT_EQ(error_kind_name(dir.error()), "IsADirectory");

  const auto missing = open_log_file(tmp.path() / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(error_kind_name(missing.error()), "NotFound");

  EXPECT_EQ(error_kind_name(std::error_code(EACCES, std::system_category())), "PermissionDenied");
  EXPECT_EQ(error_kind_name(std::error_code(EROFS, std::system_category())), "ReadOnlyFilesystem");
}

TEST(LogWriter, LinesFromSeveralThreadsStayWhole) {
  testing::TempDir tmp;
  auto opened = open_log_file(tmp.path());
  ASSERT_TRUE(opened);
  LogWriter writer(std::move(*opened), false);

  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&writer, t] {
      const std::string padding(300, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i) {
        log::Record record{Level::Info, "tarlumen_app::test", "line", {{"thread", t}, {"i", i}, {"pad", padding}}};
        writer.write(record);
      }
    });
  }
  for (auto& th : threads) th.join();

  std::istringstream lines(read_file(tmp.path() / kLogFileName));
  const std::regex shape(
      R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z  INFO tarlumen_app::test: line thread=(\d) i=\d+ pad=([a-d])\2{299})");
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, shape)) << line.substr(0, 120);
    EXPECT_EQ(m[1].str()[0] - '0', m[2].str()[0] - 'a');
  }
  EXPECT_EQ(count, kThreads * kLines);
}

}  // namespace
}  // namespace tarlumen::app::logging
