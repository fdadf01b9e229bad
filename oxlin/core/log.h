#pragma once
// Named log channels with per-name filters, written to a log file named after the executable.
//
//     channel << "loaded " << name << std::endl;
//
// Whether an entry is written is decided before anything is formatted: a rejected entry is dead and every value
// streamed into it is ignored.
#include <climits>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "oxlin/core/exception.h"
#include "oxlin/files/file.h"

namespace oxlin {

// Level flags given at construction.
enum LogLevelFlag : int { log_error = 1, log_warning = 2, log_info = 4 };

struct LogFilter {
    int suspend = 0;
    // Per level index (0 error, 1 warning, 2 info): entries up to this verbosity are admitted.
    int threshold[3] = {INT_MAX, INT_MAX, INT_MAX};

    bool admits(int level, int verbosity) const { return suspend <= 0 && threshold[level] >= verbosity; }
};

// The root filter for "!", the default filter for "*", the record of any other name, or none.
LogFilter* find_log_filter(const char* name);
// As find_log_filter, adding a copy of the default filter for a name not yet known.
LogFilter* log_filter(const char* name);

// For the root and the default filter, every threshold of a level in the mask becomes min(threshold, value - 1).
void limit_log_levels(int level_mask, int value);

// Reads the executable's ".log.ini" (done once, by the first entry of the run).
void read_log_ini();
// Reads the given settings file now, through the fallback opener's rules for reading.
void read_log_ini(const char* file_name);

// The stream buffer of a log file: lines are prefixed with "[name] level: ", continuation lines are indented
// under the first line's text, and every line goes to the file at once.
class LogFileBuf : public std::streambuf {
public:
    LogFileBuf();
    ~LogFileBuf() override;
    LogFileBuf(const LogFileBuf&) = delete;
    LogFileBuf& operator=(const LogFileBuf&) = delete;

    // A non-empty name is stored with the mode; without "out" in the mode every character is refused.
    void set_file(const char* name, int mode);
    // The stored name; empty after a failed open.
    const std::string& file_name() const { return file_name_; }
    // Where the file was opened (the fallback folders may differ from the stored name); empty until opened.
    const std::string& opened_path() const { return opened_path_; }

    std::recursive_mutex& lock() { return lock_; }

    // Starts an entry; the caller holds lock().
    void begin_line(const char* name, int level, int verbosity);
    // Ends an entry begun with begin_line; the caller still holds lock().
    void end_line();

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    struct LineState {
        bool has_name;
        std::string name;
        int level;
        int verbosity;
        std::string prefix;
        bool prefix_pending;
        bool continuation_pending;
    };

    bool flush_text(int_type c);
    // Ends the current line of an entry that another entry of this thread interrupts (or ends).
    void close_open_line();
    void make_prefix();

    std::recursive_mutex lock_;
    bool debugger_;
    File file_;
    int mode_ = 0;
    std::string file_name_;
    std::string opened_path_;
    char* text_ = nullptr;
    LineState line_{false, std::string(), 2, 0, std::string(), true, false};
    // States of the entries this thread began while another was still open on this buffer.
    std::vector<LineState> outer_;
    int depth_ = 0;
};

class LogStream : public std::ostream {
public:
    // The buffer is given the name and the mode with "out" added.
    LogStream(LogFileBuf* buffer, const char* file_name, int mode);
    explicit LogStream(LogFileBuf* buffer);

    LogFileBuf* buffer() const { return buffer_; }

    // Holds the buffer's lock for the life of one entry; flushes the entry's text when it ends.
    class Sentry {
    public:
        Sentry(LogStream& stream, const char* name, int level, int verbosity);
        ~Sentry();
        Sentry(const Sentry&) = delete;
        Sentry& operator=(const Sentry&) = delete;

    private:
        LogStream& stream_;
        std::unique_lock<std::recursive_mutex> lock_;
        int exceptions_;
    };

private:
    LogFileBuf* buffer_;
};

// The process-wide stream of the log file named after the executable.
LogStream* default_log_stream();

// One entry; copies share it and the last copy ends it.
class LogEntry {
public:
    LogEntry() = default;
    LogEntry(LogStream* stream, std::shared_ptr<LogStream::Sentry> sentry) : stream_(stream), sentry_(std::move(sentry))
    {
    }

    bool live() const { return stream_ != nullptr; }
    std::ostream* stream() const { return stream_; }

    template <class T>
    LogEntry& operator<<(const T& value)
    {
        if (stream_)
            *stream_ << value;
        return *this;
    }
    LogEntry& operator<<(std::ostream& (*manip)(std::ostream&))
    {
        if (stream_)
            manip(*stream_);
        return *this;
    }
    LogEntry& operator<<(std::ios_base& (*manip)(std::ios_base&))
    {
        if (stream_)
            manip(*stream_);
        return *this;
    }

private:
    LogStream* stream_ = nullptr;
    std::shared_ptr<LogStream::Sentry> sentry_;
};

// Writes file(line) : function : (each part only when present).
std::ostream& operator<<(std::ostream& out, const SourceLocation& location);

class LogChannel {
public:
    using SinkFactory = LogStream* (*)();
    struct Unnamed {};

    LogChannel(const char* name, int level_flags, int verbosity);
    LogChannel(LogStream* sink, const char* name, int level_flags, int verbosity);
    LogChannel(LogStream* sink, int level_flags, int verbosity);
    // The unnamed channels over the default log stream; constant-initialised, so usable before main.
    constexpr LogChannel(Unnamed, int level_flags) : factory_(&default_log_stream), level_(level_index(level_flags)) {}
    ~LogChannel();
    LogChannel(const LogChannel&) = delete;
    LogChannel& operator=(const LogChannel&) = delete;

    LogEntry begin() const { return begin_at(verbosity_); }
    LogEntry begin_at(int verbosity) const;
    LogEntry begin_as(const char* name) const { return begin_named(name, verbosity_); }
    LogEntry begin_named(const char* name, int verbosity) const;

    template <class T>
    LogEntry operator<<(const T& value) const
    {
        LogEntry entry = begin();
        entry << value;
        return entry;
    }
    LogEntry operator<<(std::ostream& (*manip)(std::ostream&)) const
    {
        LogEntry entry = begin();
        entry << manip;
        return entry;
    }

    // The sink's stored file name, or null while the channel has no sink.
    const char* log_file_name() const;
    const char* name() const { return name_; }
    int level() const { return level_; }
    int verbosity() const { return verbosity_; }

    // The channel's sink, or null while it has none yet.
    LogStream* sink() const;
    // Binds the channel to another sink (null: made again by the factory at the next entry); returns the old one.
    LogStream* set_sink(LogStream* sink);

    static constexpr int level_index(int flags) { return (flags & 1) ? 0 : (flags & 2) ? 1 : 2; }

private:
    LogEntry make_entry(const char* name, int verbosity) const;

    mutable LogStream* sink_ = nullptr;
    SinkFactory factory_ = nullptr;
    const char* name_ = "";
    char* owned_name_ = nullptr;
    const LogFilter* filter_ = nullptr;
    int level_ = 2;
    int verbosity_ = 0;
    bool has_name_ = false;
};

extern LogChannel error_log;
extern LogChannel warning_log;
extern LogChannel info_log;

} // namespace oxlin
