// Tracker modules through libopenmpt, rendered in stereo at the output's rate. The module plays its orders once:
// looping is the player's, which goes back to the start when the module ends. The dither libopenmpt adds to
// 16-bit output is turned off: its noise is seeded at random for each module, so the same module would decode to
// different samples on every run, and recorded sessions and tests could not hold the music bit for bit.
#include <libopenmpt/libopenmpt.h>

#include "platform/audio/pcm_source.h"

namespace platform::audio {

namespace {

constexpr int module_rate = 44100;

class ModuleSource final : public PcmSource {
public:
    explicit ModuleSource(openmpt_module* module) : module_(module)
    {
        openmpt_module_set_repeat_count(module_, 0);
        openmpt_module_ctl_set_integer(module_, "dither", 0);
    }
    ~ModuleSource() override { openmpt_module_destroy(module_); }
    ModuleSource(const ModuleSource&) = delete;
    ModuleSource& operator=(const ModuleSource&) = delete;

    int channels() const override { return 2; }
    int rate() const override { return module_rate; }
    std::size_t read(std::int16_t* out, std::size_t frames) override
    {
        return openmpt_module_read_interleaved_stereo(module_, module_rate, frames, out);
    }
    bool seek(std::uint64_t frame) override
    {
        openmpt_module_set_position_seconds(module_, static_cast<double>(frame) / module_rate);
        return true;
    }
    bool seek_order(int order) override
    {
        if (order < 0 || order >= openmpt_module_get_num_orders(module_))
            return false;
        openmpt_module_set_position_order_row(module_, order, 0);
        return true;
    }

private:
    openmpt_module* module_;
};

} // namespace

std::unique_ptr<PcmSource> open_module(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.empty())
        return nullptr;
    openmpt_module* module =
        openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                           openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr);
    if (module == nullptr)
        return nullptr;
    return std::make_unique<ModuleSource>(module);
}

} // namespace platform::audio
