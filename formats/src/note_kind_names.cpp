// The note kinds by the names the song files and the developer tools use.
#include <array>
#include <utility>

#include "tarlumen/formats/json.hpp"

namespace tarlumen::formats::json {
namespace {

constexpr std::array<std::pair<core::NoteKind, std::string_view>, 4> kKindNames = {{
    {core::NoteKind::Normal, "normal"},
    {core::NoteKind::Golden, "golden"},
    {core::NoteKind::Freestyle, "freestyle"},
    {core::NoteKind::Rap, "rap"},
}};

}  // namespace

std::string_view kind_name(core::NoteKind kind) {
  for (const auto& [k, name] : kKindNames) {
    if (k == kind) return name;
  }
  return "normal";
}

std::optional<core::NoteKind> kind_from_name(std::string_view name) {
  for (const auto& [k, n] : kKindNames) {
    if (n == name) return k;
  }
  return std::nullopt;
}

}  // namespace tarlumen::formats::json
