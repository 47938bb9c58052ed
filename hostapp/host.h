// The stand-in host: its services, their exact accounting, and refusals on demand.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/zel_plugin.h"
#include "hostapp/object_life.h"

namespace hostapp {

// The host's own answer to a call it was told to refuse.
constexpr ZelResult kRefused = ZelCode(0x8004F00Du);
// The host's answer to a property-bag lookup of a key it does not hold, or of another type.
constexpr ZelResult kNoSuchValue = ZelCode(0x8004F001u);
// The host's answer to a slot the plug-in is not expected to call.
constexpr ZelResult kUnsupported = ZelCode(0x8004F002u);
// The host's answer to a file specification naming neither a memory file nor a file on disk.
constexpr ZelResult kNoSuchFile = ZelCode(0x8004F003u);

// Byte streams address 31 bits: their positions end here, and no byte at or after it can be read.
// A read that would reach beyond it is misuse.
constexpr std::int64_t kStreamReach = 0x7FFFFFFF;

// What the format table writes for "kZelCfFormat_IB30"; `unwritten` is left as the caller had it.
constexpr StreamFormatSpec kLookedUpFormat = {0x1B30, 0, 0, 3, 0, 0x7FFFFFFF};

// Every host call the plug-in makes that can be refused.
enum class Call {
    Allocate,
    AllocateBlock,
    LockBlock,
    CreateInstance,
    QueryService,
    CreateBag,
    GetValue,
    PutValue,
    CreateEntry,
    LookUpFormat,
    CreateStream,
    Open,
    Read,
    GetPosition,
    SetPosition,
    BeginImage,
    SetPixelDescription,
    PutRow,
    EndImage,
};
const char* CallName(Call call);

struct Accounting {
    std::int64_t liveAllocations = 0;  // Allocate minus Free
    std::int64_t liveAllocationBytes = 0;
    std::int64_t allocationsRequested = 0;  // every Allocate, refused ones included
    std::int64_t liveBlocks = 0;
    std::int64_t liveBlockBytes = 0;
    std::int64_t peakBlockBytes = 0;  // highest liveBlockBytes since the last ResetPeak
    std::int64_t blocksRequested = 0;  // every AllocateBlock, refused ones included
    std::int64_t largestBlockRequested = 0;  // the largest size any AllocateBlock asked for, refused or not
    std::int64_t lockedBlocks = 0;     // live blocks locked at least once more than unlocked
    std::int64_t liveObjects = 0;      // transient host objects alive: factories, tables, streams, bags, sinks, storages
    std::int64_t openStreams = 0;      // Open without Close
    std::int64_t streamsNotClosedOnce = 0;  // streams given back after no Close, or after more than one
    std::int64_t misuse = 0;           // unknown or freed handles and addresses, over-release, reads beyond kStreamReach
    std::int64_t unsupportedCalls = 0;  // slots the plug-in is not expected to call
    std::int64_t fileReads = 0;         // reads from disk by file streams (their buffer refills)
};

// Refusals: counts every refusable call the host receives, and refuses the ones it was told to.
class FaultPlan {
public:
    void RefuseNth(std::uint64_t n);               // the n-th refusable call from now (1 = the next one)
    void RefuseNthOf(Call call, std::uint64_t n);  // the n-th call of that kind from now
    void RefuseAll(Call call);                     // every call of that kind from now
    void Clear();                                  // no refusals; counting starts again from zero

    std::uint64_t CallsSoFar() const { return calls_; }
    std::uint64_t CallsOf(Call call) const;
    std::uint64_t Refusals() const { return refusals_; }

