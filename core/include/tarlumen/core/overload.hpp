// The visitor for std::visit over a variant: one lambda per alternative, overloaded into one
// callable (`std::visit(core::Overload{[](const A&) {...}, [](const B&) {...}}, v)`).
#pragma once

namespace tarlumen::core {

template <class... F>
struct Overload : F... {
  using F::operator()...;
};
// Clang 16 does not deduce an aggregate's template arguments by itself.
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace tarlumen::core
