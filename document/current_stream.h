// The module's one document stream, shared by every reader; none between operations.
#pragma once

#include <cstdint>

#include "host/zel_media_services.h"

namespace imbrel {

extern IZelByteStream* CurrentStream;

// The host's streams address 31 bits: no byte at or beyond this position can be read.
constexpr std::int64_t kStreamReach = 0x7FFFFFFF;

// Thin checked wrappers over CurrentStream; each returns the stream's own result
// (kZelErr_ReadFailed when no stream is open). They follow where the stream stands, so that a read
// that would reach beyond kStreamReach is refused with kZelErr_ReadFailed before the host sees it.
ZelResult ReadStreamBytes(void* buffer, std::int32_t count) noexcept;
ZelResult GetStreamPosition(std::int32_t* position) noexcept;
ZelResult SetStreamPosition(std::int32_t position) noexcept;
// CurrentStream was opened, at position 0.
void StreamOpened() noexcept;

// `count` bytes at stream position `at`; nothing for a count of 0 or less. kZelErr_ReadFailed when
// they reach beyond kStreamReach, or the failing call's result.
ZelResult ReadStreamAt(std::int64_t at, void* bytes, std::int64_t count) noexcept;

// Moves the stream from `current` to `target`, calling the stream only when they differ.
ZelResult MoveStream(std::int64_t current, std::int32_t target) noexcept;

// The position `length` bytes after `start`, when a signed 32-bit stream position can address
// it; false otherwise (the caller refuses the section with kZelErr_ReadFailed).
bool PositionAfter(std::int64_t start, std::uint64_t length, std::int32_t* end) noexcept;

// A section of `length` bytes that starts at the stream's position: its start and end, or the
// stream's refusal, or kZelErr_ReadFailed when its end lies beyond a signed 32-bit position.
ZelResult LocateSection(std::uint64_t length, std::int32_t* start, std::int32_t* end) noexcept;

}  // namespace imbrel
