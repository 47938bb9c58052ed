// A pixel sink that accepts every row and keeps none of it, so an import costs only its own work.
#pragma once

#include <cstdint>
#include <optional>

#include "hostapp/pixel_sinks.h"

namespace bench {

class DiscardingSink final : public hostapp::SinkBase {
public:
    explicit DiscardingSink(hostapp::Host& host) : SinkBase(host) {}
    ZelResult ZEL_STDCALL BeginImage(std::int32_t layoutCode, AlphaDescription* alpha, std::int32_t one,
                                     PixelDescription* pixels, std::int32_t zero, std::int32_t alsoOne,
                                     std::int32_t* out) override;
    ZelResult ZEL_STDCALL SetPixelDescription(PixelDescription* pixels) override;
    ZelResult ZEL_STDCALL PutRow(std::int32_t row, const void* address, std::int32_t rowBytes) override;
    ZelResult ZEL_STDCALL EndImage() override;

    std::optional<std::int32_t> targetKind;  // written into BeginImage's alpha description when set
    std::int64_t bytesReceived = 0;          // the sum of the rows' sizes since the last BeginImage
};

}  // namespace bench