    // Used by the services: counts the call and says whether to refuse it.
    bool ShouldRefuse(Call call);

private:
    std::uint64_t calls_ = 0;
    std::uint64_t refusals_ = 0;
    std::uint64_t refuseAt_ = 0;
    std::map<Call, std::uint64_t> callsOf_;
    std::map<Call, std::uint64_t> refuseAtOf_;
    std::map<Call, bool> refuseAllOf_;
};

// A file specification as this host hands it to CanReadFile: its own record holding a path.
struct FileSpecification {
    std::uint32_t signature;  // kFileSpecificationSignature
    char path[1024];
};
constexpr std::uint32_t kFileSpecificationSignature = 0x46535043;  // "CPSF"

// One stored property-bag value.
struct BagValue {
    std::string key;
    std::int32_t type = 0;
    std::vector<std::uint8_t> bytes;  // strings without their NUL
    std::int32_t size = 0;            // the size the put gave
};

class Host;

// The bytes of a sparse storage, by the offset of their first byte.
using HeldPieces = std::map<std::int64_t, std::vector<std::uint8_t>>;

// The host's property bag; values keep the order of their first put.
class PropertyBag final : public IZelPropertyBag {
public:
    // A transient bag; a registry entry's bag is permanent, with the registry's reference.
    explicit PropertyBag(Host& host, ObjectLife::Kind kind = ObjectLife::Kind::Transient);
    ZelResult ZEL_STDCALL QueryInterface(const ZelGuid* interfaceId, void** out) override;
    std::uint32_t ZEL_STDCALL AddRef() override;
    std::uint32_t ZEL_STDCALL Release() override;
    ZelResult ZEL_STDCALL CountValues(std::int32_t* count) override;
    ZelResult ZEL_STDCALL RemoveValue(const char* key) override;
    ZelResult ZEL_STDCALL GetValue(std::int32_t type, void* buffer, std::int32_t size, const char* key) override;
    ZelResult ZEL_STDCALL PutValue(std::int32_t type, const void* data, std::int32_t size, const char* key) override;

    const std::vector<BagValue>& Values() const { return values_; }
    const BagValue* Find(const std::string& key) const;
    std::optional<std::int32_t> Int32(const std::string& key) const;  // a type 3 value
    std::optional<std::string> String(const std::string& key) const;  // a type 9 value
    std::uint32_t References() const { return life_.References(); }
    const ObjectLife& Life() const { return life_; }

private:
    Host& host_;
    ObjectLife life_;
    std::vector<BagValue> values_;
};

struct RegistryEntry {
    void* context = nullptr;
    ZelGuid classId{};
    ZelGuid interfaceId{};
    PropertyBag* values = nullptr;  // owned by the registry
};

class Registry final : public IZelRegistry {
public:
    explicit Registry(Host& host);
    ~Registry();
    ZelResult ZEL_STDCALL QueryInterface(const ZelGuid* interfaceId, void** out) override;
    std::uint32_t ZEL_STDCALL AddRef() override;
    std::uint32_t ZEL_STDCALL Release() override;
    ZelResult ZEL_STDCALL OpenEntry(void* context, const ZelGuid* classId, const ZelGuid* interfaceId,
                                    IZelPropertyBag** out) override;
    ZelResult ZEL_STDCALL RemoveEntry(void* context, const ZelGuid* classId) override;
    ZelResult ZEL_STDCALL CountEntries(std::int32_t* count) override;
    ZelResult ZEL_STDCALL Flush() override;
    ZelResult ZEL_STDCALL CreateEntry(void* context, const ZelGuid* classId, const ZelGuid* interfaceId,
                                      IZelPropertyBag** out) override;

    const std::vector<RegistryEntry>& Entries() const { return entries_; }
    const ObjectLife& Life() const { return life_; }

private:
    Host& host_;
    ObjectLife life_;
    std::vector<RegistryEntry> entries_;
    std::vector<std::unique_ptr<PropertyBag>> bags_;  // the entries' values
};

// A host instance object, the owner of plug-in interface objects; it counts what it is asked.
class HostInstance final : public IZelHostObject {
public:
    HostInstance(IZelServiceProvider* serviceProvider, IZelAllocator* hostAllocator);
    ZelResult ZEL_STDCALL QueryInterface(const ZelGuid* interfaceId, void** out) override;
    std::uint32_t ZEL_STDCALL AddRef() override;
    std::uint32_t ZEL_STDCALL Release() override;

