// The filter and order of song lists: a free-text query matched against artist and title, and
// one of five orders. Pure functions of their inputs, called on the main thread whenever the
// query, the order or the song list changes; the result indexes the caller's rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarlumen/storage/library.hpp"

namespace tarlumen::app::screens::library {

enum class LibrarySort : std::uint8_t { Artist, Title, Difficulty, BestScore, DateAdded };

// The variant name: "Artist", "Title", "Difficulty", "BestScore", "DateAdded".
std::string_view sort_name(LibrarySort sort);

// Each song's artist and title folded once per search (full lower-case mapping), in list order.
struct FoldedKeys {
  std::vector<std::string> artists;
  std::vector<std::string> titles;
};

FoldedKeys fold_keys(const std::vector<storage::SongRow>& songs);

// The query split at Unicode white space, empty pieces dropped, each piece folded.
std::vector<std::string> query_terms(std::string_view query);

// Whether song a goes before song b (a strict "less than"); keys compare byte by byte, which is
// code-point order. Full ties compare equal.
bool compare_songs(LibrarySort sort, const FoldedKeys& keys, const std::vector<storage::SongRow>& songs,
                   std::size_t a, std::size_t b);

// The positions of the songs whose folded artist or title holds every term, in display order;
// every song without terms. Songs that compare equal keep their order in the list.
std::vector<std::size_t> search_songs(const std::vector<storage::SongRow>& songs, std::string_view query,
                                      LibrarySort sort);

}  // namespace tarlumen::app::screens::library
