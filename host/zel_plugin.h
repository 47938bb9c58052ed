// Interfaces implemented by the plug-in, the class-information record and the module's exports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/zel_media_services.h"

// Fixes the binary surface a plug-in presents to its host: interfaces called by table slot, a
// class record read by byte offset, and signatures for exports found by name. Each interface
// inherits the three IZelUnknown slots, so its own methods start at slot 3. Position is the whole
// contract, so reordering methods or changing a signature breaks an already built counterpart
// without a compile error. Objects leave the creator and lookup exports as void*, so the pointer
// stored must match the interface the caller expects.
class IZelRegister : public IZelUnknown {
public:
    virtual ZelResult ZEL_STDCALL Register(IZelRegistry* registry, void* context) = 0;  // 3
};

// Slot 3 here takes one argument but in IZelRegister takes two, so a pointer to one interface must
// not be used as the other.
class IZelAgent : public IZelUnknown {
public:
    virtual ZelResult ZEL_STDCALL AgentOperation(void* value) = 0;  // 3
};

// ReadIntoReceptor at slot 14 lies 56 bytes into the table with 4-byte pointers and 112 with
// 8-byte ones; a virtual member inserted earlier would shift it.
class IZelReader : public IZelUnknown {
public:
    virtual ZelResult ZEL_STDCALL GetReceptorCount(std::int32_t* count) = 0;                   // 3
    virtual ZelResult ZEL_STDCALL GetReceptorId(std::int32_t index, ZelGuid* out) = 0;         // 4
    virtual ZelResult ZEL_STDCALL SetStorage(IZelUnknown* storage) = 0;                        // 5
    // Untyped, unlike the bags the two getters below return, so the compiler cannot check what is
    // passed.
    virtual ZelResult ZEL_STDCALL SetOptions(void* options) = 0;                               // 6
    virtual ZelResult ZEL_STDCALL GetDefaultOptions(IZelPropertyBag** out) = 0;                // 7
    virtual ZelResult ZEL_STDCALL GetOptions(IZelPropertyBag** out) = 0;                       // 8
    virtual ZelResult ZEL_STDCALL GetInfo(void* query, std::uint32_t* out) = 0;                // 9
    virtual ZelResult ZEL_STDCALL CanReadFile(const void* fileSpecification, void* unused) = 0;  // 10
    virtual ZelResult ZEL_STDCALL GetLayerCount(std::int32_t* out) = 0;                        // 11
    virtual ZelResult ZEL_STDCALL GetLayerProperties(std::int32_t index, void* unused,
                                                     IZelPropertyBag** out) = 0;  // 12
    virtual ZelResult ZEL_STDCALL SelectLayer(IZelPropertyBag* selection) = 0;  // 13
    // Row memory given to the receptor must stay valid until its EndImage returns, so a single
    // buffer cannot be overwritten for each row.
    virtual ZelResult ZEL_STDCALL ReadIntoReceptor(IZelPixelSink* receptor, const ZelGuid* receptorId) = 0;  // 14
};

// One record of the list DllGetClassInfo hands out (little-endian).
struct ClassInfoRecord {
    ZelGuid classId;
    std::uint32_t classCode;
    ZelGuid interfaceId;
    std::uint32_t interfaceCode;
};
static_assert(sizeof(ClassInfoRecord) == 40);
static_assert(offsetof(ClassInfoRecord, classCode) == 16);
// The 16-byte identifier and 4-byte code put this at 20, and records follow each other every 40
// bytes, so the third starts at 80.
static_assert(offsetof(ClassInfoRecord, interfaceId) == 20);
static_assert(offsetof(ClassInfoRecord, interfaceCode) == 36);

using ZelFormInit = ZelResult(ZEL_STDCALL*)(void* form);
using ZelFormTerm = void(ZEL_STDCALL*)(void* form);
using ZelCreator = ZelResult(ZEL_STDCALL*)(IZelHostObject* owner, void** out);

// The module's exports, as the host resolves them by name.
using DllGetClassFormFn = ZelResult(ZEL_STDCALL*)(const ZelGuid* classId, std::int32_t* formSize,
                                                  ZelFormInit* init, ZelFormTerm* term);
using DllGetInterfaceFn = ZelResult(ZEL_STDCALL*)(IZelHostObject* owner, const ZelGuid* classId,
                                                  const ZelGuid* interfaceId, void** out);
using DllGetClassInfoFn = ZelResult(ZEL_STDCALL*)(IZelAllocator* allocator, ClassInfoRecord** out);
using DllGetClassObjectFn = ZelResult(ZEL_STDCALL*)(const ZelGuid* classId, const ZelGuid* interfaceId,
                                                    void** out);
using DllCanUnloadNowFn = ZelResult(ZEL_STDCALL*)();
