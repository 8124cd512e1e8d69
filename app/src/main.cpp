// Program entry. For now it only prints its version; the real start-up comes with the shell.
#include <cstdio>

#include "version.hpp"

int main() {
  std::printf("tarlumen %.*s\n", static_cast<int>(tarlumen::app::version().size()), tarlumen::app::version().data());
  return 0;
}
