// JPEG reader and writer over libjpeg. libjpeg reports fatal errors through its error manager, whose exit here
// long-jumps back; the functions that set the jump keep every object with a destructor in their caller.
#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
// jerror.h after jpeglib.h.
#include <jerror.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

#include "appframework/codecs/image_files.h"
#include "oxlin/core/log.h"

namespace ImageLib {

namespace {

// Decodes JPEG files into Image pixels and encodes them again, pulling input from an ImageFile
// block by block and sending output to a stdio stream. GetJPEGImage and WriteJPEGImage own the
// files, the buffers and the cleanup, while decode and encode do the library calls that may be
// left by a long jump. What must survive that jump lives in JpegRead or JpegWrite, so the callers
// can still destroy the library object and a partial picture. The source functions are called by
// libjpeg itself.
constexpr std::size_t source_buffer_size = 4096;

struct ErrorManager {
    // Must stay the first member: libjpeg hands back a pointer to it, which the handlers cast to
    // ErrorManager.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    const std::string* path;
};

// Reads the file through the pak layer. A file that ends before the picture does gets an end-of-image marker
// (with the library's warning), so what was decoded so far is kept.
struct PakSource {
    // Must stay the first member, because info->src is cast back to PakSource.
    jpeg_source_mgr manager;
    ImageFile* file;
    JOCTET* buffer;
    bool at_start;
};

void log_jpeg_message(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    image_log() << *errors->path << ": JPEG: " << text << std::endl;
}

// libjpeg requires that this handler does not return. The jump lands in the setjmp of decode or
// encode, which then returns false.
[[noreturn]] void error_exit(j_common_ptr info)
{
    log_jpeg_message(info);
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void init_source(j_decompress_ptr info) { reinterpret_cast<PakSource*>(info->src)->at_start = true; }

boolean fill_input_buffer(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<PakSource*>(info->src);
    int n = source->file->read(source->buffer, 1, static_cast<int>(source_buffer_size));
    if (n <= 0) {
        // A file without a single byte is a fatal error, and ERREXIT does not come back. The
        // marker below is therefore supplied only after some data was read.
        if (source->at_start)
            ERREXIT(info, JERR_INPUT_EMPTY);
        WARNMS(info, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        n = 2;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = static_cast<std::size_t>(n);
    source->at_start = false;
    // TRUE says that data is available; FALSE would make libjpeg suspend, which decode does not
    // handle.
    return TRUE;
}

void skip_input_data(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    auto* source = reinterpret_cast<PakSource*>(info->src);
    // With 1000 bytes left, skipping 5000 uses those up and refills; a full block of 4096 then
    // covers the other 4000 and leaves 96. Past the end of the file each refill still supplies two
    // bytes, so the loop ends.
    while (static_cast<std::size_t>(count) > source->manager.bytes_in_buffer) {
        count -= static_cast<long>(source->manager.bytes_in_buffer);
        fill_input_buffer(info);
    }
    source->manager.next_input_byte += count;
    source->manager.bytes_in_buffer -= static_cast<std::size_t>(count);
}

void term_source(j_decompress_ptr) {}

void use_pak_source(j_decompress_ptr info, ImageFile* file)
{
    // Both blocks come from the permanent pool, so jpeg_destroy_decompress frees them and nothing
    // here is deleted by hand.
    auto* source = static_cast<PakSource*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(PakSource)));
    source->buffer = static_cast<JOCTET*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, source_buffer_size));
    source->file = file;
    source->at_start = true;
    source->manager.init_source = init_source;
    source->manager.fill_input_buffer = fill_input_buffer;
    source->manager.skip_input_data = skip_input_data;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = term_source;
    // An empty buffer makes libjpeg call fill_input_buffer for its first byte.
    source->manager.bytes_in_buffer = 0;
    source->manager.next_input_byte = nullptr;
    info->src = &source->manager;
}

struct JpegRead {
    jpeg_decompress_struct info;
    ErrorManager errors;
    ImageFile* file = nullptr;
    // Tells the caller whether info was set up; before that it is uninitialised and must not be
    // destroyed.
    bool created = false;
    Image* image = nullptr;
};

bool decode(JpegRead& s)
{
    // The error manager has to be in place before jpeg_create_decompress, which can already report
    // an error.
    s.info.err = jpeg_std_error(&s.errors.manager);
    s.errors.manager.error_exit = error_exit;
    s.errors.manager.output_message = log_jpeg_message;
    // Returns 0 when set and 1 when error_exit jumps here, so failures of all the calls below end
    // in this return.
    if (setjmp(s.errors.jump))
        return false;
    jpeg_create_decompress(&s.info);
    s.created = true;
    use_pak_source(&s.info, s.file);
    jpeg_read_header(&s.info, TRUE);

    const std::string& path = *s.errors.path;
    if (s.info.jpeg_color_space == JCS_CMYK || s.info.jpeg_color_space == JCS_YCCK) {
        image_log() << path << ": JPEG: CMYK pictures are not read" << std::endl;
        return false;
    }
    // Gives the output size and component count before decompression starts, so a refused picture
    // costs no decoding buffers.
    jpeg_calc_output_dimensions(&s.info);
    if (s.info.output_components != 1 && s.info.output_components != 3) {
        image_log() << path << ": JPEG: " << s.info.output_components << " components are not read" << std::endl;
        return false;
    }
    if (!acceptable_size(s.info.output_width, s.info.output_height, path))
        return false;
    jpeg_start_decompress(&s.info);

    const int components = s.info.output_components;
    const JDIMENSION width = s.info.output_width;
    // Taken from the image pool instead of a vector, so a long jump skips no destructor and
    // libjpeg releases it.
    JSAMPARRAY row = (*s.info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&s.info), JPOOL_IMAGE,
                                                 width * static_cast<JDIMENSION>(components), 1);
    // Stored in the state at once so that GetJPEGImage can delete it if a later row fails.
    s.image = make_image(width, s.info.output_height, path);
    if (s.image == nullptr)
        return false;
    while (s.info.output_scanline < s.info.output_height) {
        // Computed before the read, because jpeg_read_scanlines advances output_scanline.
        std::uint32_t* out = s.image->pixels + std::size_t(s.info.output_scanline) * width;
        if (jpeg_read_scanlines(&s.info, row, 1) != 1)
            return false;
        const JSAMPLE* in = row[0];
        // The multiplication copies a grey sample to three channels: 0x80 becomes 0xFF808080. In
        // the other branch the bytes 0x10, 0x20, 0x30 become 0xFF102030.
        if (components == 1) {
            for (JDIMENSION x = 0; x < width; ++x)
                out[x] = 0xFF000000u | std::uint32_t(in[x]) * 0x010101u;
        } else {
            for (JDIMENSION x = 0; x < width; ++x, in += 3)
                out[x] = 0xFF000000u | std::uint32_t(in[0]) << 16 | std::uint32_t(in[1]) << 8 | in[2];
        }
    }
    jpeg_finish_decompress(&s.info);
    return true;
}

