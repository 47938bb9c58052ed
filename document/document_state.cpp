// Construction, service binding and release of the DocumentState, and its two owned items.
#include "document/document_state.h"

#include <cstring>

namespace imbrel {

DocumentState::DocumentState() noexcept {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    resolution = 72.0;
    selectedLayer = -1;
    formatFlags = 0;
}

ZelResult DocumentState::BindServices(IZelMemoryBlocks* blocks, IZelAllocator* hostAllocator,
                                      IZelServiceProvider* serviceProvider) noexcept {
    if (memoryBlocks != nullptr) memoryBlocks->Release();
    memoryBlocks = blocks;
    if (memoryBlocks != nullptr) memoryBlocks->AddRef();
    allocator = hostAllocator;
    services = serviceProvider;
    return 0;
}

void DocumentState::GiveBackColorTable() noexcept {
    if (colorTableBlock != 0 && memoryBlocks != nullptr) memoryBlocks->FreeBlock(colorTableBlock);
    colorTableBlock = 0;
    colorTable = nullptr;
}

ZelResult DocumentState::ObtainColorTable() noexcept {
    GiveBackColorTable();
    if (memoryBlocks == nullptr) return kZelErr_NoMemory;
    const ZelBlock block = memoryBlocks->AllocateBlock(kColorTableBytes);
    if (block == 0) return kZelErr_NoMemory;
    auto* address = static_cast<std::uint8_t*>(memoryBlocks->LockBlock(block));
    if (address == nullptr) {
        memoryBlocks->FreeBlock(block);
        return kZelErr_NoMemory;
    }
    colorTableBlock = block;
    colorTable = address;
    return 0;
}

void DocumentState::GiveBackLayers() noexcept {
    if (layers != nullptr && allocator != nullptr) allocator->Free(layers);
    layers = nullptr;
    layerCount = 0;
}

void DocumentState::ReleaseDocument() noexcept {
    if (layers != nullptr) allocator->Free(layers);
    layers = nullptr;
    layerCount = 0;
    if (memoryBlocks != nullptr) {
        if (colorTableBlock != 0) memoryBlocks->FreeBlock(colorTableBlock);
        colorTableBlock = 0;
        colorTable = nullptr;
        memoryBlocks->Release();
        memoryBlocks = nullptr;
    }
}

}  // namespace imbrel
