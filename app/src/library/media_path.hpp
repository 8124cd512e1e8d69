// Which media files beside a song may be used. A song file names its audio, cover and other
// pictures by paths that the reader has already checked in writing (no "..", nothing absolute);
// this check looks at the disk: a name that is a symbolic link, or a path whose folders lead
// outside the song's folder through links, could make the program read or play any file the
// user can reach, so such a path counts as no file at all.
#pragma once

#include <filesystem>

namespace tarlumen::app::library {

// True when `media` is an existing regular file (FIFOs and devices are not), its final
// component is not a symbolic link, and its resolved path lies inside the resolved
// `song_folder`.
bool usable_media_file(const std::filesystem::path& media, const std::filesystem::path& song_folder);

}  // namespace tarlumen::app::library
