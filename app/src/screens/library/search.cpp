/*
 * Turns a query and a sort order into a list of row positions, leaving the rows themselves
 * untouched. search_songs folds the query and every artist and title once, filters by position,
 * then sorts the positions with compare_songs. Folded keys and rows share one index, so the keys
 * must be built from the same list in the same order.
 */
#include "screens/library/search.hpp"

#include <algorithm>

#include "tarlumen/core/text.hpp"

namespace tarlumen::app::screens::library {
namespace {

bool holds(const std::string& folded, const std::string& term) { return folded.find(term) != std::string::npos; }

}  // namespace

std::string_view sort_name(LibrarySort sort) {
  switch (sort) {
    case LibrarySort::Artist:
      return "Artist";
    case LibrarySort::Title:
      return "Title";
    case LibrarySort::Difficulty:
      return "Difficulty";
    case LibrarySort::BestScore:
      return "BestScore";
    case LibrarySort::DateAdded:
      return "DateAdded";
  }
  // Reached only by a value outside the enum; it falls back to the default order's name.
  return "Artist";
}

FoldedKeys fold_keys(const std::vector<storage::SongRow>& songs) {
  FoldedKeys keys;
  keys.artists.reserve(songs.size());
  keys.titles.reserve(songs.size());
  for (const auto& song : songs) {
    keys.artists.push_back(text::to_lower(song.artist));
    keys.titles.push_back(text::to_lower(song.title));
  }
  return keys;
}

std::vector<std::string> query_terms(std::string_view query) {
  std::vector<std::string> terms;
  for (const std::string_view piece : text::split_white_space(query)) terms.push_back(text::to_lower(piece));
  return terms;
}

bool compare_songs(LibrarySort sort, const FoldedKeys& keys, const std::vector<storage::SongRow>& songs,
                   std::size_t a, std::size_t b) {
  const auto& x = songs[a];
  const auto& y = songs[b];
  switch (sort) {
    case LibrarySort::Artist:
      break;
    case LibrarySort::Title:
      if (keys.titles[a] != keys.titles[b]) return keys.titles[a] < keys.titles[b];
      break;
    case LibrarySort::Difficulty:
      if (x.difficulty != y.difficulty) return x.difficulty < y.difficulty;
      break;
    case LibrarySort::BestScore:
      // Songs with a score go before those without, and higher scores come first: 90, 70, then no
      // score. Two songs without a score fall through to the artist.
      if (x.best_score.has_value() != y.best_score.has_value()) return x.best_score.has_value();
      if (x.best_score && *x.best_score != *y.best_score) return *x.best_score > *y.best_score;
      break;
    case LibrarySort::DateAdded:
      if (x.added_at != y.added_at) return x.added_at > y.added_at;
      break;
  }
  // The common tie-break for each order, and the whole comparison for Artist. Equal artists are
  // settled by title.
  if (keys.artists[a] != keys.artists[b]) return keys.artists[a] < keys.artists[b];
  return keys.titles[a] < keys.titles[b];
}

std::vector<std::size_t> search_songs(const std::vector<storage::SongRow>& songs, std::string_view query,
                                      LibrarySort sort) {
  const std::vector<std::string> terms = query_terms(query);
  const FoldedKeys keys = fold_keys(songs);
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < songs.size(); ++i) {
    // Each term may match in either field, so one word from the artist and one from the title find
    // the song together. With no terms, all_of is true and every song passes.
    const bool matches = std::all_of(terms.begin(), terms.end(), [&](const std::string& term) {
      return holds(keys.artists[i], term) || holds(keys.titles[i], term);
    });
    if (matches) found.push_back(i);
  }
  if (found.size() >= 2) {
    std::stable_sort(found.begin(), found.end(),
                     [&](std::size_t a, std::size_t b) { return compare_songs(sort, keys, songs, a, b); });
  }
  return found;
}

}  // namespace tarlumen::app::screens::library
