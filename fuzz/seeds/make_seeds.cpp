// Writes the harnesses' seed corpora (fuzz/corpus/<harness>/) with the project's own writers: the pak writer,
// the registry, the configuration store and the node reader saving their files, the a3d tool's outputs, the
// codecs' and the video writers of the tests, the demo writer of the application base, the catalogue writer and
// the sound manager's cache writer. Small hand-written texts stand for the formats that are written by hand (XML,
// descriptors, manifests, link files, HTTP replies). The readers of the game's own files take the data set's files:
// its documents from the source folder, its sounds and music from the folder the build made them in.
//
//   fuzz_make_seeds <corpus folder> <folder of the a3d tool's outputs> <data/ folder> <the build's game data folder>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "appframework/app/kite_app_base.h"
#include "appframework/pak/pak_writer.h"
#include "appframework/sound/dsound_manager.h"
#include "fuzz/support/game_harness.h"
#include "game/helper/helper.h"
#include "game/session/high_scores.h"
#include "game/session/users.h"
#include "game/items/product.h"
#include "game/session/game.h"
#include "game/session/saved_games.h"
#include "game/vira/controllers.h"
#include "game/vira/flying_product.h"
#include "game/vira/vira.h"
#include "kite_base/config/config.h"
#include "kite_base/xml/pugi_xml_node_reader.h"
#include "oxlin/utils/quicklz.h"
#include "oxlin_kite/app/app_paths.h"
#include "oxlin_kite/app/patches.h"
#include "oxlin/utils/bit_buffer.h"
#include "platform/audio/wav_file.h"
#include "platform/registry/registry_file.h"
#include "platform/registry/registry_file_testing.h"
#include "platform/win32/registry.h"
#include "resources/grm/group_resource_manager.h"
#include "resources/grm/group_resource_manager_testing.h"
#include "tests/appframework/codecs/codec_test_support.h"
#include "tests/support/video_writers.h"

namespace fs = std::filesystem;

