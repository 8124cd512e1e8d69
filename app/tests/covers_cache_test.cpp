// The cover cache's frames: which covers get a job and when, what a reply may install, what is
// evicted, what a failure and the library's generation do, and the textures it makes and
// releases. Jobs run on a real task pool with a loader the test opens path by path.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "library/covers.hpp"
#include "tarlumen/testing/log_capture.hpp"
#include "tarlumen/testing/wait.hpp"

namespace tarlumen::app::library {
namespace {

using namespace std::chrono_literals;
using Kind = CoverFailure::Kind;

// Records the textures made and released; each texture's first pixel byte names its picture.
struct RecordingTextures final : TextureHost {
  std::map<TextureId, std::uint8_t> live;
  std::vector<std::uint8_t> created;  // first byte of every texture made, in order
  std::vector<TextureId> released;
  TextureId next = 100;

  TextureId create_texture(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba) override {
    EXPECT_EQ(rgba.size(), static_cast<std::size_t>(width) * height * 4);
    created.push_back(rgba.at(0));
    live[++next] = rgba.at(0);
    return next;
  }
  void release_texture(TextureId texture) override {
    EXPECT_EQ(live.erase(texture), 1U) << "released twice or never made: " << texture;
    released.push_back(texture);
  }
};

// A loader whose jobs wait until the test opens their path (or fail or throw on demand). The
// thumbnail's pixels are the path's first byte, so the texture tells which job made it.
// Jobs keep it alive: a pool's detached thread may still run a queued one after the test.
class GatedLoader : public std::enable_shared_from_this<GatedLoader> {
 public:
  CoverLoader loader() {
    return [self = shared_from_this()](const std::filesystem::path& path, const CoverLimits& limits) {
      return self->load(path, limits);
    };
  }
  void open(const std::string& path) {
    std::lock_guard lock(mutex_);
    opened_.insert(path);
    changed_.notify_all();
  }
  void open_all() {
    std::lock_guard lock(mutex_);
    all_open_ = true;
    changed_.notify_all();
  }
  int calls(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto found = calls_.find(path);
    return found == calls_.end() ? 0 : found->second;
  }
  int started() const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& [path, count] : calls_) n += count;
    return n;
  }
  // Paths whose job returns this failure, or throws when none.
  std::map<std::string, std::optional<Kind>> failing;

 private:
  CoverResult load(const std::filesystem::path& path, const CoverLimits& limits) {
    const std::string name = path.string();
    std::unique_lock lock(mutex_);
    ++calls_[name];
    // Never hang the test run: a job left closed gives up after a while.
    changed_.wait_for(lock, 10s, [&] { return all_open_ || opened_.contains(name); });
    if (const auto found = failing.find(name); found != failing.end()) {
      if (!found->second) throw std::runtime_error("decoder blew up");
      return std::unexpected(CoverFailure{*found->second});
    }
    CoverThumbnail thumb;
    thumb.edge = limits.thumbnail_edge;
    thumb.source_width = 640;
    thumb.source_height = 480;
    thumb.pixels.assign(static_cast<std::size_t>(thumb.edge) * thumb.edge * 4, static_cast<std::uint8_t>(name.at(0)));
    return thumb;
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::string> opened_;
  std::map<std::string, int> calls_;
  bool all_open_ = false;
};

class CoverCacheFrames : public ::testing::Test {
 protected:
  static constexpr CoverLimits kLimits{16, 1 << 20, 64, 8};  // tiny thumbnails are enough here

  std::shared_ptr<RecordingTextures> textures = std::make_shared<RecordingTextures>();
  std::shared_ptr<GatedLoader> gate_ptr = std::make_shared<GatedLoader>();
  GatedLoader& gate = *gate_ptr;
  workers::TaskPool pool = workers::TaskPool::start(2, Repaint());
  std::unique_ptr<CoverCache> cache = std::make_unique<CoverCache>(kLimits, textures, gate.loader());
  tarlumen::testing::LogCapture logs;

  static std::string path_of(std::int64_t id) { return "c" + std::to_string(id) + ".png"; }

