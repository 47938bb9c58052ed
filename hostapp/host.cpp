// The stand-in host: its permanent objects, what it makes on request, and whether all came back.
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "hostapp/host_internals.h"
#include "hostapp/storages.h"

namespace hostapp {

// Builds the host's permanent services, makes transient objects on request and judges whether
// everything was given back. The services share one Host, whose counters and fault plan they reach
// through the reference passed here. Unsupported and Misused add to those counters, Clean tests
// them, and Describe prints them for a failure message.
Host::Internals::Internals(Host& host) : provider(host), allocator(host), blocks(host), registry(host) {}

ZelResult Unsupported(Host& host) {
    ++host.Counts().unsupportedCalls;
    return kUnsupported;
}

ZelResult Misused(Host& host) {
    ++host.Counts().misuse;
    return kZelErr_InvalidArgument;
}

// Shared by the host's objects: each answers for IZelUnknown and for the one id given as own. Null
// arguments are misuse, while asking for another interface is an ordinary question and is not
// counted. Success adds a reference that the caller must release; on failure *out is null whenever
// out itself was given.
ZelResult QueryOwn(Host& host, IZelUnknown* self, const ZelGuid& own, const ZelGuid* asked, void** out) {
    if (asked == nullptr || out == nullptr) return Misused(host);
    *out = nullptr;
    if (!(*asked == zel_id::kUnknown || *asked == own)) return kZelErr_NoInterface;
    if (self->AddRef() == 0) return kZelErr_InvalidArgument;  // already released for good
    *out = self;
    return kZelOk;
}

// Internals gets a reference to a Host still under construction. This works because inner_ is the
// last member: the counters and the fault plan exist before it and, as members are destroyed in
// reverse, outlive the services that use them.
Host::Host() : inner_(std::make_unique<Internals>(*this)) {}

// Defined here because the unique_ptr can only delete Internals where that type is complete.
Host::~Host() = default;

HostInstance* Host::NewInstance() {
    // Each instance has its own heap block, so pointers returned earlier stay valid when the
    // vector grows.
    inner_->instances.push_back(std::make_unique<HostInstance>(Services(), Allocator()));
    return inner_->instances.back().get();
}

IZelServiceProvider* Host::Services() { return &inner_->provider; }
IZelAllocator* Host::Allocator() { return &inner_->allocator; }
IZelMemoryBlocks* Host::MemoryBlocks() { return &inner_->blocks; }
Registry& Host::TheRegistry() { return inner_->registry; }

IZelUnknown* Host::NewMemoryStorage(std::vector<std::uint8_t> bytes) {
    return inner_->Make<MemoryStorage>(*this, std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)));
}

IZelUnknown* Host::NewFileStorage(const std::string& path) { return inner_->Make<FileStorage>(*this, path); }

IZelUnknown* Host::NewSparseStorage(HeldPieces pieces, std::int64_t length) {
    return inner_->Make<SparseStorage>(*this, std::make_shared<const HeldPieces>(std::move(pieces)), length);
}

PropertyBag* Host::NewBag() { return inner_->Make<PropertyBag>(*this); }

void Host::AddMemoryFile(const std::string& name, std::vector<std::uint8_t> bytes) {
    // Adding a name again replaces its bytes for later lookups; whoever shares the earlier buffer
    // keeps it alive.
    inner_->memoryFiles[name] = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

FileSpecification Host::MakeFileSpecification(const std::string& path) {
    FileSpecification spec{};
    // The field must also hold the ending NUL: 1023 characters fit, 1024 throw. A longer path is
    // rejected rather than cut, since a cut path would name another file.
    if (path.size() >= sizeof spec.path) throw std::invalid_argument("path too long for a file specification");
    spec.signature = kFileSpecificationSignature;
    std::memcpy(spec.path, path.c_str(), path.size() + 1);
    return spec;
}

bool Host::Clean() const {
    const Accounting& c = counts_;
    // Only what must balance to zero is tested. Totals such as requests, file reads and refusals
    // may have any value in a clean run.
    if (c.liveAllocations != 0 || c.liveBlocks != 0 || c.lockedBlocks != 0 || c.openStreams != 0 ||
        c.streamsNotClosedOnce != 0 || c.liveObjects != 0 || c.misuse != 0 || c.unsupportedCalls != 0) {
        return false;
    }
    const Internals& inner = *inner_;
    if (!inner.provider.Life().AtBase() || !inner.allocator.Life().AtBase() || !inner.blocks.Life().AtBase() ||
        !inner.registry.Life().AtBase()) {
        return false;
    }
    // The entries' bags are permanent, so liveObjects does not cover them and a reference kept on
    // one shows only here.
    for (const RegistryEntry& entry : inner.registry.Entries()) {
        if (!entry.values->Life().AtBase()) return false;
    }
    for (const auto& instance : inner.instances) {
        // The host's own reference makes 1 the balanced count. Over-releases are tested separately
        // because a later AddRef could bring the count back to 1 and hide them.
        if (instance->References() != 1 || instance->overReleases != 0) return false;
    }
    return true;
}

std::string Host::Describe() const {
    const Accounting& c = counts_;
    const Internals& inner = *inner_;
    std::ostringstream text;
    text << "allocations " << c.liveAllocations << " live (" << c.liveAllocationBytes << " bytes, "
         << c.allocationsRequested << " requested); blocks " << c.liveBlocks << " live (" << c.liveBlockBytes
         << " bytes, peak " << c.peakBlockBytes << ", " << c.blocksRequested << " requested), " << c.lockedBlocks
         << " locked; objects " << c.liveObjects << " live; streams " << c.openStreams << " open, "
         << c.streamsNotClosedOnce << " not closed once; misuse "
         << c.misuse << "; unsupported calls " << c.unsupportedCalls << "; file reads " << c.fileReads
         << "; refusals " << faults_.Refusals() << " of " << faults_.CallsSoFar() << " calls; references: provider "
         << inner.provider.Life().References() << ", allocator " << inner.allocator.Life().References()
         << ", memory blocks " << inner.blocks.Life().References() << ", registry "
         << inner.registry.Life().References();
    // Entries and instances are printed in the order they are stored, so a wrong count can be
    // matched to its object by position.
    for (const RegistryEntry& entry : inner.registry.Entries()) text << ", entry " << entry.values->References();
    for (const auto& instance : inner.instances) {
        text << ", instance " << instance->References();
        if (instance->overReleases != 0) text << " (" << instance->overReleases << " over-releases)";
    }
    return text.str();
}

}  // namespace hostapp
