// SourceSpec: what a loaded source plays - an audio file, an in-memory clip, or silence.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <variant>

#include "tarlumen/audio/shared.hpp"

namespace tarlumen::audio {

struct SourceSpec {
  struct File {
    std::filesystem::path path;
  };
  struct Clip {
    std::shared_ptr<const AudioClip> clip;
  };
  struct Silence {
    std::uint64_t frames = 0;  // output frames
  };
  std::variant<File, Clip, Silence> value;

  static SourceSpec file(std::filesystem::path path) { return {File{std::move(path)}}; }
  static SourceSpec clip(std::shared_ptr<const AudioClip> clip) { return {Clip{std::move(clip)}}; }
  static SourceSpec silence(std::uint64_t frames) { return {Silence{frames}}; }

  // "file", "clip" or "silence", as logged.
  std::string_view kind() const;
};

}  // namespace tarlumen::audio
