// The one error type of every storage operation, with the texts shown to the user.
#pragma once

#include <cstdint>
#include <string>

namespace tarlumen::storage {

struct StorageError {
  enum class Kind : std::uint8_t { Db, SchemaTooNew, NotFound, DuplicateName, Invalid };

  Kind kind = Kind::Db;
  // Db: the failure's description; Invalid: the fixed label of the bad value.
  std::string text;
  // SchemaTooNew only.
  std::int64_t found = 0;
  std::int64_t supported = 0;

  static StorageError db(std::string description);
  static StorageError schema_too_new(std::int64_t found, std::int64_t supported);
  static StorageError not_found();
  static StorageError duplicate_name();
  static StorageError invalid(std::string label);

  // "database error: …", "database schema version 2 is newer than supported 1",
  // "record not found", "profile name is already used", "invalid value: …".
  std::string message() const;

  friend bool operator==(const StorageError&, const StorageError&) = default;
};

}  // namespace tarlumen::storage