namespace {

// Set once by main before any seed function runs. Finished seeds go under corpus and the writers'
// intermediate files go under scratch, which main deletes at the end of a successful run.
fs::path corpus;
fs::path scratch;

// Writes one seed as corpus/harness/name in binary mode, so NULs and line ends reach the harness
// as given. A seed of the same name is replaced. Other files already in the folder stay, so a
// renamed seed leaves its old file behind.
void put(const std::string& harness, const std::string& name, const std::string& bytes)
{
    fs::create_directories(corpus / harness);
    std::ofstream out(corpus / harness / name, std::ios::binary | std::ios::trunc);
    out << bytes;
    // A failed open also ends up here, because inserting into a failed stream does nothing and
    // leaves it failed.
    if (!out) {
        std::fprintf(stderr, "cannot write %s/%s\n", harness.c_str(), name.c_str());
        std::exit(1);
    }
}

// Reads a whole file as bytes and ends the program if it can't be opened, so a writer that left no
// file stops the run instead of giving an empty seed. A file that exists but is empty gives an
// empty string.
std::string slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
        std::exit(1);
    }
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Lowest byte first, whatever the machine's own order: le32(8) gives 08 00 00 00.
std::string le32(std::uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// Highest byte first, as the Sun AU header wants its fields: be32(24) gives 00 00 00 18.
std::string be32(std::uint32_t v)
{
    std::string s;
    for (int i = 3; i >= 0; --i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// Each code unit becomes its low byte, then its high byte, so U+0416 is written as 16 04.
// Surrogates get no special treatment: a pair is simply two units in a row. The optional FF FE in
// front marks the order for the reader.
std::string utf16le(const std::u16string& text, bool bom)
{
    std::string out = bom ? std::string("\xFF\xFE") : std::string();
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// Shared by the descriptor and image_font corpora. The numbers agree with each other: each
// rectangle of Main starts where the one before it ends (0, 8, 16, 25), and the rectangle widths 8
// 8 9 6 are the values given as character widths. Keep both lists in step with the four characters
// in Chars.
const char* const font_descriptor = "Define Chars (\"A\" \"B\" \"V\" \"a\");\n"
                                    "SetDefaultPointSize 12;\n"
                                    "CreateLayer Main;\n"
                                    "LayerSetImage Main \"glyphs.png\";\n"
                                    "LayerSetAscent Main 9;\n"
                                    "LayerSetCharWidths Main Chars (8 8 9 6);\n"
                                    "LayerSetImageMap Main Chars ((0 0 8 10) (8 0 8 10) (16 0 9 10) (25 0 6 10));\n"
                                    "LayerSetCharOffsets Main (\"V\") ((0 -1));\n"
                                    "LayerSetKerningPairs Main (\"AV\" \"VA\") (-1 -2);\n"
                                    "LayerSetPointSize Main 12;\n"
                                    "LayerSetOffset Main (1 2);\n"
                                    "CreateLayer Shadow;\n"
                                    "LayerSetImage Shadow \"glyphs.png\";\n"
                                    "LayerSetImageMap Shadow (\"A\") ((0 0 8 10));\n"
                                    "LayerSetDrawMode Shadow 1;\n"
                                    "LayerSetColorMult Shadow (0.5 0.5 0.5 1.0);\n";

void text_seeds()
{
    put("xml_pull", "plain.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- farm -->\n<ResourceManifest a=\"1\" b='&amp;&lt;&#65;'>\n"
        "  <Resources id=\"Init\"><Image id=\"A\" path=\"a.png\"/>text &quot;x&quot;</Resources>\n"
        "  <?instruction here?>\n</ResourceManifest>\n");
    // The non-ASCII letters are escapes, so the seed doesn't depend on the encoding of this source
    // file. The byte order mark is the only sign of UTF-16 here, as the declaration names no
    // encoding.
    put("xml_pull", "utf16.xml", utf16le(u"<?xml version=\"1.0\"?><a x=\"\u0416\"><b/>\u0436</a>", true));
    // The attribute's two bytes are Cyrillic letters in windows-1251 and aren't valid UTF-8, so
    // the text can only be read properly by following the declared encoding.
    put("xml_pull", "cp1251.xml", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a t=\"\xC6\xE8\"/>");
    put("xml_pull", "bom.xml", "\xEF\xBB\xBF<root><![CDATA[x<y]]><e k=\"v\"></e></root>");

    put("descriptor", "font.txt", font_descriptor);
    put("descriptor", "defines.txt",
        "Define One 1;\nDefine List (1 2 (3 4) \"five\" One);\nCommand List \"quoted \"\"text\"\"\" -2.5 0x1F;\n"
        "# comment\nOther (a, b, c);");
    put("descriptor", "utf16.txt", utf16le(u"Define Name \"\u00E9\";\nCreateLayer A;", true));
    put("image_font", "font.txt", font_descriptor);
    put("image_font", "small.txt",
        "SetDefaultPointSize 9;\nCreateLayer A;\nLayerSetImage A \"g.png\";\n"
        "LayerSetImageMap A (\"a\" \"b\") ((0 0 4 4) (4 0 4 4));\n"
        "LayerSetCharWidths A (\"a\" \"b\") (4 5);\nLayerRequireTags A (\"bold\");\n");

    // Two sibling nodes have the same name, and the harness looks up root/waves/wave.00001. It
    // also creates root/fuzzed, which this text already holds, while plain.xml below has neither
    // path.
    put("property_file", "waves.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><waves><wave. count=\"3\" kind=\"beetle\"/>"
        "<wave. count=\"5\"/></waves><fuzzed/><links inherit=\"root/waves\"/></root>\n");
    put("property_file", "plain.xml", "<root><a x=\"1\" y=\"two\"><b z=\"3\"/></a></root>");

    put("manifest", "resources.xml",
        "<?xml version=\"1.0\"?>\n<ResourceManifest>\n<Resources id=\"Init\">\n"
        "<SetDefaults path=\"images\" idprefix=\"IMAGE_\"/>\n"
        "<Image id=\"LOGO\" path=\"logo.png\" alphaimage=\"logo_a.png\" rows=\"2\" cols=\"3\" minsubdivide=\"true\"/>\n"
        "<Font id=\"FONT\" path=\"fonts/main.txt\" tags=\"bold\"/>\n<Font id=\"SYS\" path=\"!sys:Arial\" "
        "size=\"12\"/>\n"
        "<Sound id=\"CLICK\" path=\"sounds/click\" volume=\"0.5\" pan=\"10\"/>\n</Resources>\n"
        "<Resources id=\"Game\"><Image id=\"P\" path=\"!program\"/></Resources>\n</ResourceManifest>\n");

    put("image_link", "link.ilnk", "rect=2,1,8,4\ntexture=..\\atlas.png\n");
    put("image_link", "crlf.ilnk", "texture=../atlas.png\r\nrect=0,0,16,8\r\n");

    // The Content-Length must match the body: "farm patch" and its line feed are 11 bytes.
    put("http_reply", "length.txt",
        "HTTP/1.1 200 OK\r\nContent-Length: 11\r\nContent-Type: text/plain\r\n\r\nfarm patch\n");
    // Chunk sizes are hexadecimal: 5 for "hello", then 1a, which is 26, for the alphabet, with an
    // extension after the semicolon. The zero chunk and the blank line end the body. Changing a
    // chunk's text means changing its size as well.
    put("http_reply", "chunked.txt",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n1a; ext=1\r\n"
        "abcdefghijklmnopqrstuvwxyz\r\n0\r\n\r\n");
    put("http_reply", "missing.txt", "HTTP/1.0 404 Not Found\r\n\r\n");
    // With neither a length nor chunks, the body runs until the connection closes.
    put("http_reply", "close.txt", "HTTP/1.0 200 OK\r\n\r\nbody until the close");

    // The harness takes the lowest bit of the first byte: 0 for a skin, 1 for a text document. The
    // byte is made with the counted constructor because a "\0" at the head of a plain literal
    // would end the string there. The elements carry the paths and attributes that the harness
    // looks up, such as main/button and main/list.
    put("skin", "skin.xml",
        std::string(1, '\0') +
            "<root version=\"3\"><main><button position=\"10,20\" dimensions=\"7x8\" offset=\"-3, 4\"/>"
            "<label color=\"255 0 0 128\" font=\"big\" visible=\"TRUE\"/><list count=\"4\" speed=\"1.5\"/></main>"
            "</root>");
    put("skin", "text.xml",
        std::string(1, '\1') + "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><menu title=\"Farm %name%\">"
                               "Brackenfold</menu></root>");
}

// Builds the key that the registry harness opens, with three of the values it queries. The key
// path and the names Fullscreen, Version and Settings have to match that harness, or its lookups
// would miss in this seed.
void registry_seed()
{
    platform::testing::reload_registry();
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Oxlinworks\\Brackenfold", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &key, nullptr);
    const DWORD one = 1;
    RegSetValueExA(key, "Fullscreen", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof(one));
    const char version[] = "1.028";
    // For REG_SZ the size counts the closing NUL, so sizeof gives 6 for "1.028". The RegSetValueA
    // call below is given 8, the length of "windowed" without its NUL.
    RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version), sizeof(version));
    RegSetValueA(key, "Settings", REG_SZ, "windowed", 8);
    RegCloseKey(key);
    put("registry", "registry.xml", slurp(platform::registry_file_path()));
}

// The configuration and the node reader save to files by path, so each result is saved in scratch
// and read back into the corpus. The pak archive and the bit buffer are built in memory and need
// no file.
void store_seeds()
{
    const std::string config_path = (scratch / "config.xml").string();
    oxlin::kite::Config config;
    config.set_bool("video/fullscreen", true);
    config.set_int("video/width", 800);
    config.set_float("game/speed", 1.25f);
    config.add_attribute("sound/volume", "70");
    config.save(config_path.c_str());
    put("config", "config.xml", slurp(config_path));

    const std::string document_path = (scratch / "document.xml").string();
    oxlin::kite::xml::PugiXmlNodeReader reader;
    // These are the two attributes that the xml_document harness works on: it reads and rewrites
    // the name of root/item and removes the id of root.
    reader.write_attribute("root/item", "name", L"Brackenfold \x0416");
    reader.write_attribute("root", "id", L"7");
    reader.save(document_path);
    put("xml_document", "document.xml", slurp(document_path));
    // Byte C6 is U+0416 in windows-1251, the same letter the node reader has just written, here in
    // a document of another encoding.
    put("xml_document", "cp1251.xml",
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?><root><item name=\"\xC6\"/></root>");

    // One entry has no bytes at all, and the archive made after this one has no entries, so both
    // kinds of emptiness are among the seeds.
    std::vector<PakWriterEntry> entries = {
        {"xml\\config.xml", slurp(config_path), 0},
        {"data\\a.txt", "line one\nline two\n", 0},
        {"data\\sub\\empty.bin", "", 0},
    };
    std::string pak;
    make_pak_archive(entries, pak);
    put("pak", "three.pak", pak);
    make_pak_archive({}, pak);
    put("pak", "empty.pak", pak);

    Kite::Buffer buffer;
    // Three bits come first, so what follows need not start on a byte boundary.
    buffer.WriteBits(5, 3);
    buffer.WriteBool(true);
    buffer.WriteInt32(-123456);
    buffer.WriteString("farm");
    buffer.WriteByte(0xA5);
    buffer.WriteBytes("block", 5);
    // The first plan byte is 7, and 7 % 16 + 1 is 8, exactly the number of plan bytes put in
    // front. Adding or removing one means changing that first byte and the explicit length 8,
    // which is there because the plan contains a zero byte.
    const std::vector<unsigned char>& bits = buffer.GetData();
    // The plan bytes first (the harness reads data[0] % 16 + 1 of them), then the buffer.
    put("bit_buffer", "mixed.bin",
        std::string("\x07\x08\x02\x03\x04\x00\x05\x01", 8) + std::string(bits.begin(), bits.end()));
}

void image_seeds()
{
    using namespace codec_test;
    // Six pixels for a 3 by 2 picture, each 0xAARRGGBB. The PNG, WebP and TGA seeds share them, so
    // their sizes must stay at 3 by 2 unless this list changes too.
    const Pixels pixels = {0xFF102030, 0x80405060, 0x00708090, 0xFFFFFFFF, 0xFF000000, 0x7F7F7F7F};
    PngLayout rgba;
    rgba.width = 3;
    rgba.height = 2;
    // PNG stores red, green, blue, alpha, which is the shift order 16, 8, 0, 24: 0x80405060
    // becomes 40 50 60 80. The six pixels make 24 bytes.
    for (std::uint32_t p : pixels)
        for (int shift : {16, 8, 0, 24})
            rgba.rows.push_back(static_cast<std::uint8_t>(p >> shift));
    put("image_png", "rgba.png", encode_png(rgba));
    PngLayout palette;
    palette.width = 4;
    palette.height = 2;
    // Colour type 3 is indexed colour. At two bits a pixel, four pixels fill one byte, so each row
    // is a single byte: 0x1B is indices 0 1 2 3 and 0xE4 is 3 2 1 0. The palette has just those
    // four colours. Transparency lists alpha for the first two, and PNG takes the others as
    // opaque.
    palette.colour_type = 3;
    palette.bit_depth = 2;
    palette.interlaced = true;
    palette.rows = {0x1B, 0xE4};
    palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
    palette.transparency = {0, 128};
    put("image_png", "palette.png", encode_png(palette));

    // The sample count is width times height times components: 3 x 2 x 3 is 18, 8 x 8 x 1 is 64
    // and 2 x 2 x 4 is 16. A change to any size needs the vector's length changed with it.
    put("image_jpeg", "rgb.jpg", encode_jpeg(3, 2, 3, std::vector<std::uint8_t>(18, 100)));
    put("image_jpeg", "grey.jpg", encode_jpeg(8, 8, 1, std::vector<std::uint8_t>(64, 7), 50));
    put("image_jpeg", "cmyk.jpg", encode_jpeg(2, 2, 4, std::vector<std::uint8_t>(16, 30)));

    put("image_webp", "lossless.webp", encode_webp(3, 2, pixels));

    // Samples are given plane by plane, unlike the packed pixels above: the first pixel is (1, 6,
    // 0) and the last (6, 1, 9). Each plane needs width times height values.
    put("image_j2k", "rgb.j2k", encode_j2k(3, 2, {{1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}, {0, 0, 0, 9, 9, 9}}, false));
    put("image_j2k", "grey.j2k", encode_j2k(2, 2, {{1, 2, 3, 4}}, false));
    put("image_j2k", "rgb.jp2", encode_j2k(3, 2, {{1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}, {0, 0, 0, 9, 9, 9}}, true));

    put("image_tga", "top_down.tga", make_tga(3, 2, pixels, 32, "id", true));
    put("image_tga", "bottom_up.tga", make_tga(3, 2, pixels, 32));

    // The second frame is 2 by 2 on a 3 by 2 picture, so it covers only part of what the first one
    // drew.
    put("image_gif", "two_frames.gif",
        make_gif({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF},
                 {GifFrame(3, 2, {0, 1, 2, 3, 2, 1}), GifFrame(2, 2, {3, 3, 0, 0}, {0x123456, 0x654321}, true, 1)}));
}

void video_seeds()
{
    ox_test::IvfOptions ivf;
    put("ivf", "three.ivf", ox_test::encode_ivf(ivf, ox_test::flat_frames(3, {81, 90, 240})));
    // The options are changed in place, so whatever isn't set again carries over from the seed
    // before. The same holds for the Theora options below: wide.ogv keeps the keyframe interval of
    // 2.
    ivf.width = 24;
    ivf.height = 8;
    ivf.rate = 0;
    put("ivf", "zero_rate.ivf", ox_test::encode_ivf(ivf, ox_test::flat_frames(2)));

    ox_test::TheoraOptions theora;
    theora.keyframe_interval = 2;
    put("theora", "five.ogv", ox_test::encode_ogg_theora(theora, ox_test::flat_frames(5, {235, 128, 128})));
    theora.width = 32;
    theora.fps_numerator = 30;
    put("theora", "wide.ogv", ox_test::encode_ogg_theora(theora, ox_test::flat_frames(2)));
}

// Sorts the a3d tool's outputs by extension, without going into subfolders. An ".a3d" file goes to
// three corpora, an ".snd" file to one, and other extensions are passed over. A folder that
// doesn't exist makes the iterator throw, which ends the program.
void animation_seeds(const fs::path& anims)
{
    for (const auto& entry : fs::directory_iterator(anims)) {
        const std::string name = entry.path().filename().string();
        const std::string bytes = slurp(entry.path());
        if (entry.path().extension() == ".a3d") {
            put("a3d", name, bytes);
            // The a3d files are object streams with the animation factories' records in them.
            put("object_file", name, bytes);
            put("object_stream", name, bytes);
        } else if (entry.path().extension() == ".snd") {
            put("sound_list", name, bytes);
        }
    }
}

void sound_seeds()
{
    std::vector<std::int16_t> samples;
    // The ramp passes the 16-bit limit and wraps: i = 32 gives 32000, while i = 33 gives 33000,
    // stored as -32536. The samples therefore have both signs and one sharp jump.
    for (int i = 0; i < 64; ++i)
        samples.push_back(static_cast<std::int16_t>((i * 1000) & 0xFFFF));
    put("sound_wav", "mono.wav", platform::audio::wav_file(samples, 1, 22050));

    // Sun AU: 8-bit mu-law (encoding 1) mono, then 8-bit linear (encoding 2) stereo with a note in the header.
    std::string bytes;
    for (int i = 0; i < 64; ++i)
        bytes += static_cast<char>((i * 7) & 0xFF);
    // The header is the magic and five big-endian words, 24 bytes in all: data offset 24, data
    // size 64, encoding 1, rate 8000, one channel. The same bytes serve below as the sound that
    // the manager decodes and caches.
    const std::string au =
        ".snd" + be32(24) + be32(static_cast<std::uint32_t>(bytes.size())) + be32(1) + be32(8000) + be32(1) + bytes;
    put("sound_au", "mulaw.au", au);
    // The data offset is 32 because the eight bytes of "note...." follow the 24-byte header. The
    // 16 data bytes are eight stereo frames.
    put("sound_au", "linear8.au",
        ".snd" + be32(32) + be32(16) + be32(2) + be32(11025) + be32(2) + "note...." + std::string(16, '\x7F'));

    // The cached form the sound manager writes after decoding a sound given by a relative name.
    const fs::path previous = fs::current_path();
    fs::create_directories(scratch / "sounds");
    // The sound must be given by a relative name to get the cached form, so scratch has to be the
    // working folder while it loads. The previous folder is restored afterwards, because main
    // still has relative paths from its arguments to use.
    fs::current_path(scratch);
    {
        // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
        // closed before the manager looks for it. LoadSound is given the name without its
        // extension.
        std::ofstream(scratch / "sounds" / "chime.au", std::ios::binary) << au;
        setenv("BRACKENFOLD_AUDIO", "null", 1);
        Kite::DSoundManager manager(reinterpret_cast<HWND>(static_cast<UINT_PTR>(1)), false);
        manager.SetCacheFolder((scratch / "cache").string());
        if (!manager.LoadSound(0, "sounds/chime")) {
            std::fprintf(stderr, "the sound manager did not load the AU seed\n");
            std::exit(1);
        }
    }
    fs::current_path(previous);
    // The search goes through subfolders, so it doesn't depend on how the manager arranges its
    // cache. Each match is stored under the same name. One loaded sound is expected to give one
    // seed, and with several only the last would remain.
    for (const auto& entry : fs::recursive_directory_iterator(scratch / "cache"))
        if (entry.is_regular_file() && entry.path().extension() == ".wav")
            put("sound_wav", "cached.wav", slurp(entry.path()));
}

// Fills the recording state by hand and calls the writer directly, without starting the
// application.
void demo_seed()
{
    Kite::KiteAppBase app;
    app.mCompanyName = "Oxlinworks";
    app.mProductName = "FuzzSeeds";
    app.mWorkingFolder = scratch.string();
    app.mRecordingDemo = true;
    app.mDemoFilePath = (scratch / "demo" / "run.dmo").string();
    app.mRandSeed = 1;
    app.mProductVersion = "1.028";
    app.mDemoMarkerList = {{"day", 4}, {"night", 9}};
    // The block's data begins with a NUL, so its length of 2 is given explicitly.
    app.mDemoDataBlocks = {{"a", std::string("\0\1", 2)}};
    app.mDemoValueMap = {{"app/@mouse_hover_time", "-1"}};
    app.mUpdateCount = 33;
    // The two writes fill 16 bits, exactly two bytes. 0x2AB is 683, which fits in 11 bits, and
    // 0x15 is 21, which fits in 5.
    app.mDemoBuffer.WriteBits(0x2AB, 11);
    app.mDemoBuffer.WriteBits(0x15, 5);
    app.WriteDemoFile();
    put("demo", "run.dmo", slurp(app.mDemoFilePath));
    put("object_file", "run.dmo", slurp(app.mDemoFilePath));
}

// Builds a catalogue of two groups and saves it through the manager, using the testing access for
// the times and the state path.
void catalogue_seed()
{
    using Access = oxlin::resources::testing::Access;
    oxlin::resources::GroupResourceManager manager;
    // The keys are the type, "_f?_", the path, "_o?_" and the options run together, and must match
    // what is added to the menu group below: "big" ends the font's key, while the image's ends in
    // nothing. The image in the game group gets no time here.
    Access::set_catalogue_time(manager, "kite::image_f?_data/a.png_o?_", 90);
    Access::set_catalogue_time(manager, "kite::font_f?_data/f.txt_o?_big", 7);
    const auto menu = manager.get_group("menu");
    menu->add("kite::image", "data/a.png", "");
    menu->add("kite::font", "data/f.txt", "big");
    manager.get_group("game")->add("kite::image", "data/g.png", "x");
    const std::string path = (scratch / "grm.dat").string();
    // The path has to be set before save_catalogue, which takes none itself.
    Access::set_state_path(manager, path);
    manager.save_catalogue();
    put("catalogue", "grm.dat", slurp(path));
    put("object_stream", "grm.dat", slurp(path));
}

void frame_data_seed()
{
    // u8 marker, u32 count, count records (u8 marker, left, top, right, bottom, offset x, offset y), width, height.
    auto record = [](int l, int t, int r, int b, int x, int y) {
        std::string s(1, '\0');
        for (int v : {l, t, r, b, x, y})
            s += le32(static_cast<std::uint32_t>(v));
        return s;
    };
    // A record is 1 + 6 x 4 = 25 bytes, so this seed is 1 + 4 + 50 + 8 = 63 bytes. The count must
    // equal the number of records that follow.
    put("frame_data", "two_anim.dat",
        std::string(1, '\0') + le32(2) + record(0, 0, 8, 8, 0, 0) + record(8, 0, 14, 7, 1, 1) + le32(8) + le32(8));
    // Here a second count word follows the first, and it is the second, 1, that agrees with the
    // single record after it.
    put("frame_data", "escaped_anim.dat",
        std::string(1, '\0') + le32(0xFFFFFFFE) + le32(1) + record(0, 0, 4, 4, 2, 2) + le32(6) + le32(6));
}

// The first byte of an input chooses what a harness reads it as.
std::string chosen(int choice, const std::string& bytes) { return std::string(1, static_cast<char>(choice)) + bytes; }

// The data set's documents: quest files, the small value-map documents, the game's own tables and the language's
// default high scores. Cell tables are in no document of the data set yet: the shapes a screen would give stand in.
void document_seeds(const fs::path& data)
{
    const fs::path xml = data / "xml";
    for (const char* name :
         {"location_1_quests.xml", "location_2_quests.xml", "location_3_quests.xml", "location_4_quests.xml"})
        put("quest_file", name, slurp(xml / "locations" / name));
    for (const char* name : {"language_id.xml", "publisher.xml"})
        put("xml_value_map", name, slurp(xml / name));
    // The first byte is 0 for items, 1 for skills and 2 for a location. A seed with the wrong byte
    // would be read as another kind of document.
    put("game_documents", "items.xml", chosen(0, slurp(xml / "locations" / "items.xml")));
    put("game_documents", "skills.xml", chosen(1, slurp(xml / "locations" / "skills.xml")));
    for (const char* name : {"location_1.xml", "location_2.xml", "location_3.xml", "location_4.xml"})
        put("game_documents", name, chosen(2, slurp(xml / "locations" / name)));
    put("high_scores", "default_scores_en.xml", chosen(1, slurp(xml / "en" / "default_scores_en.xml")));
    // Two neighbouring cells share the name "wide". The second row sets alignment and padding for
    // the row, and its second cell sets its own on top, so both levels occur together.
    put("cell_table", "merged.xml", R"(<root><shop><table position="10 20">
<row><c cn="wide" align="hcenter"/><c cn="wide"/><c cn="x"/></row>
<row align="right" padding_left="9" padding="4"><c cn="a"/><c cn="b" align="bottom" padding_top="1"/></row>
</table></shop></root>)");
    // The rows have three, one and three cells, so a reader can't take the first row's length for
    // the others.
    put("cell_table", "ragged.xml", R"(<root><shop><table><row><c cn="a"/><c cn="b"/><c cn="c"/></row>
<row><c cn="s"/></row><row><c cn="n"/><c cn="n"/><c cn="z"/></row></table></shop></root>)");

    // QuickLZ blocks as an image purges its bits: a document and a picture's worth of repeating pixels.
    std::string picture;
    // A 64 by 64 picture with the row in the second byte and the column in the lowest: i = 130 is
    // row 2, column 2, so 0xFF000202, stored as 02 02 00 FF.
    for (int i = 0; i < 4096; ++i)
        picture += le32(0xFF000000u | static_cast<std::uint32_t>((i / 64) << 8 | (i % 64)));
    for (const auto& [name, bytes] :
         {std::pair<std::string, std::string>{"items.qlz", slurp(xml / "locations" / "items.xml")},
          std::pair<std::string, std::string>{"pixels.qlz", picture}}) {
        // The compressor needs a cleared state, and a new one for each block keeps the second from
        // depending on the first.
        Kite::QuickLzCompressState state{};
        // Data that doesn't compress can come out larger than it went in, so the overhead is added
        // to the room. The string is then cut to the size returned. The quicklz harness only
        // decompresses when the size in the header equals the whole input, so spare bytes at the
        // end would make it skip the block.
        std::string block(bytes.size() + Kite::quicklz_overhead, '\0');
        block.resize(Kite::QuickLzCompress(bytes.data(), block.data(), static_cast<unsigned>(bytes.size()), &state));
        put("quicklz", name, block);
    }
}

// Files the readers' own writers make: a high-score table, the player list, the last player and a profile's flags,
// and the patches read at start-up (an archive, a folder's description, the delayed actions).
void player_file_seeds(const fs::path& data)
{
    using namespace oxlin::brackenfold;
    HighScores scores;
    // save takes no name, so loading "seed" first is what ties the table to the file read back
    // below.
    scores.load("seed");
    scores.add({"Ann", 14, 5200, false});
    scores.add({"Bo", 20, 3100, true});
    scores.save();
    put("high_scores", "seed.hs", chosen(0, slurp(oxlin::kite::high_scores_path("seed"))));

    // The first bytes 0, 1 and 2 below are the choices the users harness makes from data[0] % 3.
    // The flag is set before save_user, so that user.dat has something in it.
    UserList list;
    auto user = list.create_user("Ann");
    user->add_flag("tutorial_shown");
    list.save_user(user);
    list.create_user("Bo");
    list.set_last_user("Ann");
    put("users", "users.id", chosen(0, slurp(oxlin::kite::users_id_path())));
    put("users", "last_logged_user.dat", chosen(1, slurp(oxlin::kite::last_logged_user_path())));
    put("users", "user.dat", chosen(2, slurp(user_dat_path(user->folder()))));

    // Used twice: as patch.dat inside the archive and as a file by itself, so both ways of giving
    // a patch describe the same one.
    const std::string description = R"(<root><patch id="summer" patch_size="5" url="u" game_version="1.0")"
                                    R"( name_en="Summer" desc_en="More flowers"/></root>)";
    std::string pak;
    make_pak_archive({{"patches\\summer\\patch.dat", description, 0},
                      {"patches\\summer\\xml\\items.xml", slurp(data / "xml" / "locations" / "items.xml"), 0}},
                     pak);
    put("patch_folder", "summer.pak", chosen(0, pak));
    put("patch_folder", "patch.dat", chosen(1, description));
    // The folder must exist before the delayed actions are written into it. patch_folder() is
    // joined to the file name below without a separator, so it has to end in one.
    fs::create_directories(oxlin::kite::patches::patch_folder());
    oxlin::kite::patches::write_delayed_actions({{"old.pak", "", 0}, {"summer.tmp", "old.pak", 1}});
    put("patch_folder", "delayed_actions.bin",
        chosen(2, slurp(oxlin::kite::patches::patch_folder() + "delayed_actions.bin")));
}

// The data set's sounds and music as the build made them: an effect (WAV), the slider's tune (Ogg Vorbis, played
// both as music and as an effect), the same effect as MP3 (by lame, as the decoder tests make theirs) and the farm's
// tracker module. The music harness's first byte is the kind: 0 wav, 1 ogg, 2 mp3, 4 mod.
void sound_file_seeds(const fs::path& stage)
{
    const fs::path sounds = stage / "data" / "sounds";
    const std::string wav = slurp(sounds / "bochka_buy.wav");
    const std::string ogg = slurp(sounds / "slider.ogg");
    const std::string mod = slurp(stage / "data" / "music" / "farm_jig.mod");
    // The sound_ogg harness takes the file's bare bytes, while the music corpus needs the kind in
    // front, so the same tune is stored in two forms.
    put("sound_ogg", "slider.ogg", ogg);
    put("music", "bochka_buy.wav", chosen(0, wav));
    put("music", "slider.ogg", chosen(1, ogg));
    put("music", "farm_jig.mod", chosen(4, mod));
    const fs::path mp3 = scratch / "bochka_buy.mp3";
    // The quotes keep a path with spaces as one argument for the shell.
    const std::string command =
        "lame --quiet -b 64 '" + (sounds / "bochka_buy.wav").string() + "' '" + mp3.string() + "'";
    // A missing lame is caught here too, since the shell then returns a status other than zero.
    // The run ends instead of leaving the MP3 corpora without seeds.
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "lame failed: %s\n", command.c_str());
        std::exit(1);
    }
    put("sound_mp3", "bochka_buy.mp3", slurp(mp3));
    put("music", "bochka_buy.mp3", chosen(2, slurp(mp3)));
}

} // namespace

