// The catalogue "grm.dat": the measured load times and the recorded groups, kept between runs.
//
// The catalogue is advisory, so every failure is swallowed: a reader keeps what it read before the failure, and the
// writer leaves the previous file in place (it writes a temporary file beside it and renames that into place only
// when everything was written). Counts come from the file and are never trusted for reserving: items are read one
// at a time until the count is reached or the stream fails.
#include <boost/make_shared.hpp>

#include "oxlin/files/file.h"
#include "oxlin/files/file_system.h"
#include "oxlin/io/fstream.h"
#include "platform/win32/files.h"
#include "resources/grm/group_resource_manager.h"
#include "resources/grm/locks.h"

namespace oxlin::resources {

namespace {

// Object-stream settings of both directions: a missing buffer, a failed read or write and a skipped object throw.
constexpr unsigned stream_exceptions = io::state_no_buffer | io::state_failed | io::state_incomplete;

constexpr std::uint32_t catalogue_version = 1;
constexpr std::uint32_t group_version = 1;
constexpr std::uint32_t description_version = 0;

std::string read_chars(io::IStream& in)
{
    std::string text;
    io::read_string(in, text);
    return text;
}

void write_times(io::OStream& out, const std::map<std::string, std::uint64_t>& times)
{
    out.write_pod(static_cast<std::uint32_t>(times.size()));
    for (const auto& [key, ms] : times) {
        io::write_chars(out, key);
        out.write_pod(ms);
    }
}

void write_group(io::OStream& out, const Group& group)
{
    out.write_pod(group_version);
    io::write_chars(out, group.name());
    const Group::Descriptions descriptions = group.descriptions();
    out.write_pod(static_cast<std::uint32_t>(descriptions.size()));
    for (const auto& entry : descriptions) {
        out.write_pod(description_version);
        io::write_chars(out, entry.second.type);
        io::write_chars(out, entry.second.path);
        io::write_chars(out, entry.second.extra);
    }
    write_times(out, group.delays());
}

} // namespace

void GroupResourceManager::read_catalogue(const std::string& path)
{
    catalogue_error_.clear();
    try {
        io::IFStream in(path.c_str(), open_in, stream_exceptions);
        const std::uint32_t version = io::read_io_version(in, "grm_version", catalogue_version);
        std::uint32_t key = 0;
        if (version > 0)
            in.read_pod(key);
        if (key != catalogue_key_)
            return;

        std::uint32_t time_count = 0;
        in.read_pod(time_count);
        {
            locks::Exclusive guard(locks::urgent());
            load_times_.clear();
        }
        for (std::uint32_t i = 0; i < time_count && in.good(); ++i) {
            const std::string time_key = read_chars(in);
            const std::uint64_t ms = in.read_pod<std::uint64_t>();
            locks::Exclusive guard(locks::urgent());
            load_times_[time_key] = ms;
        }

        groups_.clear();
        std::uint32_t group_count = 0;
        in.read_pod(group_count);
        for (std::uint32_t i = 0; i < group_count && in.good(); ++i) {
            const std::string name = read_chars(in);
            const std::uint32_t block_version = io::read_io_version(in, "grm_group", group_version);
            const boost::shared_ptr<Group> group = boost::make_shared<Group>(read_chars(in));
            // In the table at once, so that a failure further on keeps what this group already read.
            groups_[name] = group;
            std::uint32_t description_count = 0;
            in.read_pod(description_count);
            for (std::uint32_t j = 0; j < description_count && in.good(); ++j) {
                io::read_io_version(in, "grm_group_resource_desc", description_version);
                const std::string type = read_chars(in);
                const std::string resource_path = read_chars(in);
                const std::string extra = read_chars(in);
                group->insert(GroupResourceDesc(type, resource_path, extra));
            }
            if (block_version > 0) {
                group->set_delays(Group::Delays());
                std::uint32_t delay_count = 0;
                in.read_pod(delay_count);
                for (std::uint32_t j = 0; j < delay_count && in.good(); ++j) {
                    const std::string delay_key = read_chars(in);
                    group->set_delay(delay_key, in.read_pod<std::uint64_t>());
                }
            }
        }
    } catch (const std::exception& e) {
        catalogue_error_ = e.what();
    } catch (...) {
        catalogue_error_ = "unknown exception";
    }
}

void GroupResourceManager::save_catalogue()
{
    // The resources of no group are recorded again by every run.
    not_loaded_->clear();
    if (!state_path_.empty())
        write_catalogue(state_path_);
}

void GroupResourceManager::write_catalogue(const std::string& path)
{
    const std::string temporary = path + ".tmp";
    try {
        create_parent_directories(path.c_str());
        bool written = false;
        {
            io::OFStream out(temporary.c_str(), open_out | open_truncate, stream_exceptions);
            out.write_pod(catalogue_version);
            out.write_pod(catalogue_key_);

            std::map<std::string, std::uint64_t> measured;
            {
                locks::Shared guard(locks::load_time());
                measured = run_load_times_;
            }
            std::map<std::string, std::uint64_t> times;
            {
                locks::Exclusive guard(locks::urgent());
                for (const auto& [key, ms] : measured)
                    load_times_[key] = ms;
                times = load_times_;
            }
            if (write_hook_)
                write_hook_(0);
            write_times(out, times);
            if (write_hook_)
                write_hook_(1);
            out.write_pod(static_cast<std::uint32_t>(groups_.size()));
            for (const auto& [name, group] : groups_) {
                io::write_chars(out, name);
                write_group(out, *group);
            }
            if (write_hook_)
                write_hook_(2);
            written = out.good() && out.close();
        }
        if (written && MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
            return;
    } catch (...) {
    }
    delete_file(temporary.c_str());
}

} // namespace oxlin::resources
