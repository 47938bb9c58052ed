// Reference counts of host objects and the accounting they feed.
#include "hostapp/object_life.h"

#include "hostapp/host.h"

namespace hostapp {

ObjectLife::ObjectLife(Host& host, Kind kind) : host_(host), kind_(kind) {
    if (kind_ == Kind::Transient) ++host_.Counts().liveObjects;
}

std::uint32_t ObjectLife::AddRef() {
    if (!Usable()) return 0;
    return ++refs_;
}

std::uint32_t ObjectLife::Release() {
    if (!Usable()) return 0;
    if (--refs_ == 0 && kind_ == Kind::Transient) --host_.Counts().liveObjects;
    return refs_;
}

bool ObjectLife::Usable() {
    if (refs_ > 0) return true;
    ++host_.Counts().misuse;
    return false;
}

}  // namespace hostapp
