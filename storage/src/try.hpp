// Early return for the expected-returning calls inside storage operations.
#pragma once

#include <expected>
#include <utility>

#include "sqlite.hpp"
#include "tarlumen/storage/error.hpp"

namespace tarlumen::storage {

inline StorageError to_storage_error(const StorageError& error) { return error; }
inline StorageError to_storage_error(const sqlite::Failure& failure) { return failure.to_error(); }

}  // namespace tarlumen::storage

// STORAGE_TRY(auto x, expr): x = *expr, or return its error as a StorageError.
#define STORAGE_CONCAT_INNER(a, b) a##b
#define STORAGE_CONCAT(a, b) STORAGE_CONCAT_INNER(a, b)
#define STORAGE_TRY(decl, expr) STORAGE_TRY_IMPL(decl, expr, STORAGE_CONCAT(storage_try_, __LINE__))
#define STORAGE_TRY_IMPL(decl, expr, tmp)                                                  \
  auto tmp = (expr);                                                                       \
  if (!tmp) return std::unexpected(::tarlumen::storage::to_storage_error(tmp.error())); \
  decl = std::move(*tmp)
// STORAGE_CHECK(expr): for expected<void, …>.
#define STORAGE_CHECK(expr) STORAGE_CHECK_IMPL(expr, STORAGE_CONCAT(storage_check_, __LINE__))
#define STORAGE_CHECK_IMPL(expr, tmp) \
  if (auto tmp = (expr); !tmp) return std::unexpected(::tarlumen::storage::to_storage_error(tmp.error()))
