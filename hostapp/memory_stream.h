// A byte stream over bytes in memory, shared with the storage or memory file it came from.
#pragma once

#include "hostapp/byte_stream.h"
#include "hostapp/host_internals.h"

namespace hostapp {

class MemoryStream final : public ByteStream {
public:
    MemoryStream(Host& host, SharedBytes bytes);

protected:
    std::int32_t CopyOut(std::int64_t position, std::uint8_t* to, std::int32_t count) override;
    void LastReleased() override { bytes_.reset(); }

private:
    SharedBytes bytes_;
};

}  // namespace hostapp
