// An opt-in receiver of the records a run compiles, for tools that read the
// code without writing a file: a run that is given one writes no compiled
// macro file and hands it each record instead.
#pragma once
#include <cstdint>
#include <functional>
#include <span>

namespace quorc {

using RecordObserver = std::function<void(std::span<const std::uint8_t> record)>;

}  // namespace quorc
