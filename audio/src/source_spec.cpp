// Kind names of SourceSpec, as they appear in the transport's log.
#include "tarlumen/audio/source_spec.hpp"

namespace tarlumen::audio {

std::string_view SourceSpec::kind() const {
  switch (value.index()) {
    case 0: return "file";
    case 1: return "clip";
    default: return "silence";
  }
}

}  // namespace tarlumen::audio
