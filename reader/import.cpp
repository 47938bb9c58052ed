// The import: the selected image decoded into one block, then handed to the pixel sink row by row.
#include "document/current_stream.h"
#include "pixels/format_negotiation.h"
#include "pixels/image_decoding.h"
#include "reader/reader_object.h"

namespace imbrel {
namespace {

// A sink that keeps answering that it is finished is not asked for ever.
constexpr int kMostEndImageCalls = 64;

// `rows` and `rowBytes` are those the block was decoded for: the sink holds the description's
// address and may write to it while rows arrive.
ZelResult OfferRows(IZelPixelSink* receptor, const std::uint8_t* firstRow, std::int32_t rows,
                    std::int32_t rowBytes) noexcept {
    for (std::int32_t row = 0; row < rows; ++row) {
        const ZelResult result = receptor->PutRow(row, firstRow + static_cast<std::size_t>(row) * rowBytes, rowBytes);
        if (result != 0) return result;
    }
    return 0;
}

// Parse, negotiate, announce, convert, decode and deliver; the first failing step ends it.
ZelResult RunImport(CIB30Agent_IZelReader& reader, IZelPixelSink* receptor, ZelBlock* imageBlock) noexcept {
    ZelResult result = reader.OpenDocumentStream();
    if (result == 0) result = reader.ParseDocument();
    if (result == 0) result = SelectLayerFormat(reader.document, reader.selector, reader.layout);
    if (result != 0) return result;

    PixelLayout& layout = reader.layout;
    std::int32_t scratch = 0;
    result = receptor->BeginImage(layout.layoutCode, &layout.alpha, 1, &layout.pixels, 0, 1, &scratch);
    if (result == 0) result = ConvertFormat(reader.document, layout.alpha.targetKind, layout.pixels);
    if (result == 0) result = receptor->SetPixelDescription(&layout.pixels);
    const std::int32_t rows = layout.pixels.rows;
    const std::int32_t rowBytes = layout.pixels.rowBytes;
    if (result == 0) result = DecodeImage(reader.document, layout.pixels, imageBlock);
    if (result == 0 && *imageBlock != 0) {
        const auto* firstRow = static_cast<const std::uint8_t*>(reader.document.memoryBlocks->LockBlock(*imageBlock));
        result = firstRow != nullptr ? OfferRows(receptor, firstRow, rows, rowBytes) : kZelErr_NoMemory;
    }
    if (result == 0) result = receptor->EndImage();
    return result;
}

// The sink wants nothing more: it is told so with EndImage, again while it keeps answering so.
ZelResult FinishEarly(IZelPixelSink* receptor) noexcept {
    ZelResult result = kZelErr_SinkFinished;
    for (int calls = 0; result == kZelErr_SinkFinished && calls < kMostEndImageCalls; ++calls) {
        result = receptor->EndImage();
    }
    return result == kZelErr_SinkFinished ? 0 : result;
}

}  // namespace

ZelResult ZEL_STDCALL CIB30Agent_IZelReader::ReadIntoReceptor(IZelPixelSink* receptor,
                                                               const ZelGuid* receptorId) noexcept {
    if (receptor == nullptr || receptorId == nullptr || !(*receptorId == zel_id::kPixelSink)) {
        return kZelErr_InvalidArgument;
    }
    ZelBlock imageBlock = 0;
    ZelResult result = RunImport(*this, receptor, &imageBlock);
    if (result == kZelErr_SinkFinished) result = FinishEarly(receptor);
    if (imageBlock != 0 && document.memoryBlocks != nullptr) document.memoryBlocks->FreeBlock(imageBlock);
    CloseDocumentStream();
    return result;
}

}  // namespace imbrel
