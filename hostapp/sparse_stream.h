// A byte stream of which only some pieces are held: reads elsewhere fail, as unreadable sectors would.
#pragma once

#include "hostapp/byte_stream.h"
#include "hostapp/host_internals.h"

namespace hostapp {

class SparseStream final : public ByteStream {
public:
    SparseStream(Host& host, SharedPieces pieces, std::int64_t length);

protected:
    // The bytes a piece holds from `position` on, as many as asked or as the piece has.
    std::int32_t CopyOut(std::int64_t position, std::uint8_t* to, std::int32_t count) override;
    void LastReleased() override { pieces_.reset(); }

private:
    SharedPieces pieces_;
};

}  // namespace hostapp
