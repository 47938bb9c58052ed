// Construction, service binding and release of the DocumentState, and its two owned items.
#include "document/document_state.h"

#include <cstring>

#include "document/locked_block.h"

namespace imbrel {

DocumentState::DocumentState() noexcept {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    resolution = kDefaultResolution;
    storesComposite = 1;
    selectedLayer = -1;
    formatFlags = 0;
}

ZelResult DocumentState::BindServices(IZelMemoryBlocks* blocks, IZelAllocator* hostAllocator,
                                      IZelServiceProvider* serviceProvider) noexcept {
    // Owned items go back to the service they came from, never to a newly bound one.
    if (blocks != memoryBlocks) GiveBackColorTable();
    if (hostAllocator != allocator) GiveBackLayers();
    // The new reference is taken first, so rebinding the same service cannot destroy it.
    if (blocks != nullptr) blocks->AddRef();
    if (memoryBlocks != nullptr) memoryBlocks->Release();
    memoryBlocks = blocks;
    allocator = hostAllocator;
    services = serviceProvider;
    return kZelOk;
}

void DocumentState::GiveBackColorTable() noexcept {
    if (colorTableBlock != 0 && memoryBlocks != nullptr) memoryBlocks->FreeBlock(colorTableBlock);
    colorTableBlock = 0;
    colorTable = nullptr;
}

ZelResult DocumentState::ObtainColorTable() noexcept {
    GiveBackColorTable();
    void* address = nullptr;
    const ZelResult result = ObtainLockedBlock(memoryBlocks, kColorTableBytes, &colorTableBlock, &address);
    if (result == kZelOk) colorTable = static_cast<std::uint8_t*>(address);
    return result;
}

void DocumentState::GiveBackLayers() noexcept {
    if (layers != nullptr && allocator != nullptr) allocator->Free(layers);
    layers = nullptr;
    layerCount = 0;
    negativeLayerCount = 0;
}

void DocumentState::ReleaseDocument() noexcept {
    GiveBackLayers();
    GiveBackColorTable();
    if (memoryBlocks != nullptr) memoryBlocks->Release();
    memoryBlocks = nullptr;
}

}  // namespace imbrel
