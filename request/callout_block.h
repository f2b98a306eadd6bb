// A view of the caller's 266-byte parameter block. The block is an external
// format, so fields are read and written as bytes, numbers big-endian.
#pragma once

#include <cstdint>
#include <cstring>

#include "qvplayer.h"

namespace qvp {

enum Status : std::uint16_t {
  kStatusOk = QVP_STATUS_OK,
  kStatusWaveFailed = QVP_STATUS_WAVE_FAILED,
  kStatusVideoFailed = QVP_STATUS_VIDEO_FAILED,
  kStatusSetUpFailed = QVP_STATUS_SETUP_FAILED,
  kStatusRejected = QVP_STATUS_REJECTED,
};

class CalloutBlock {
 public:
  explicit CalloutBlock(std::uint8_t* bytes) : bytes_(bytes) {}

  char* code() const { return reinterpret_cast<char*>(bytes_ + QVP_CODE_OFFSET); }
  bool hasCode(const char (&code)[QVP_CODE_SIZE + 1]) const {
    return std::memcmp(this->code(), code, QVP_CODE_SIZE) == 0;
  }

  void setStatus(Status status) const { qvp_put_be16(bytes_ + QVP_STATUS_OFFSET, status); }

  std::uint32_t value() const {
    return static_cast<std::uint32_t>(qvp_get_be32(bytes_ + QVP_VALUE_OFFSET));
  }
  void setValue(std::uint32_t value) const { qvp_put_be32(bytes_ + QVP_VALUE_OFFSET, value); }

  char* text() const { return reinterpret_cast<char*>(bytes_ + QVP_TEXT_OFFSET); }

 private:
  std::uint8_t* bytes_;
};

}  // namespace qvp
