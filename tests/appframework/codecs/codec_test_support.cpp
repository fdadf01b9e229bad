/*
 * Builds picture files in memory for codec tests and reads back what a decoder makes of them. PNG,
 * JPEG, WebP and JPEG 2000 go through their libraries, each writing into memory that ends up in
 * the returned std::string, while TGA and GIF are put together byte by byte. The GIF path runs
 * from the colour tables through an LZW coder, which must widen its codes in step with the
 * decoder, to length-prefixed sub-blocks. A decoded image is copied into a plain value and
 * deleted, and a set of named files can be written to a temporary pak that stays published for the
 * lifetime of its owner.
 */
#include "tests/appframework/codecs/codec_test_support.h"

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstring>

#include "appframework/pak/pak_writer.h"
#include "tests/support/temp_dir.h"

namespace codec_test {

// ---- PNG ------------------------------------------------------------------------------------------------------

namespace {

void png_append(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Given a null flush function libpng falls back to its own, which treats the io pointer as a FILE;
// here it points to a std::string.
void png_no_flush(png_structp) {}

} // namespace

// The rows must be packed as the bit depth and colour type require, since libpng works out from
// IHDR how many bytes to read from each. The height must not be zero because it divides the size
// of the sample data.
std::string encode_png(const PngLayout& layout)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, png_append, png_no_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width), static_cast<png_uint_32>(layout.height),
                 layout.bit_depth, layout.colour_type, layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Only whole triples count: seven bytes give two colours and the last byte is ignored.
    for (std::size_t i = 0; i + 2 < layout.palette.size(); i += 3)
        palette.push_back({layout.palette[i], layout.palette[i + 1], layout.palette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!layout.transparency.empty())
        png_set_tRNS(png, info, layout.transparency.data(), static_cast<int>(layout.transparency.size()), nullptr);
    // Writes the chunks that precede the image data, so the palette and transparency have to be
    // set by now.
    png_write_info(png, info);
    // The row length comes from the data rather than from width and depth, so packed samples of
    // fewer than 8 bits need no special case.
    std::size_t row_bytes = layout.rows.size() / static_cast<std::size_t>(layout.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < layout.height; ++y)
        rows.push_back(const_cast<png_bytep>(layout.rows.data()) + row_bytes * static_cast<std::size_t>(y));
    // Runs all seven Adam7 passes itself when the picture is interlaced, so the rows are given
    // once, in normal order.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ---- JPEG -----------------------------------------------------------------------------------------------------

std::string encode_jpeg(int width, int height, int components, const std::vector<std::uint8_t>& samples, int quality)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer the library allocates one and replaces it as the data grows; pointer and
    // size are final only after jpeg_finish_compress, and the caller frees the memory.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // Derives the file's colour space and sampling from in_color_space, so it comes after that
    // field and before the settings that override its choices.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Full-resolution chroma, so colour edges on block boundaries stay sharp.
    for (int c = 0; c < info.num_components; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < height; ++y) {
        // Rows lie end to end without padding: at width 2 with 3 components, row 1 starts at
        // sample 6.
        JSAMPROW row = const_cast<JSAMPROW>(samples.data()) + static_cast<std::size_t>(y * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

// ---- WebP -----------------------------------------------------------------------------------------------------

std::string encode_webp(int width, int height, const Pixels& pixels)
{
    std::uint8_t* output = nullptr;
    // A 0xAARRGGBB word lies in little-endian memory as B, G, R, A, the order this call reads.
    // Lossless here does not cover the colour of fully transparent pixels, which the default
    // settings let the encoder change.
    std::size_t size =
        WebPEncodeLosslessBGRA(reinterpret_cast<const std::uint8_t*>(pixels.data()), width, height, width * 4, &output);
    std::string out(reinterpret_cast<const char*>(output), size);
    WebPFree(output);
    return out;
}

// ---- JPEG 2000 --------------------------------------------------------------------------------------------------

namespace {

// The position is kept apart from the size because the encoder can go back and fill in a length it
// learns late.
struct MemoryOut {
    std::string bytes;
    std::size_t position = 0;
};

OPJ_SIZE_T j2k_write(void* buffer, OPJ_SIZE_T n, void* user)
{
    auto* out = static_cast<MemoryOut*>(user);
    // Grows only past the end, so a write after seeking back replaces bytes in place: with 10
    // bytes, position 4 and n 3, the size stays 10 and the position becomes 7.
    if (out->bytes.size() < out->position + n)
        out->bytes.resize(out->position + n);
    std::memcpy(&out->bytes[out->position], buffer, n);
    out->position += n;
    return n;
}

OPJ_OFF_T j2k_skip(OPJ_OFF_T n, void* user)
{
    auto* out = static_cast<MemoryOut*>(user);
    out->position += static_cast<std::size_t>(n);
    // The skipped gap is filled with zero bytes, which a later seek and write can replace.
    if (out->bytes.size() < out->position)
        out->bytes.resize(out->position);
    return n;
}

OPJ_BOOL j2k_seek(OPJ_OFF_T n, void* user)
{
    static_cast<MemoryOut*>(user)->position = static_cast<std::size_t>(n);
    return OPJ_TRUE;
}

} // namespace

std::string encode_j2k(int width, int height, const std::vector<std::vector<int>>& components, bool jp2)
{
    std::vector<opj_image_cmptparm_t> parameters(components.size());
    for (auto& p : parameters) {
        std::memset(&p, 0, sizeof p);
        p.dx = p.dy = 1;
        p.w = static_cast<OPJ_UINT32>(width);
        p.h = static_cast<OPJ_UINT32>(height);
        p.prec = 8;
        p.sgnd = 0;
    }
    OPJ_COLOR_SPACE space = components.size() >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY;
    opj_image_t* image = opj_image_create(static_cast<OPJ_UINT32>(components.size()), parameters.data(), space);
    image->x0 = image->y0 = 0;
    // With a step of 1 and an origin of 0, the far corner on the reference grid equals the picture
    // size; opj_image_create leaves these fields to the caller.
    image->x1 = static_cast<OPJ_UINT32>(width);
    image->y1 = static_cast<OPJ_UINT32>(height);
    for (std::size_t c = 0; c < components.size(); ++c) {
        std::copy(components[c].begin(), components[c].end(), image->comps[c].data);
        // The fourth component, or the second of two, is marked as alpha; three components are
        // plain colour.
        if (c == 3 || (components.size() == 2 && c == 1))
            image->comps[c].alpha = 1;
    }
    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    // One resolution means no wavelet levels, which would set a minimum tile size, so pictures of
    // a few pixels can be encoded.
    settings.numresolution = 1;
    settings.tcp_numlayers = 1;
    settings.tcp_rates[0] = 0; // lossless
    settings.cp_disto_alloc = 1;
    opj_codec_t* codec = opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_setup_encoder(codec, &settings, image);
    MemoryOut out;
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    opj_stream_set_user_data(stream, &out, nullptr);
    opj_stream_set_write_function(stream, j2k_write);
    opj_stream_set_skip_function(stream, j2k_skip);
    opj_stream_set_seek_function(stream, j2k_seek);
    // The three steps must run in this order, and the first failure stops the chain. A failure is
    // recorded by the expectation below, yet the cleanup still runs and the bytes written so far
    // are returned.
    bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) && opj_end_compress(codec, stream);
    EXPECT_TRUE(ok);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return out.bytes;
}

// ---- TGA --------------------------------------------------------------------------------------------------------

std::string le16(int value)
{
    // Low byte first: 300 gives 2C 01. Bits above the sixteenth are dropped.
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// Depth and image type go only into the header; the pixels are written uncompressed at four bytes
// each whatever these say. The id must fit its one-byte length, at most 255 characters.
std::string make_tga(int width, int height, const Pixels& pixels, int depth, const std::string& id, bool top_down,
                     int image_type)
{
    std::string out;
    out += static_cast<char>(id.size());
    out += '\0'; // no colour map
    out += static_cast<char>(image_type);
    out += le16(0) + le16(0) + '\0';
    out += le16(0) + le16(0) + le16(width) + le16(height);
    out += static_cast<char>(depth);
    // Bit 0x20 marks the top row as first, and the low bits declare 8 bits of alpha.
    out += static_cast<char>(top_down ? 0x28 : 0x08);
    out += id;
    for (int i = 0; i < height; ++i) {
        // Bottom-up files store the last row first: height 3 gives rows 2, 1, 0.
        int y = top_down ? i : height - 1 - i;
        for (int x = 0; x < width; ++x) {
            std::uint32_t p = pixels[static_cast<std::size_t>(y * width + x)];
            for (int b = 0; b < 4; ++b)
                out += static_cast<char>((p >> (8 * b)) & 0xFF);
        }
    }
    return out;
}

// ---- GIF --------------------------------------------------------------------------------------------------------

namespace {

class BitWriter {
public:
    // Packs codes from the lowest bit up, as GIF wants. At most 7 bits wait between calls, so a
    // 12-bit code fits easily. Codes 4, 1 and 5 of 3 bits each make 0x14C: byte 0x4C goes out and
    // one bit stays.
    void put(int code, int size)
    {
        datum_ |= static_cast<std::uint32_t>(code) << bits_;
        bits_ += size;
        while (bits_ >= 8) {
            bytes_ += static_cast<char>(datum_ & 0xFF);
            datum_ >>= 8;
            bits_ -= 8;
        }
    }
    // Pads the last partial byte with zero bits. It is meant to be called once, as the waiting
    // bits are not cleared and a second call would append them again.
    std::string finish()
    {
        if (bits_ > 0)
            bytes_ += static_cast<char>(datum_ & 0xFF);
        return bytes_;
    }

private:
    std::string bytes_;
    std::uint32_t datum_ = 0;
    int bits_ = 0;
};

} // namespace

// Indices must be below 1 << s, because that value is the clear code and the next one the end
// code. Empty input still gives a clear and an end code.
std::string lzw_sub_blocks(const std::vector<std::uint8_t>& indices, int s, bool clear_when_full)
{
    const int clear = 1 << s;
    BitWriter w;
    std::map<std::pair<int, int>, int> dictionary;
    int next = clear + 2;  // the encoder's next entry
    int avail = clear + 2; // the decoder's next entry, one code behind
    int size = s + 1;
    int codes = 0; // since the last clear code
    auto emit = [&](int code) {
        w.put(code, size);
        // The decoder adds no entry for the first code after a clear, hence the test on codes.
        // With s = 2, avail starts at 6 and reaches 8 after the third code, so the fourth takes 4
        // bits. The width stops at 12 bits.
        if (codes++ > 0 && avail < 4096) {
            ++avail;
            if ((avail & ((1 << size) - 1)) == 0 && avail < 4096)
                ++size;
        }
    };
    auto reset = [&] {
        // The clear code still goes out at the old width; only then does the width drop back.
        w.put(clear, size);
        dictionary.clear();
        next = avail = clear + 2;
        size = s + 1;
        codes = 0;
    };
    reset();
    int prefix = -1;
    for (std::uint8_t b : indices) {
        if (prefix < 0) {
            prefix = b;
            continue;
        }
        auto found = dictionary.find({prefix, b});
        if (found != dictionary.end()) {
            prefix = found->second;
            continue;
        }
        emit(prefix);
        // With the table full and no clear wanted, the dictionary stays frozen and coding goes on
        // with the entries it has.
        if (next < 4096) {
            dictionary[{prefix, b}] = next++;
        } else if (clear_when_full) {
            reset();
        }
        // The byte that broke the match starts the next one, also after a reset.
        prefix = b;
    }
    if (prefix >= 0)
        emit(prefix);
    // The final emit may have widened the codes, so the end code uses the current size.
    w.put(clear + 1, size);
    std::string data = w.finish();
    std::string out;
    // Each block has a one-byte length: 300 bytes become blocks of 255 and 45, then the zero that
    // ends the list.
    for (std::size_t i = 0; i < data.size(); i += 255) {
        std::size_t n = std::min<std::size_t>(255, data.size() - i);
        out += static_cast<char>(n);
        out += data.substr(i, n);
    }
    out += '\0';
    return out;
}

namespace {

// Returns the smallest k for which 2 << k holds the entries: 5 colours give 2, a table of 8. Up to
// 256 colours k fits the three-bit size field.
int table_code(std::size_t entries)
{
    int k = 0;
    while ((std::size_t(2) << k) < entries)
        ++k;
    return k;
}

std::string colour_table(const std::vector<std::uint32_t>& table)
{
    std::string out;
    std::size_t entries = std::size_t(2) << table_code(table.size());
    for (std::size_t i = 0; i < entries; ++i) {
        // Places beyond the given colours are filled with black, since the file can state only
        // powers of two.
        std::uint32_t c = i < table.size() ? table[i] : 0;
        out += static_cast<char>((c >> 16) & 0xFF);
        out += static_cast<char>((c >> 8) & 0xFF);
        out += static_cast<char>(c & 0xFF);
    }
    return out;
}

} // namespace

std::string make_gif(const std::vector<std::uint32_t>& global_table, const std::vector<GifFrame>& frames,
                     int screen_width, int screen_height)
{
    std::string out = "GIF89a";
    // A zero screen size takes that of the first frame, and an empty frame list then makes at()
    // throw.
    out += le16(screen_width ? screen_width : frames.at(0).width);
    out += le16(screen_height ? screen_height : frames.at(0).height);
    out += static_cast<char>(global_table.empty() ? 0 : 0x80 | table_code(global_table.size()));
    out += '\0';
    out += '\0';
    if (!global_table.empty())
        out += colour_table(global_table);
    for (const GifFrame& frame : frames) {
        // The length is explicit because the literal contains zero bytes, where a C string would
        // end.
        if (frame.transparent >= 0)
            out += std::string("\x21\xF9\x04\x01\x00\x00", 6) + static_cast<char>(frame.transparent) + '\0';
        out += ',';
        out += le16(0) + le16(0) + le16(frame.width) + le16(frame.height);
        // This only sets the flag; the indices are written as given, so an interlaced frame must
        // supply them in interlaced row order.
        char flags = static_cast<char>(frame.interlaced ? 0x40 : 0);
        if (!frame.local_table.empty())
            flags = static_cast<char>(flags | 0x80 | table_code(frame.local_table.size()));
        out += flags;
        if (!frame.local_table.empty())
            out += colour_table(frame.local_table);
        int s = frame.minimum_code_size;
        // Zero means derive the size from the table in use: 16 colours give 4, while 2 colours
        // give 1, raised to the format's minimum of 2.
        if (s == 0)
            s = std::max(2, table_code(frame.local_table.empty() ? global_table.size() : frame.local_table.size()) + 1);
        out += static_cast<char>(s);
        out += lzw_sub_blocks(frame.indices, s);
    }
    out += ';';
    return out;
}

// ---- Reading ------------------------------------------------------------------------------------------------

Decoded take(ImageLib::Image* image)
{
    // Takes ownership of the image, which is deleted after the copy; a null image returns the
    // default-constructed result.
    Decoded out;
    if (image == nullptr)
        return out;
    out.null = false;
    out.width = image->width;
    out.height = image->height;
    out.pixels.assign(image->pixels, image->pixels + static_cast<std::size_t>(image->width) * image->height);
    delete image;
    return out;
}

// Members are destroyed in reverse order, so pak goes before the directory holding its archive.
struct PakFiles::State {
    ox_test::TempDir dir;
    PakInterface pak;
    PakInterface* previous = nullptr;
};

PakFiles::PakFiles(const std::map<std::string, std::string>& files) : state_(std::make_unique<State>())
{
    std::vector<PakWriterEntry> entries;
    for (const auto& [name, bytes] : files) {
        std::string stored = name;
        // Names are stored with backslashes: "a/b.png" becomes "a\b.png".
        std::replace(stored.begin(), stored.end(), '/', '\\');
        entries.push_back({stored, bytes, 0});
    }
    std::string path = (state_->dir.path() / "main.pak").string();
    std::string error;
    EXPECT_TRUE(write_pak_archive(path, entries, &error)) << error;
    EXPECT_TRUE(state_->pak.AddPakFile(path));
    state_->previous = publish_pak_interface(&state_->pak);
}

// Puts the earlier interface back before state_ is destroyed, so the published pointer does not
// outlive pak. Nested instances must therefore end in reverse order of creation.
PakFiles::~PakFiles() { publish_pak_interface(state_->previous); }

} // namespace codec_test
