// The reference count of a host object, kept in step with the host's accounting.
#pragma once

#include <cstdint>

namespace hostapp {

class Host;

// Transient objects are counted as live from creation until their last Release; permanent ones
// start with the host's own reference, which must still be there when the plug-in is done.
// A count that reaches zero stays at zero: the object is kept, so a late Release or AddRef is
// seen as misuse instead of touching freed memory.
class ObjectLife {
public:
    enum class Kind { Transient, Permanent };

    ObjectLife(Host& host, Kind kind);
    ObjectLife(const ObjectLife&) = delete;
    ObjectLife& operator=(const ObjectLife&) = delete;

    std::uint32_t AddRef();
    std::uint32_t Release();  // the new count; a Release at zero is misuse and answers 0
    // False, counting misuse, once the last reference is gone.
    bool Usable();

    std::uint32_t References() const { return refs_; }
    bool Ended() const { return refs_ == 0; }
    bool AtBase() const { return refs_ == (kind_ == Kind::Permanent ? 1u : 0u); }

private:
    Host& host_;
    Kind kind_;
    std::uint32_t refs_ = 1;
};

}  // namespace hostapp
