#pragma once
#include <cstdint>

namespace gfxkit {

// How an operation that can fail ended; a failure has printed its message already, and the
// caller only stops its own work and passes the failure on.
enum class [[nodiscard]] Status : int8_t{Ok = 0, Fail = -1};
inline constexpr Status kOk = Status::Ok;
inline constexpr Status kFail = Status::Fail;

}  // namespace gfxkit
