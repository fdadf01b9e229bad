#pragma once
// The draw list of one captured frame (farm_frame_capture.cpp writes it, d3d_frame_farm.cpp replays it): the
// device states the frame found, then its calls in order, each a kind and its numbers; the draws' vertices in one
// block of bytes; the textures by the numbers the capture's call log gave them, each a PNG beside the list.
//
// frame.txt, one item a line ('#' starts a comment):
//   frame <width> <height>
//   texture <number> <file>
//   start <kind> <numbers...>      the states as the frame found them
//   op <kind> <numbers...>         the frame's calls
// Kinds: rs <state> <value>, tss <stage> <type> <value>, ss <sampler> <type> <value>, tex <stage> <number or 0>,
// fvf <fvf>, scissor <left> <top> <right> <bottom>, draw <primitive type> <count> <stride> <offset> <bytes>.
// vertices.bin holds the draws' vertices at their offsets.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace bench::farm_frame {

struct Op {
    enum Kind { render_state, stage_state, sampler_state, texture, fvf, scissor, draw };
    Kind kind;
    std::vector<long long> args;
};

struct TextureFile {
    unsigned number;
    std::string file;
};

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<TextureFile> textures;
    std::vector<Op> start;
    std::vector<Op> ops;
    std::vector<std::uint8_t> vertices;
};

// The states a captured frame starts from: the ones the drawing interface sets.
inline std::vector<DWORD> render_states()
{
    return {D3DRS_ZENABLE,
            D3DRS_FILLMODE,
            D3DRS_ZWRITEENABLE,
            D3DRS_ALPHATESTENABLE,
            D3DRS_SRCBLEND,
            D3DRS_DESTBLEND,
            D3DRS_CULLMODE,
            D3DRS_ALPHAREF,
            D3DRS_ALPHAFUNC,
            D3DRS_ALPHABLENDENABLE,
            D3DRS_FOGENABLE,
            D3DRS_FOGCOLOR,
            D3DRS_FOGTABLEMODE,
            D3DRS_FOGDENSITY,
            D3DRS_LIGHTING,
            D3DRS_FOGVERTEXMODE,
            D3DRS_SCISSORTESTENABLE,
            D3DRS_BLENDOP,
            D3DRS_SEPARATEALPHABLENDENABLE,
            D3DRS_SRCBLENDALPHA,
            D3DRS_DESTBLENDALPHA,
            D3DRS_BLENDOPALPHA,
            D3DRS_BLENDFACTOR};
}
inline std::vector<DWORD> stage_states()
{
    return {D3DTSS_COLOROP,   D3DTSS_COLORARG1, D3DTSS_COLORARG2,     D3DTSS_ALPHAOP,
            D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2, D3DTSS_TEXCOORDINDEX, D3DTSS_TEXTURETRANSFORMFLAGS};
}
inline std::vector<DWORD> sampler_states()
{
    return {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER};
}

namespace detail {
inline const char* const kind_names[] = {"rs", "tss", "ss", "tex", "fvf", "scissor", "draw"};
inline const std::size_t kind_args[] = {2, 3, 3, 2, 1, 4, 5};

inline void write_op(std::ostream& out, const char* prefix, const Op& op)
{
    out << prefix << ' ' << kind_names[op.kind];
    for (long long a : op.args)
        out << ' ' << a;
    out << '\n';
}

inline bool read_op(std::istringstream& in, Op& op)
{
    std::string name;
    in >> name;
    for (std::size_t k = 0; k < std::size(kind_names); ++k)
        if (name == kind_names[k]) {
            op.kind = static_cast<Op::Kind>(k);
            op.args.assign(kind_args[k], 0);
            for (long long& a : op.args)
                if (!(in >> a))
                    return false;
            return true;
        }
    return false;
}
} // namespace detail

// Writes frame.txt and vertices.bin into the folder (the textures are the caller's); the error, or empty.
inline std::string write(const Frame& frame, const std::filesystem::path& folder)
{
    std::ofstream out(folder / "frame.txt");
    out << "# One farm-day frame of the first recorded session, as farm_frame_capture took it from the recording\n"
           "# device; replayed by d3d_bench (bench/d3d_frame_farm.cpp).\n";
    out << "frame " << frame.width << ' ' << frame.height << '\n';
    for (const TextureFile& t : frame.textures)
        out << "texture " << t.number << ' ' << t.file << '\n';
    for (const Op& op : frame.start)
        detail::write_op(out, "start", op);
    for (const Op& op : frame.ops)
        detail::write_op(out, "op", op);
    std::ofstream bin(folder / "vertices.bin", std::ios::binary);
    bin.write(reinterpret_cast<const char*>(frame.vertices.data()),
              static_cast<std::streamsize>(frame.vertices.size()));
    return out && bin ? std::string() : "cannot write the frame into " + folder.string();
}

// Reads a frame; the error, or empty. Every draw's bytes must lie in vertices.bin.
inline std::string read(const std::filesystem::path& folder, Frame& frame)
{
    std::ifstream in(folder / "frame.txt");
    if (!in)
        return "no " + (folder / "frame.txt").string();
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string what;
        words >> what;
        bool ok = true;
        if (what == "frame") {
            ok = static_cast<bool>(words >> frame.width >> frame.height);
        } else if (what == "texture") {
            TextureFile t{};
            ok = static_cast<bool>(words >> t.number >> t.file) && t.file.find('/') == std::string::npos;
            frame.textures.push_back(t);
        } else if (what == "start" || what == "op") {
            Op op{};
            ok = detail::read_op(words, op);
            (what == "start" ? frame.start : frame.ops).push_back(op);
        } else {
            ok = false;
        }
        if (!ok)
            return (folder / "frame.txt").string() + ":" + std::to_string(number) + ": cannot read \"" + line + "\"";
    }
    std::ifstream bin(folder / "vertices.bin", std::ios::binary);
    frame.vertices.assign(std::istreambuf_iterator<char>(bin), std::istreambuf_iterator<char>());
    for (const Op& op : frame.ops)
        if (op.kind == Op::draw && (op.args[3] < 0 || op.args[4] < 0 ||
                                    static_cast<unsigned long long>(op.args[3] + op.args[4]) > frame.vertices.size()))
            return "a draw's vertices lie past the end of " + (folder / "vertices.bin").string();
    return frame.width > 0 && frame.height > 0 ? std::string() : "the frame has no size";
}

} // namespace bench::farm_frame
