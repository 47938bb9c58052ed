// Counting refusable calls and refusing the ones a test asked for.
#include "hostapp/host.h"

namespace hostapp {

// Numbers the refusable calls, in total and by kind, and decides from those numbers which ones to
// refuse. The Refuse methods set targets relative to the calls made so far; ShouldRefuse advances
// the counters and compares them with the targets, so it must run exactly once per call.
const char* CallName(Call call) {
    switch (call) {
        case Call::Allocate: return "Allocate";
        case Call::AllocateBlock: return "AllocateBlock";
        case Call::LockBlock: return "LockBlock";
        case Call::CreateInstance: return "CreateInstance";
        case Call::QueryService: return "QueryService";
        case Call::CreateBag: return "CreateBag";
        case Call::GetValue: return "GetValue";
        case Call::PutValue: return "PutValue";
        case Call::CreateEntry: return "CreateEntry";
        case Call::LookUpFormat: return "LookUpFormat";
        case Call::CreateStream: return "CreateStream";
        case Call::Open: return "Open";
        case Call::Read: return "Read";
        case Call::GetPosition: return "GetPosition";
        case Call::SetPosition: return "SetPosition";
        case Call::BeginImage: return "BeginImage";
        case Call::SetPixelDescription: return "SetPixelDescription";
        case Call::PutRow: return "PutRow";
        case Call::EndImage: return "EndImage";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "unknown call";
}

// n = 0 asks for no refusal.
void FaultPlan::RefuseNth(std::uint64_t n) { refuseAt_ = n == 0 ? 0 : calls_ + n; }

void FaultPlan::RefuseNthOf(Call call, std::uint64_t n) {
    if (n == 0) {
        refuseAtOf_.erase(call);
    } else {
        // Kept as an absolute number: with 5 calls of this kind made and n = 2, the target is 7. A
        // new target replaces the earlier one for that kind.
        refuseAtOf_[call] = CallsOf(call) + n;
    }
}

void FaultPlan::RefuseAll(Call call) { refuseAllOf_[call] = true; }

void FaultPlan::Clear() { *this = FaultPlan(); }

std::uint64_t FaultPlan::CallsOf(Call call) const {
    auto found = callsOf_.find(call);
    return found == callsOf_.end() ? 0 : found->second;
}

bool FaultPlan::ShouldRefuse(Call call) {
    // Counting comes before comparing, so the current call has its own number and n = 1 means the
    // next call. It also keeps a refuseAt_ of 0 from matching, as calls_ is at least 1 by then.
    const std::uint64_t ofKind = ++callsOf_[call];
    ++calls_;
    auto at = refuseAtOf_.find(call);
    const bool refuse = calls_ == refuseAt_ || (at != refuseAtOf_.end() && at->second == ofKind) ||
                        refuseAllOf_[call];
    // A call that matches several rules still counts as one refusal.
    if (refuse) ++refusals_;
    return refuse;
}

}  // namespace hostapp
