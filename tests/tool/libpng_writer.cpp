// The PNG writer the tool had before its own: libpng with its defaults, as a reference to compare with.
#include <png.h>

#include <csetjmp>
#include <stdexcept>
#include <string>

#include "tests/tool/libpng_writer.h"

using hostapp::PngColour;
using hostapp::PngImage;

namespace {

struct Output {
    std::vector<std::uint8_t> bytes;
    std::string error;
};

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* output = static_cast<Output*>(png_get_io_ptr(png));
    bool appended = true;
    try {
        output->bytes.insert(output->bytes.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        appended = false;
    }
    // Outside the handler: the longjmp behind png_error must not leave a catch block unfinished.
    if (!appended) png_error(png, "out of memory");
}

void NoFlush(png_structp) {}

// libpng's errors come back through longjmp; the message is kept for the exception.
void KeepError(png_structp png, png_const_charp message) {
    static_cast<Output*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Owns nothing: a longjmp out of it runs no destructor.
void WriteImage(png_structp png, png_infop info, const PngImage& image, std::vector<png_color>& palette,
                Output& output) {
    png_set_write_fn(png, &output, AppendBytes, NoFlush);
    png_set_IHDR(png, info, image.width, image.height, image.bitDepth, static_cast<int>(image.colour),
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (image.colour == PngColour::Palette) {
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        png_write_row(png, image.rows.data() + std::size_t{y} * image.RowBytes());
    }
    png_write_end(png, nullptr);
}

// Calls setjmp, so it holds nothing with a destructor and changes none of its locals after it.
bool WriteWithLibpng(const PngImage& image, std::vector<png_color>& palette, Output& output) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, KeepError, IgnoreWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    WriteImage(png, info, image, palette, output);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePngWithLibpng(const PngImage& image) {
    hostapp::CheckPngImage(image);
    Output output;
    std::vector<png_color> palette(image.palette.size() / 3);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = {image.palette[3 * i], image.palette[3 * i + 1], image.palette[3 * i + 2]};
    }
    if (!WriteWithLibpng(image, palette, output)) {
        throw std::runtime_error(output.error.empty() ? "libpng cannot start" : "libpng: " + output.error);
    }
    return std::move(output.bytes);
}