    std::uint32_t References() const { return refs_; }  // 1 while only the host holds it
    std::uint64_t addRefCalls = 0;
    std::uint64_t releaseCalls = 0;
    std::uint64_t overReleases = 0;  // Release calls at a count of zero
    std::vector<ZelGuid> queriedIds;
    ZelResult queryAnswer = kZelErr_NoInterface;  // what QueryInterface answers; out becomes none

private:
    std::uint32_t refs_ = 1;
};

class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // A new owner for plug-in objects; the host keeps it until it is destroyed.
    HostInstance* NewInstance();
    IZelServiceProvider* Services();
    IZelAllocator* Allocator();
    IZelMemoryBlocks* MemoryBlocks();
    Registry& TheRegistry();

    // Storages that the stream factory opens; the caller holds the one reference.
    IZelUnknown* NewMemoryStorage(std::vector<std::uint8_t> bytes);
    IZelUnknown* NewFileStorage(const std::string& path);
    // A storage of `length` bytes of which only the pieces are held; a read that leaves the piece it
    // starts in fails. It places data near the end of a stream's reach without holding 2 GB.
    IZelUnknown* NewSparseStorage(HeldPieces pieces, std::int64_t length);
    // A bag made by the host itself, e.g. a selection; the caller holds the one reference.
    PropertyBag* NewBag();

    // Files CreateStreamOnPath finds by name before it looks on disk.
    void AddMemoryFile(const std::string& name, std::vector<std::uint8_t> bytes);
    static FileSpecification MakeFileSpecification(const std::string& path);

    // The StreamFormatSpec the last CreateStreamOnStorage received, as the lookup left it.
    const StreamFormatSpec& LastStreamSpec() const { return lastStreamSpec_; }
    // The StreamFormatSpec the last LookUpFormat received, before it wrote anything.
    const StreamFormatSpec& LastLookUpSpec() const { return lastLookUpSpec_; }
    // The name the last LookUpFormat received.
    const std::string& LastFormatName() const { return lastFormatName_; }

    FaultPlan& Faults() { return faults_; }
    Accounting& Counts() { return counts_; }
    const Accounting& Counts() const { return counts_; }
    void ResetPeak() { counts_.peakBlockBytes = counts_.liveBlockBytes; }
    // Every new block and allocation starts filled with this byte (so reads of unwritten bytes show),
    // or, with none, as the heap hands it out, as in a host that does not fill its memory.
    void SetBlockFill(std::optional<std::uint8_t> fill) { blockFill_ = fill; }
    // Blocks that would take the live total above this many bytes are refused (none when 0).
    void SetBlockLimit(std::int64_t bytes) { blockLimit_ = bytes; }
    // Every new block of a megabyte or more mapped from the system for it alone and given back to it
    // when freed, as hosts hand out large images, instead of memory from the host's heap.
    void SetFreshBlocks(bool on) { freshBlocks_ = on; }

    // True when everything the plug-in obtained has been given back: no allocation, block, lock,
    // open stream or transient object is left, nothing was misused or called that should not be,
    // and the permanent objects (instances, services, registry and its entries) hold only the
    // host's own reference.
    bool Clean() const;
    std::string Describe() const;  // the counts, for failure messages

    // For the services' implementation.
    struct Internals;
    Internals& Inner() { return *inner_; }
    std::optional<std::uint8_t> BlockFill() const { return blockFill_; }
    std::int64_t BlockLimit() const { return blockLimit_; }
    bool FreshBlocks() const { return freshBlocks_; }
    void NoteStreamSpec(const StreamFormatSpec& spec) { lastStreamSpec_ = spec; }
    void NoteFormatName(const std::string& name) { lastFormatName_ = name; }
    void NoteLookUpSpec(const StreamFormatSpec& spec) { lastLookUpSpec_ = spec; }

private:
    FaultPlan faults_;
    Accounting counts_;
    std::optional<std::uint8_t> blockFill_ = 0xA5;
    std::int64_t blockLimit_ = 0;
    bool freshBlocks_ = false;
    StreamFormatSpec lastStreamSpec_{};
    StreamFormatSpec lastLookUpSpec_{};
    std::string lastFormatName_;
    std::unique_ptr<Internals> inner_;
};

}  // namespace hostapp
