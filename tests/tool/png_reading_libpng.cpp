// Reading PNG with libpng's own read interface, from memory.
#include "tests/tool/png_reading.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace {

// Lets libpng pull a PNG out of a byte vector: ReadPngBytes registers the vector with a read
// position, and ReadFromMemory copies from there each time libpng asks for more. A libpng error
// ends in KeepError, which stores the message in the result and jumps back to the setjmp in
// ReadPngBytes, where the read struct is destroyed.
struct Input {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* input = static_cast<Input*>(png_get_io_ptr(png));
    // png_error does not return: it ends in KeepError's jump, so the copy is skipped.
    if (input->at + length > input->bytes->size()) png_error(png, "read past the end of the file");
    std::memcpy(out, input->bytes->data() + input->at, length);
    input->at += length;
}

void KeepError(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

}  // namespace

ReadPngImage ReadPngBytes(const std::vector<std::uint8_t>& bytes) {
    ReadPngImage image;
    Input input{&bytes};
    // Declared before setjmp, because a jump back past a vector built after it would skip its
    // destructor.
    std::vector<png_bytep> rowPointers;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &image.error, KeepError, IgnoreWarning);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (image.error.empty()) image.error = "libpng failed";
        return image;
    }
    png_set_read_fn(png, &input, ReadFromMemory);
    png_read_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    image.colourType = png_get_color_type(png, info);
    image.bitDepth = png_get_bit_depth(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries) != 0) {
        for (int i = 0; i < entries; ++i) {
            image.palette.insert(image.palette.end(), {palette[i].red, palette[i].green, palette[i].blue});
        }
    }
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    image.rows.resize(rowBytes * image.height);
    rowPointers.resize(image.height);
    // libpng writes straight into image.rows, so the vector must not be resized once these
    // pointers are taken.
    for (std::uint32_t y = 0; y < image.height; ++y) rowPointers[y] = image.rows.data() + y * rowBytes;
    png_read_image(png, rowPointers.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}