  // One frame: the pump, then the tiles drawn in it.
  void frame(const std::vector<std::int64_t>& drawn) {
    cache->pump(pool);
    for (const std::int64_t id : drawn) cache->request(id, path_of(id));
  }
  // Frames with the same tiles until `done` holds; fails after a few seconds.
  void frames_until(const std::vector<std::int64_t>& drawn, const std::function<bool()>& done) {
    ASSERT_TRUE(tarlumen::testing::wait_until("the covers' decoding jobs", done, [&] { frame(drawn); }));
  }
  void wait_started(int jobs) {
    ASSERT_TRUE(tarlumen::testing::wait_until("the decoding jobs to start", [&] { return gate.started() >= jobs; }));
  }
  std::optional<CoverState> state(std::int64_t id) const { return cache->state(id); }

  void TearDown() override {
    gate.open_all();
    cache.reset();
    EXPECT_TRUE(textures->live.empty()) << "the cache left textures behind";
  }
};

TEST_F(CoverCacheFrames, TwoJobsAtATimeForTilesStillDrawn) {
  const std::vector<std::int64_t> three = {1, 2, 3};
  frame(three);  // requested: all Pending, nothing started yet
  EXPECT_EQ(cache->jobs_in_flight(), 0U);
  EXPECT_EQ(state(3), CoverState::Pending);

  frame(three);  // the next pump starts the first two, in the order they were asked for
  EXPECT_EQ(state(1), CoverState::Loading);
  EXPECT_EQ(state(2), CoverState::Loading);
  EXPECT_EQ(state(3), CoverState::Pending);
  EXPECT_EQ(cache->jobs_in_flight(), 2U);

  gate.open(path_of(2));
  frames_until(three, [&] { return state(2) == CoverState::Loaded; });
  EXPECT_EQ(state(3), CoverState::Loading) << "the free slot goes to the cover still drawn";
  const auto texture = cache->request(2, path_of(2));
  ASSERT_TRUE(texture.has_value());
  EXPECT_EQ(textures->live.at(*texture), 'c');
  EXPECT_EQ(logs.once("cover loaded").field("song"), "2");
  EXPECT_EQ(logs.once("cover loaded").field("source_width"), "640");
  EXPECT_EQ(logs.once("cover loaded").field("path"), "c2.png");
  EXPECT_TRUE(logs.once("cover loaded").has_field("elapsed_ms"));
}

TEST_F(CoverCacheFrames, CoversNotDrawnInThePreviousFrameAreDroppedFromTheQueue) {
  frame({1, 2, 3, 4});
  frame({1, 2});  // 1 and 2 start; 3 and 4 scrolled away
  frame({1, 2});
  EXPECT_EQ(state(3), CoverState::Pending);
  gate.open_all();
  frames_until({1, 2}, [&] { return state(1) == CoverState::Loaded && state(2) == CoverState::Loaded; });
  frame({1, 2});
  EXPECT_FALSE(state(3).has_value());
  EXPECT_FALSE(state(4).has_value());
  EXPECT_EQ(gate.calls(path_of(3)) + gate.calls(path_of(4)), 0) << "never decoded";
}

TEST_F(CoverCacheFrames, EvictsTheLeastRecentlyDrawnButNothingOnScreen) {
  gate.open_all();
  std::vector<std::int64_t> all;
  for (std::int64_t id = 0; id < 100; ++id) all.push_back(id);
  const auto loaded = [&] {
    return std::ranges::count_if(all, [&](std::int64_t id) { return state(id) == CoverState::Loaded; });
  };
  frames_until(all, [&] { return loaded() == 100; });
  frame(all);
  EXPECT_EQ(loaded(), 100) << "100 covers on screen: none evicted";
  EXPECT_EQ(logs.count("cover evicted from the cache"), 0U);

  // 95-99 leave the screen one frame before 90-94 do; four must go, oldest first, then by id.
  std::vector<std::int64_t> without_95(all.begin(), all.begin() + 95);
  std::vector<std::int64_t> first_90(all.begin(), all.begin() + 90);
  frame(without_95);
  frame(first_90);
  frame(first_90);
  EXPECT_EQ(loaded(), 96);
  for (const std::int64_t gone : {95, 96, 97, 98}) EXPECT_FALSE(state(gone).has_value()) << gone;
  for (const std::int64_t kept : {90, 94, 99}) EXPECT_EQ(state(kept), CoverState::Loaded) << kept;
  EXPECT_EQ(logs.count("cover evicted from the cache"), 4U);
  EXPECT_EQ(textures->released.size(), 4U);
}

TEST_F(CoverCacheFrames, AFailedCoverWaitsForTheNextLibraryGeneration) {
  gate.failing[path_of(7)] = Kind::Corrupted;
  gate.open_all();
  std::uint64_t seen = 0;
  const auto pumped = [&](std::uint64_t generation) {
    pump_covers(*cache, generation, seen, pool);
    cache->request(7, path_of(7));
  };
  ASSERT_TRUE(tarlumen::testing::wait_until("the corrupted cover to fail", [&] { return state(7) == CoverState::Failed; },
                                            [&] { pumped(0); }));
  const log::Record warning = logs.once("cover is not usable");
  EXPECT_EQ(warning.level, log::Level::Warn);
  EXPECT_EQ(warning.target, kCoversLogTarget);
  EXPECT_EQ(warning.field("song"), "7");
  EXPECT_EQ(warning.field("file"), "c7.png");
  EXPECT_EQ(warning.field("reason"), "image data is corrupted");
  for (int i = 0; i < 5; ++i) pumped(0);
  EXPECT_EQ(gate.calls(path_of(7)), 1) << "not read again while the song list is the same";
  EXPECT_EQ(state(7), CoverState::Failed);

  pumped(1);  // a new song list: forgotten, requested again by its tile, read anew
  EXPECT_EQ(logs.once("failed covers will be requested again").field("forgotten"), "1");
  EXPECT_EQ(state(7), CoverState::Pending);
  pumped(1);
  wait_started(2);
  EXPECT_EQ(gate.calls(path_of(7)), 2);
}

TEST_F(CoverCacheFrames, JobsWithoutAReplyFail) {
  // One job throws; one cannot be posted at all, because the pool has stopped.
  gate.failing[path_of(1)] = std::nullopt;
  gate.open_all();
  frames_until({1}, [&] { return state(1) == CoverState::Failed; });
  EXPECT_EQ(logs.once("cover is not usable").field("reason"), "decoding task failed");

  pool.shutdown();
  frame({2});
  frame({2});
  EXPECT_EQ(state(2), CoverState::Loading);
  EXPECT_EQ(logs.count("the task pool is not running"), 1U);
  frame({2});
  EXPECT_EQ(state(2), CoverState::Failed) << "turned into a failure at the next pump";
  EXPECT_EQ(gate.calls(path_of(2)), 0);
}

TEST_F(CoverCacheFrames, AReplyForAReplacedRequestIsDropped) {
  cache->request(5, "a.png");
  cache->pump(pool);  // A's job starts
  wait_started(1);
  EXPECT_EQ(state(5), CoverState::Loading);
  cache->request(5, "b.png");  // a rescan moved the cover while A is decoded
  EXPECT_EQ(state(5), CoverState::Pending);
  cache->pump(pool);  // B's job starts beside A's
  cache->request(5, "b.png");
  wait_started(2);
  EXPECT_EQ(cache->jobs_in_flight(), 2U);

  gate.open("a.png");  // A finishes first
  const auto pump_b = [&] {
    cache->pump(pool);
    cache->request(5, "b.png");
  };
  ASSERT_TRUE(tarlumen::testing::wait_until("A's reply", [&] { return cache->jobs_in_flight() != 2; }, pump_b));
  EXPECT_EQ(state(5), CoverState::Loading) << "B is still waiting for its own reply";
  EXPECT_TRUE(textures->created.empty());

  gate.open("b.png");
  ASSERT_TRUE(tarlumen::testing::wait_until("B's texture", [&] { return state(5) == CoverState::Loaded; }, pump_b));
  EXPECT_EQ(textures->created, std::vector<std::uint8_t>{'b'});
}

TEST_F(CoverCacheFrames, AChangedPathReleasesTheOldTextureAtTheNextPump) {
  gate.open_all();
  frames_until({4}, [&] { return state(4) == CoverState::Loaded; });
  const TextureId old = *cache->request(4, path_of(4));
  EXPECT_FALSE(cache->request(4, "d4.png").has_value());
  EXPECT_TRUE(textures->released.empty()) << "it may still be in this frame's drawing";
  cache->pump(pool);
  EXPECT_EQ(textures->released, std::vector<TextureId>{old});
}

}  // namespace
}  // namespace tarlumen::app::library