struct JpegWrite {
    jpeg_compress_struct info;
    ErrorManager errors;
    std::FILE* file = nullptr;
    const Image* image = nullptr;
    int quality = 0;
    bool created = false;
    // Points to a vector owned by WriteJPEGImage, so a jump out of encode does not skip its
    // destructor.
    std::vector<JSAMPLE>* row = nullptr;
};

bool encode(JpegWrite& s)
{
    s.info.err = jpeg_std_error(&s.errors.manager);
    s.errors.manager.error_exit = error_exit;
    s.errors.manager.output_message = log_jpeg_message;
    if (setjmp(s.errors.jump))
        return false;
    jpeg_create_compress(&s.info);
    s.created = true;

    const Image& image = *s.image;
    s.info.image_width = static_cast<JDIMENSION>(image.width);
    s.info.image_height = static_cast<JDIMENSION>(image.height);
    s.info.input_components = 3;
    s.info.in_color_space = JCS_RGB;
    // Needs in_color_space set beforehand, as the defaults are chosen from it.
    jpeg_set_defaults(&s.info);
    // TRUE keeps the quantisation tables within the 8-bit range of baseline JPEG.
    jpeg_set_quality(&s.info, s.quality, TRUE);
    jpeg_stdio_dest(&s.info, s.file);
    jpeg_start_compress(&s.info, TRUE);
    JSAMPLE* bytes = s.row->data();
    for (std::int32_t y = 0; y < image.height; ++y) {
        const std::uint32_t* in = image.pixels + std::size_t(y) * image.width;
        for (std::int32_t x = 0; x < image.width; ++x) {
            // Each cast keeps the low 8 bits: 0xFF102030 is stored as 0x10, 0x20, 0x30 and the
            // alpha is lost.
            bytes[3 * x] = static_cast<JSAMPLE>(in[x] >> 16);
            bytes[3 * x + 1] = static_cast<JSAMPLE>(in[x] >> 8);
            bytes[3 * x + 2] = static_cast<JSAMPLE>(in[x]);
        }
        JSAMPROW row = bytes;
        jpeg_write_scanlines(&s.info, &row, 1);
    }
    // Writes the remaining buffered data to the stream, so it must come before the file is
    // committed.
    jpeg_finish_compress(&s.info);
    return true;
}

} // namespace

Image* GetJPEGImage(const std::string& path)
{
    ImageFile file;
    if (!file.open(path))
        return nullptr;
    JpegRead state;
    state.file = &file;
    state.errors.path = &path;
    bool ok = decode(state);
    // Runs after success and failure alike, while the ImageFile the source points to is still
    // open.
    if (state.created)
        jpeg_destroy_decompress(&state.info);
    if (!ok) {
        delete state.image;
        return nullptr;
    }
    return state.image;
}

bool WriteJPEGImage(const std::string& path, const Image& image, int quality)
{
    if (!writable(image, path))
        return false;
    OutputFile out;
    if (!out.open(path))
        return false;
    std::vector<JSAMPLE> row(std::size_t(image.width) * 3);
    JpegWrite state;
    state.file = out.get();
    state.errors.path = &path;
    state.image = &image;
    state.quality = quality;
    state.row = &row;
    bool ok = encode(state);
    if (state.created)
        jpeg_destroy_compress(&state.info);
    // With ok false this closes and deletes the temporary file and answers false.
    return out.commit(ok);
}

} // namespace ImageLib
