// Host interfaces for byte streams and the pixel sink, and the records passed to them
// (implemented by the host; the records are filled by the plug-in and read by the host by layout).
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/zel_object_services.h"

// Filled by the plug-in, read by the host's format table and stream factory by layout.
struct StreamFormatSpec {
    std::int16_t kind;
    std::int16_t unwritten;
    std::int32_t offset;
    std::int32_t flags;
    std::int32_t limitLow;
    std::int32_t limitHigh;
};
static_assert(sizeof(StreamFormatSpec) == 20);
static_assert(offsetof(StreamFormatSpec, offset) == 4);
static_assert(offsetof(StreamFormatSpec, flags) == 8);
static_assert(offsetof(StreamFormatSpec, limitLow) == 12);
static_assert(offsetof(StreamFormatSpec, limitHigh) == 16);

class IZelByteStream : public IZelUnknown {
public:
    virtual ZelResult ZEL_STDCALL Open(std::int32_t mode, std::int32_t flags) = 0;  // 3
    virtual ZelResult ZEL_STDCALL Close() = 0;                                      // 4
    // 5: result 0 means all count bytes arrived; a read that cannot complete fails.
    virtual ZelResult ZEL_STDCALL Read(void* buffer, std::int32_t count, std::int32_t* actual) = 0;
    virtual ZelResult ZEL_STDCALL Write(const void* data, std::int32_t count, std::int32_t* actual) = 0;  // 6: unused
    virtual ZelResult ZEL_STDCALL GetLength(std::int32_t* length) = 0;                                  // 7: unused
    virtual ZelResult ZEL_STDCALL GetPosition(std::int32_t* position) = 0;                              // 8
    virtual ZelResult ZEL_STDCALL SetPosition(std::int32_t position) = 0;                               // 9
};

class IZelFormatTable : public IZelUnknown {
public:
    virtual ZelResult ZEL_STDCALL LookUpFormat(const char* name, StreamFormatSpec* spec) = 0;  // 3
};

class IZelStreamFactory : public IZelUnknown {
public:
    virtual ZelResult ZEL_STDCALL CreateMemoryStream(IZelByteStream** out) = 0;                   // 3: unused
    virtual ZelResult ZEL_STDCALL CreateTemporaryStream(IZelByteStream** out) = 0;                // 4: unused
    virtual ZelResult ZEL_STDCALL CreateSubStream(IZelByteStream* parent, std::int32_t offset,
                                                  std::int32_t length, IZelByteStream** out) = 0;  // 5: unused
    virtual ZelResult ZEL_STDCALL CreateStorage(const void* fileSpecification, IZelUnknown** out) = 0;  // 6: unused
    virtual ZelResult ZEL_STDCALL CopyStream(IZelByteStream* from, IZelByteStream* to) = 0;           // 7: unused
    virtual ZelResult ZEL_STDCALL DeleteFile(const void* fileSpecification) = 0;                      // 8: unused
    virtual ZelResult ZEL_STDCALL CreateStreamOnStorage(IZelUnknown* storage, StreamFormatSpec* spec,
                                                        IZelByteStream** out) = 0;  // 9
    // 10: the file specification is the host's own record, passed through unread.
    virtual ZelResult ZEL_STDCALL CreateStreamOnPath(const void* fileSpecification, IZelByteStream** out) = 0;
};

struct ColorEntry {
    std::int16_t reserved;
    std::uint16_t red;
    std::uint16_t green;
    std::uint16_t blue;
};
static_assert(sizeof(ColorEntry) == 8);

// The pixel layout announced to the sink (little-endian, read by the host by layout).
struct PixelDescription {
    std::int32_t rows;
    std::int32_t columns;
    std::int32_t horizontalResolution;
    std::int32_t verticalResolution;
    std::int32_t rowBytes;
    std::int32_t pixelKind;
    std::int16_t samplesPerPixel;
    std::int16_t bitsPerSample;
    std::int16_t reserved16;
    std::int16_t unwritten;
    std::int32_t colorCount;
    std::int32_t colorTableSize;
    ColorEntry colorEntries[256];
};
static_assert(sizeof(PixelDescription) == 2088);
static_assert(offsetof(PixelDescription, columns) == 4);
static_assert(offsetof(PixelDescription, horizontalResolution) == 8);
static_assert(offsetof(PixelDescription, verticalResolution) == 12);
static_assert(offsetof(PixelDescription, rowBytes) == 16);
static_assert(offsetof(PixelDescription, pixelKind) == 20);
static_assert(offsetof(PixelDescription, samplesPerPixel) == 24);
static_assert(offsetof(PixelDescription, bitsPerSample) == 26);
static_assert(offsetof(PixelDescription, reserved16) == 28);
static_assert(offsetof(PixelDescription, colorCount) == 32);
static_assert(offsetof(PixelDescription, colorTableSize) == 36);
static_assert(offsetof(PixelDescription, colorEntries) == 40);

struct AlphaDescription {
    std::int32_t targetKind;
    std::int32_t hasAlpha;
    std::int32_t alphaMode;
    std::int32_t alphaReserved;
};
static_assert(sizeof(AlphaDescription) == 16);
static_assert(offsetof(AlphaDescription, hasAlpha) == 4);
static_assert(offsetof(AlphaDescription, alphaMode) == 8);
static_assert(offsetof(AlphaDescription, alphaReserved) == 12);

// Values of pixelKind and targetKind.
enum PixelKind : std::int32_t {
    kPixelKindRGB = 0,
    kPixelKindRGBA = 1,
    kPixelKindIndexed = 2,
    kPixelKindIndexedAlpha = 3,
    kPixelKindCMYK = 4,
    kPixelKindRGB16 = 6,
    kPixelKindBitmap = 7
};

class IZelPixelSink : public IZelUnknown {
public:
    virtual ZelResult ZEL_STDCALL SetProgress(std::int32_t done, std::int32_t total) = 0;  // 3: unused
    virtual ZelResult ZEL_STDCALL Abort() = 0;                                             // 4: unused
    // 5: the sink may rewrite alpha->targetKind; the plug-in then converts to it.
    virtual ZelResult ZEL_STDCALL BeginImage(std::int32_t layoutCode, AlphaDescription* alpha, std::int32_t one,
                                             PixelDescription* pixels, std::int32_t zero, std::int32_t alsoOne,
                                             std::int32_t* out) = 0;
    virtual ZelResult ZEL_STDCALL SetPixelDescription(PixelDescription* pixels) = 0;  // 6
    // 7: rows from 0 up, in order; the bytes stay valid until EndImage returns.
    virtual ZelResult ZEL_STDCALL PutRow(std::int32_t row, const void* address, std::int32_t rowBytes) = 0;
    virtual ZelResult ZEL_STDCALL EndImage() = 0;  // 8
};
