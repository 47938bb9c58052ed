// Host interfaces for lifetime, memory, dictionaries and registry entries (implemented by the host).
// Methods sit at the table slots the host expects; slots the plug-in never calls are placeholders.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/zel_abi.h"

// Every interface starts with these three slots.
class IZelUnknown {
public:
    virtual ZelResult ZEL_STDCALL QueryInterface(const ZelGuid* interfaceId, void** out) = 0;  // 0
    virtual std::uint32_t ZEL_STDCALL AddRef() = 0;                                             // 1
    virtual std::uint32_t ZEL_STDCALL Release() = 0;                                            // 2
};

class IZelAllocator;
class IZelServiceProvider;

// The host instance object: the owner of every plug-in interface object.
class IZelHostObject : public IZelUnknown {
public:
    std::uint32_t unused;  // never read by the plug-in
    IZelServiceProvider* services;
    IZelAllocator* allocator;
};

class IZelServiceProvider : public IZelUnknown {
public:
    virtual ZelResult ZEL_STDCALL CreateInstance(const ZelGuid* classId, const ZelGuid* interfaceId,
                                                 void** out) = 0;  // 3
};

class IZelAllocator : public IZelUnknown {
public:
    virtual void* ZEL_STDCALL Allocate(std::uint32_t bytes) = 0;  // 3: none when exhausted
    virtual ZelResult ZEL_STDCALL Free(void* address) = 0;        // 4
};

// Movable memory: 32-bit handles, 0 for none; a block is locked to get its address.
using ZelBlock = std::uint32_t;

class IZelMemoryBlocks : public IZelUnknown {
public:
    virtual ZelBlock ZEL_STDCALL AllocateBlock(std::int32_t size) = 0;             // 3: 0 when none
    virtual ZelResult ZEL_STDCALL ResizeBlock(ZelBlock block, std::int32_t size) = 0;  // 4: unused
    virtual ZelResult ZEL_STDCALL FreeBlock(ZelBlock block) = 0;                   // 5: also locked blocks
    virtual std::int32_t ZEL_STDCALL BlockSize(ZelBlock block) = 0;                // 6: unused
    virtual ZelBlock ZEL_STDCALL DuplicateBlock(ZelBlock block) = 0;               // 7: unused
    virtual void* ZEL_STDCALL LockBlock(ZelBlock block) = 0;                       // 8
    virtual ZelResult ZEL_STDCALL UnlockBlock(ZelBlock block) = 0;                 // 9
};

// Value types of a property bag, with the size passed for each.
enum ZelValueType : std::int32_t {
    kZelValueInt32 = 3,      // 4 bytes
    kZelValueBoolean = 6,    // 1 byte
    kZelValueGuid = 7,       // 16 bytes
    kZelValueBytes = 8,      // their count
    kZelValueString = 9,     // NUL-terminated, size 0
    kZelValueRectangle = 12  // top, left, bottom, right as int32, 16 bytes
};

class IZelPropertyBag : public IZelUnknown {
public:
    virtual ZelResult ZEL_STDCALL CountValues(std::int32_t* count) = 0;  // 3: unused
    virtual ZelResult ZEL_STDCALL RemoveValue(const char* key) = 0;      // 4: unused
    virtual ZelResult ZEL_STDCALL GetValue(std::int32_t type, void* buffer, std::int32_t size,
                                           const char* key) = 0;  // 5
    virtual ZelResult ZEL_STDCALL PutValue(std::int32_t type, const void* data, std::int32_t size,
                                           const char* key) = 0;  // 6
};

class IZelPropertyBagFactory : public IZelUnknown {
public:
    virtual ZelResult ZEL_STDCALL CreateBag(IZelPropertyBag** out) = 0;  // 3
};

class IZelRegistry : public IZelUnknown {
public:
    virtual ZelResult ZEL_STDCALL OpenEntry(void* context, const ZelGuid* classId, const ZelGuid* interfaceId,
                                            IZelPropertyBag** out) = 0;                          // 3: unused
    virtual ZelResult ZEL_STDCALL RemoveEntry(void* context, const ZelGuid* classId) = 0;        // 4: unused
    virtual ZelResult ZEL_STDCALL CountEntries(std::int32_t* count) = 0;                         // 5: unused
    virtual ZelResult ZEL_STDCALL Flush() = 0;                                                   // 6: unused
    virtual ZelResult ZEL_STDCALL CreateEntry(void* context, const ZelGuid* classId, const ZelGuid* interfaceId,
                                              IZelPropertyBag** out) = 0;  // 7: the entry stays the registry's
};

// The host instance object's layout is read by the plug-in directly.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
static_assert(offsetof(IZelHostObject, unused) == sizeof(void*));
static_assert(offsetof(IZelHostObject, services) == (sizeof(void*) == 4 ? 8 : 16));
static_assert(offsetof(IZelHostObject, allocator) == (sizeof(void*) == 4 ? 12 : 24));
static_assert(sizeof(IZelHostObject) == (sizeof(void*) == 4 ? 16 : 32));
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
