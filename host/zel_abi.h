// The binary basics shared by host and plug-in: calling convention, result codes, identifiers.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(_WIN32) && !defined(_WIN64)
// On 32-bit Windows this makes the callee pop its arguments, so caller and callee must both carry
// it or the stack is left unbalanced after the call.
#define ZEL_STDCALL __stdcall
#else
#define ZEL_STDCALL
#endif

using ZelResult = std::int32_t;

// Failure codes have the top bit set and exceed the int32 range as literals; the cast keeps the
// bits, so 0x80040001 becomes -2147221503 and compares as negative, while success is 0.
constexpr ZelResult ZelCode(std::uint32_t bits) { return static_cast<ZelResult>(bits); }

constexpr ZelResult kZelOk = 0;
constexpr ZelResult kZelErr_InvalidArgument = ZelCode(0x80040001u);
constexpr ZelResult kZelErr_NoMemory = ZelCode(0x80040002u);
constexpr ZelResult kZelErr_ModuleBusy = ZelCode(0x80040003u);
constexpr ZelResult kZelErr_NoInterface = ZelCode(0x80040004u);
constexpr ZelResult kZelErr_NoClass = ZelCode(0x80040005u);
constexpr ZelResult kZelErr_ReadFailed = ZelCode(0x80040053u);
constexpr ZelResult kZelErr_SinkFinished = ZelCode(0x80040054u);
constexpr ZelResult kZelErr_BadResources = ZelCode(0x80040064u);
constexpr ZelResult kZelErr_NotThisFormat = ZelCode(0x800412C3u);

// A 16-byte identifier in the standard in-memory layout: the first three groups are
// stored little-endian, the last eight bytes in the order they are written.
struct ZelGuid {
    // On a little-endian machine a data1 of 0x573C95EA lies in memory as EA 95 3C 57, which is why
    // plain integer members give the required layout.
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};
static_assert(sizeof(ZelGuid) == 16);
// Four-byte alignment lets an identifier start at offset 20 of a record; a stricter alignment
// would insert padding there.
static_assert(alignof(ZelGuid) == 4);

// Comparing raw bytes is exact because the members fill all 16 bytes (4 + 2 + 2 + 8), leaving no
// padding with undefined content.
inline bool operator==(const ZelGuid& a, const ZelGuid& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Identifiers the plug-in and the host both know.
namespace zel_id {
constexpr ZelGuid kNone = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr ZelGuid kUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr ZelGuid kClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

constexpr ZelGuid kHostServicesClass = {0xF3C0E046, 0x33C0, 0x11CF, {0xB9, 0x6E, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3}};
constexpr ZelGuid kMemoryBlocks = {0xAB9D9921, 0x7F02, 0x2F99, {0x48, 0x7F, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3}};
constexpr ZelGuid kPropertyBagFactory = {0x45F459C4, 0x4B54, 0x11CF, {0x92, 0x44, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3}};
constexpr ZelGuid kStreamFactory = {0x2253DDA6, 0xCA88, 0x11CF, {0xAD, 0x29, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3}};
// Differs from kStreamFactory in data1 alone, so matching on the later groups would confuse the
// two.
constexpr ZelGuid kFormatTable = {0x0DC991D2, 0xCA88, 0x11CF, {0xAD, 0x29, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3}};
constexpr ZelGuid kPixelSink = {0xBCC00E6A, 0xB303, 0x11CF, {0x94, 0x32, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3}};

constexpr ZelGuid kAgentClass = {0x538393C0, 0xA509, 0x11CF, {0xA0, 0x5C, 0x00, 0x05, 0x02, 0xD0, 0xA9, 0x99}};
constexpr ZelGuid kRegister = {0xAC3E7803, 0x0002, 0x8FE5, {0x00, 0x00, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3}};
constexpr ZelGuid kAgent = {0x0FA45856, 0x33C1, 0x11CF, {0xB9, 0x6E, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3}};
constexpr ZelGuid kReader = {0x573C95EA, 0x8C6B, 0x11CF, {0x8B, 0x95, 0x08, 0x00, 0x07, 0x16, 0x0D, 0xC3}};

constexpr ZelGuid kLayerSelector = {0xE64A762C, 0x172E, 0x11D1, {0x93, 0xA6, 0x00, 0x05, 0x02, 0xE8, 0x58, 0x10}};
}  // namespace zel_id
