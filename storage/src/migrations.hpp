// Schema scripts and the user_version migration runner.
#pragma once

#include <array>
#include <expected>

#include "tarlumen/storage/storage.hpp"

namespace tarlumen::storage::migrations {

// Entry i brings a file from version i to i + 1. Never edit an applied entry: add a new one.
extern const std::array<const char*, SCHEMA_VERSION> MIGRATIONS;

// Brings the file to SCHEMA_VERSION; refuses a newer or negative version.
std::expected<void, StorageError> run(Storage& storage);

}  // namespace tarlumen::storage::migrations
