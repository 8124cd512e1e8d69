// Standard MIDI File chunk and event reader. Every read checks the remaining length first.
#include "smf_reader.hpp"

#include <fmt/format.h>

namespace tarlumen::formats::smf {
namespace {

std::uint32_t be32(Bytes b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
         std::uint32_t{b[at + 3]};
}

std::uint16_t be16(Bytes b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

bool has_id(Bytes b, std::size_t at, const char (&id)[5]) {
  for (std::size_t i = 0; i < 4; ++i) {
    if (b[at + i] != static_cast<std::uint8_t>(id[i])) return false;
  }
  return true;
}

// Data bytes of channel messages by kind (high nibble 0x8 to 0xE).
std::size_t channel_data_bytes(std::uint8_t status) {
  const std::uint8_t kind = status & 0xF0;
  return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

}  // namespace

std::expected<Header, HeaderError> ChunkReader::header() {
  if (file_.size() < 4 || !has_id(file_, 0, "MThd")) {
    return std::unexpected(HeaderError{false, "the file does not start with an MThd chunk"});
  }
  if (file_.size() < 8) return std::unexpected(HeaderError{true, "the header chunk is cut short"});
  const std::uint32_t length = be32(file_, 4);
  if (length < 6) return std::unexpected(HeaderError{true, fmt::format("header chunk length {} is below 6", length)});
  if (file_.size() - 8 < length) return std::unexpected(HeaderError{true, "the header chunk is cut short"});
  Header header{be16(file_, 8), be16(file_, 10), be16(file_, 12)};
  pos_ = 8 + static_cast<std::size_t>(length);
  return header;
}

std::optional<Bytes> ChunkReader::next_track() {
  while (pos_ < file_.size() && file_.size() - pos_ >= 8) {
    const bool is_track = has_id(file_, pos_, "MTrk");
    const std::size_t length = be32(file_, pos_ + 4);
    const std::size_t start = pos_ + 8;
    const std::size_t available = file_.size() - start;
    if (length > available) {
      pos_ = file_.size();  // cut short: nothing can follow it
      if (!is_track) return std::nullopt;
      return file_.subspan(start, available);
    }
    pos_ = start + length;
    if (is_track) return file_.subspan(start, length);
  }
  pos_ = file_.size();
  return std::nullopt;
}

bool EventReader::read_quantity(std::uint32_t& value) {
  // At most four bytes of seven bits, most significant first; the fourth byte always ends it.
  value = 0;
  for (int i = 0; i < 4; ++i) {
    if (pos_ >= track_.size()) return false;
    const std::uint8_t b = track_[pos_++];
    value = (value << 7) | (b & 0x7F);
    if ((b & 0x80) == 0) return true;
  }
  return true;
}

bool EventReader::read_payload(Bytes& payload) {
  std::uint32_t length = 0;
  if (!read_quantity(length)) return false;
  if (length > track_.size() - pos_) return false;
  payload = track_.subspan(pos_, length);
  pos_ += length;
  return true;
}

bool EventReader::next(Event& event) {
  const auto fail = [this] {
    pos_ = track_.size();
    return false;
  };
  if (pos_ >= track_.size()) return false;
  event = Event{};
  if (!read_quantity(event.delta)) return fail();
  if (pos_ >= track_.size()) return fail();

  std::uint8_t status = track_[pos_];
  if (status < 0x80) {
    // Running status: the data bytes of another message of the last channel status.
    if (running_status_ == 0) return fail();
    status = running_status_;
  } else {
    ++pos_;
  }

  if (status < 0xF0) {
    running_status_ = status;
    const std::size_t count = channel_data_bytes(status);
    if (track_.size() - pos_ < count) return fail();
    const std::uint8_t d1 = track_[pos_];
    const std::uint8_t d2 = count == 2 ? track_[pos_ + 1] : 0;
    if (d1 >= 0x80 || d2 >= 0x80) return fail();
    pos_ += count;
    event.type = EventType::Channel;
    event.status = status;
    event.data1 = d1;
    event.data2 = d2;
    return true;
  }
  // Meta and system-exclusive events leave the running status alone: files in the wild rely on
  // it surviving them, and a valid file never depends on it being cleared.
  if (status == 0xFF) {
    if (pos_ >= track_.size()) return fail();
    event.type = EventType::Meta;
    event.meta_type = track_[pos_++];
    if (!read_payload(event.payload)) return fail();
    return true;
  }
  if (status == 0xF0 || status == 0xF7) {
    event.type = status == 0xF0 ? EventType::SysEx : EventType::Escape;
    if (!read_payload(event.payload)) return fail();
    return true;
  }
  return fail();  // system common and real-time bytes have no place in a file
}

}  // namespace tarlumen::formats::smf