// Saved games made by the saved games themselves: a new game, and one with a helper, bug items, a dropped item
// and a falling product on the farm at the moment of saving.
void game_seeds()
{
    using namespace oxlin::brackenfold;
    // The farm draws its spots from the process-wide generator: seeded, the seeds come out the same every time.
    srand(1);
    // The data must be in place before in_data is made on the same folder. in_data stays alive
    // until the function ends, so both games are made and saved under it.
    ox_fuzz::prepare_game_data(scratch / "game");
    const ox_fuzz::InGameData in_data(scratch / "game");
    const std::string folder = (scratch / "game" / "profile").string();
    fs::create_directories(folder);
    {
        SavedGames saves(folder);
        saves.new_game("adventure");
        saves.save();
        put("game", "new.game", slurp(saves.path("adventure")));
    }
    {
        // Same folder and same game name as before, so this save replaces the first one's file,
        // which is already in the corpus by now.
        SavedGames saves(folder);
        saves.new_game("adventure");
        // A reference into saves, so it must not be used once saves is gone.
        Game& game = *saves.game();
        game.set_location("location_1");
        game.next_day();
        auto farm = game.enter_vira();
        game.set_helper(boost::make_shared<Helper>());
        game.add_bug_item("horn", 3);
        game.set_mark("debug");
        game.set_mark("gate");
        farm->drop_bug_items({"horn"}, oxlin::math::Point2<int>(420, 330));
        auto product = boost::make_shared<Product>();
        product->set_kind("romashka");
        // The id returned here links the object on the way map to the flying product. The object
        // stands at (200, 420), the point where the controller lets the product land after
        // starting at (200, 300).
        const int id = farm->way_map().add_object(oxlin::math::Point2<int>(200, 420), 10);
        farm->add_flying_product(
            FlyingProduct(id,
                          boost::make_shared<DropProductController>(oxlin::math::Point2<int>(200, 300),
                                                                    oxlin::math::Point2<int>(200, 420)),
                          product, nullptr));
        // Twenty steps of 0.032 come to 0.64 of game time. The save has to come while the product
        // is still in the air, so more or longer steps may lose it from the seed.
        for (int step = 0; step < 20; ++step)
            farm->update(0.032f);
        saves.save();
        put("game", "mid_day.game", slurp(saves.path("adventure")));
    }
}

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: %s <corpus folder> <folder of the a3d tool's outputs> <data/ folder> <game data folder>\n",
                     argv[0]);
        return 2;
    }
    // Absolute: the game seeds are made with the game data's folder as the working folder.
    corpus = fs::absolute(argv[1]);
    // The process id gives runs at the same time separate folders, so neither deletes the other's
    // files.
    scratch = fs::temp_directory_path() / ("ox-seeds-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    // Set before any writer runs, so that files kept under the XDG folders land in scratch and not
    // in the user's own settings.
    setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);

    text_seeds();
    registry_seed();
    store_seeds();
    image_seeds();
    video_seeds();
    animation_seeds(argv[2]);
    sound_seeds();
    demo_seed();
    catalogue_seed();
    frame_data_seed();
    game_seeds();
    // The source and build folders are used as given. If they are relative, the starting folder
    // has to be the working folder again by now, after sound_seeds and game_seeds have changed it.
    document_seeds(argv[3]);
    player_file_seeds(argv[3]);
    sound_file_seeds(argv[4]);

    // Reached only when all seeds were written. Failures leave through std::exit, so their scratch
    // folder stays on disk.
    fs::remove_all(scratch);
    std::printf("seeds written to %s\n", corpus.string().c_str());
    return 0;
}
