// The program's version text, shared by --version and the start-up log.
#include "platform/version.hpp"

#include "tarlumen/version.hpp"

namespace tarlumen::app::platform {
std::string_view version() { return kVersion; }
}  // namespace tarlumen::app::platform
