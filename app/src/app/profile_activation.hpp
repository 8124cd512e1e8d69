// The active profile as stored, read before the database thread takes the storage. The App's
// own profile switching (apply_profile, saving settings, restarting services) is declared with
// the App and defined beside this.
#pragma once

#include <optional>

#include "tarlumen/storage/profiles.hpp"
#include "tarlumen/storage/storage.hpp"

namespace tarlumen::app {

// Reads the active profile straight from the open storage, before the database thread takes it.
std::optional<storage::Profile> load_active_profile(storage::Storage& storage);

}  // namespace tarlumen::app
