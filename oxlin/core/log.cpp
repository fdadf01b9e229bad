#include "oxlin/core/log.h"
#include "oxlin/core/log_testing.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "oxlin/files/file_system.h"
#include "oxlin/core/module_names.h"
#include "platform/ui/message_box.h"
#include "platform/win32.h"

namespace oxlin {

constinit LogChannel error_log(LogChannel::Unnamed{}, log_error);
constinit LogChannel warning_log(LogChannel::Unnamed{}, log_warning);
constinit LogChannel info_log(LogChannel::Unnamed{}, log_info);

namespace {

// Boxes shown without a display leave their text in the log.
void log_message_box(std::string_view caption, std::string_view text, UINT /*type*/)
{
    info_log << "Message box \"" << caption << "\": " << text << std::endl;
}

const struct MessageBoxLoggerInstaller {
    MessageBoxLoggerInstaller() { platform::set_message_box_logger(&log_message_box); }
} g_message_box_logger_installer;

// Text is buffered one page per sink; two bytes stay free for the character that triggers a flush and a NUL.
constexpr int k_text_buffer_size = AbstractFile::page_size;
constexpr int k_put_area_size = k_text_buffer_size - 2;

std::recursive_mutex& log_lock()
{
    static std::recursive_mutex lock;
    return lock;
}

LogFilter& root_filter()
{
    static LogFilter filter;
    return filter;
}

LogFilter& default_filter()
{
    static LogFilter filter;
    return filter;
}

// Records are never removed, so their addresses are kept by the channels.
std::unordered_map<std::string, std::unique_ptr<LogFilter>>& filter_table()
{
    static std::unordered_map<std::string, std::unique_ptr<LogFilter>> table;
    return table;
}

// Messages made while the settings are read or a log file is opened (the file layer's own "file opened" line)
// are dropped. Only the thread doing that work is silenced: entries of other threads meanwhile are kept.
thread_local int t_suspended = 0;

// Silences the calling thread's entries for one scope.
struct RootSuspension {
    RootSuspension() { ++t_suspended; }
    ~RootSuspension() { --t_suspended; }
    RootSuspension(const RootSuspension&) = delete;
    RootSuspension& operator=(const RootSuspension&) = delete;
};

// The ".log.ini" is read once, by the first entry of the run, on that entry's thread.
std::atomic<bool> g_ini_done{false};
bool g_ini_started = false;

std::recursive_mutex& ini_lock()
{
    static std::recursive_mutex lock;
    return lock;
}

void ensure_log_ini()
{
    if (g_ini_done.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::recursive_mutex> guard(ini_lock());
    if (g_ini_started)
        return; // an entry made while the file is being read
    g_ini_started = true;
    struct Done {
        ~Done() { g_ini_done.store(true, std::memory_order_release); }
    } done;
    read_log_ini();
}

// ---- the ".log.ini" reader ------------------------------------------------------------------------------------

// Characters of a file; any attempt to read past its end marks the reader failed.
class IniReader {
public:
    explicit IniReader(File& file) : file_(file) {}

    int peek()
    {
        if (pos_ == end_) {
            end_ = static_cast<int>(file_.read(buffer_, sizeof buffer_));
            pos_ = 0;
            if (end_ <= 0) {
                end_ = 0;
                failed_ = true;
                return -1;
            }
        }
        return static_cast<unsigned char>(buffer_[pos_]);
    }
    int get()
    {
        const int c = peek();
        if (c >= 0)
            ++pos_;
        return c;
    }
    bool failed() const { return failed_; }

private:
    File& file_;
    char buffer_[AbstractFile::page_size];
    int pos_ = 0;
    int end_ = 0;
    bool failed_ = false;
};

enum class TokenKind { none, end, comment, directive, section, level, value };

struct Token {
    TokenKind kind = TokenKind::none;
    std::string text;
    int level = 0;
};

bool is_space(int c) { return c >= 0 && std::isspace(c); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_alpha(int c) { return c >= 0 && std::isalpha(c); }

void skip_spaces(IniReader& r)
{
    while (is_space(r.peek()))
        r.get();
}

void skip_line(IniReader& r)
{
    int c;
    while ((c = r.get()) >= 0 && c != '\n') {
    }
}

// The number or star after a value's sign.
void read_value_body(IniReader& r, Token& token, char sign)
{
    token.kind = TokenKind::value;
    skip_spaces(r);
    const int c = r.peek();
    if (c == '*') {
        r.get();
        token.text = std::string(1, sign ? sign : '+') + "*";
        return;
    }
    if (sign)
        token.text = std::string(1, sign);
    if (!is_digit(c)) {
        token.text += '*'; // "=" alone gives "*", a sign alone "+*" or "-*"
        return;
    }
    while (is_digit(r.peek()))
        token.text += static_cast<char>(r.get());
}

int read_escaped(IniReader& r)
{
    const int c = r.get();
    switch (c) {
    case 'a':
        return '\a';
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'v':
        return '\v';
    default:
        return c;
    }
}

void read_section(IniReader& r, Token& token)
{
    token.kind = TokenKind::section;
    skip_spaces(r);
    int c = r.peek();
    if (c == '"' || c == '\'') {
        const int quote = r.get();
        while ((c = r.get()) >= 0 && c != quote && c != ']') {
            if (c == '\\')
                c = read_escaped(r);
            if (c >= 0)
                token.text += static_cast<char>(c);
        }
        skip_spaces(r);
        r.get(); // normally the closing bracket
        return;
    }
    bool first = true;
    while ((c = r.get()) >= 0 && (first || c != ']')) {
        first = false;
        if (c == '\\')
            c = read_escaped(r);
        if (c >= 0)
            token.text += static_cast<char>(c);
    }
}

Token next_token(IniReader& r)
{
    Token token;
    skip_spaces(r);
    const int c = r.get();
    switch (c) {
    case -1:
        token.kind = TokenKind::end;
        break;
    case ';':
        skip_line(r);
        token.kind = TokenKind::comment;
        break;
    case '/':
        if (r.peek() == '/') {
            skip_line(r);
            token.kind = TokenKind::comment;
        } else {
            r.get();
        }
        break;
    case '#':
        // The directive's word, then its argument: the rest of the line after the whitespace that follows the
        // word, line ends included (a directive without an argument takes the next line as its argument).
        while (is_alpha(r.peek()))
            r.get();
        skip_spaces(r);
        skip_line(r);
        token.kind = TokenKind::directive;
        break;
    case '[':
        read_section(r, token);
        break;
    case 'e':
    case 'w':
    case 'i':
        while (is_alpha(r.peek()))
            r.get();
        token.kind = TokenKind::level;
        token.level = c == 'e' ? 0 : c == 'w' ? 1 : 2;
        break;
    case '=': {
        skip_spaces(r);
        char sign = 0;
        if (r.peek() == '+' || r.peek() == '-')
            sign = static_cast<char>(r.get());
        read_value_body(r, token, sign);
        break;
    }
    case '+':
    case '-':
        skip_spaces(r);
        if (r.peek() == '=')
            throw_not_implemented();
        if (r.failed())
            break;
        read_value_body(r, token, static_cast<char>(c));
        break;
    case '*':
        token.kind = TokenKind::value;
        token.text = "+*";
        break;
    default:
        break; // one character of no kind
    }
    return token;
}

int value_number(const std::string& text)
{
    if (text == "+*")
        return INT_MAX;
    if (text == "-*")
        return -INT_MAX;
    const long long n = std::strtoll(text.c_str(), nullptr, 10);
    return n > INT_MAX ? INT_MAX : n < -INT_MAX ? -INT_MAX : static_cast<int>(n);
}

void apply_value(LogFilter& filter, int level, const std::string& text)
{
    const int n = value_number(text);
    for (int i = 0; i < 3; ++i) {
        if (level >= 0 && i != level)
            continue;
        int& t = filter.threshold[i];
        if (text == "-*")
            t = std::min(t, -1);
        else if (n > 0)
            t = std::max(t, n);
        else if (n < 0)
            t = std::min(t, -n - 1);
        else
            t = 0;
    }
}

void parse_log_ini(File& file)
{
    IniReader reader(file);
    std::string section;
    TokenKind previous = TokenKind::none;
    int previous_level = 0;
    for (;;) {
        const Token token = next_token(reader);
        if (reader.failed())
            break; // a token cut short by the end of the file is not applied
        if (token.kind == TokenKind::comment)
            continue;
        if (token.kind == TokenKind::section) {
            section = token.text;
            if (section != "*" && section != "!")
                log_filter(section.c_str());
        } else if (token.kind == TokenKind::value) {
            std::lock_guard<std::recursive_mutex> guard(log_lock());
            LogFilter& filter = section == "!"   ? root_filter()
                                : section == "*" ? default_filter()
                                                 : *log_filter(section.c_str());
            apply_value(filter, previous == TokenKind::level ? previous_level : -1, token.text);
            if (section == "*") {
                // The default section overrides every record made so far.
                for (auto& record : filter_table())
                    *record.second = default_filter();
            }
        }
        previous = token.kind;
        previous_level = token.level;
    }
}

void read_log_ini_named(const char* name)
{
    RootSuspension suspension;
    File file;
    if (open_fallback(file, name, open_in | open_binary))
        parse_log_ini(file);
}

bool same_name(bool a_has, const std::string& a, const char* b)
{
    if (!a_has || !b)
        return a_has == (b != nullptr);
    return a == b;
}

} // namespace

// ---- filters --------------------------------------------------------------------------------------------------

LogFilter* find_log_filter(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "!") == 0)
        return &root_filter();
    if (std::strcmp(name, "*") == 0)
        return &default_filter();
    std::lock_guard<std::recursive_mutex> guard(log_lock());
    auto& table = filter_table();
    const auto it = table.find(name);
    return it == table.end() ? nullptr : it->second.get();
}

LogFilter* log_filter(const char* name)
{
    if (!name)
        name = "";
    if (LogFilter* found = find_log_filter(name))
        return found;
    std::lock_guard<std::recursive_mutex> guard(log_lock());
    auto& slot = filter_table()[name];
    if (!slot)
        slot = std::make_unique<LogFilter>(default_filter());
    return slot.get();
}

void limit_log_levels(int level_mask, int value)
{
    std::lock_guard<std::recursive_mutex> guard(log_lock());
    const long long limit = static_cast<long long>(value) - 1;
    for (LogFilter* filter : {&root_filter(), &default_filter()})
        for (int i = 0; i < 3; ++i)
            if (level_mask & (1 << i))
                filter->threshold[i] = static_cast<int>(std::min<long long>(filter->threshold[i], limit));
}

void read_log_ini()
{
    PathBuffer name;
    make_exe_file_name(name, ".log.ini");
    read_log_ini_named(name.c_str());
}

void read_log_ini(const char* file_name) { read_log_ini_named(file_name); }

namespace testing {

void reset_log_filters()
{
    std::lock_guard<std::recursive_mutex> guard(log_lock());
    root_filter() = LogFilter();
    default_filter() = LogFilter();
    for (auto& record : filter_table())
        *record.second = LogFilter();
    std::lock_guard<std::recursive_mutex> ini_guard(ini_lock());
    g_ini_started = false;
    g_ini_done.store(false);
}

} // namespace testing

// ---- the log file buffer --------------------------------------------------------------------------------------

LogFileBuf::LogFileBuf() : debugger_(IsDebuggerPresent() != 0) {}

LogFileBuf::~LogFileBuf()
{
    sync();
    file_.close();
    delete[] text_;
}

void LogFileBuf::set_file(const char* name, int mode)
{
    if (name && *name) {
        file_name_ = name;
        mode_ = mode;
    } else {
        file_name_.clear();
        mode_ = 0;
    }
}

void LogFileBuf::make_prefix()
{
    line_.prefix.clear();
    if (line_.has_name)
        line_.prefix = "[" + line_.name + "] ";
    if (line_.level == 0)
        line_.prefix += "error: ";
    else if (line_.level == 1)
        line_.prefix += "warning: ";
}

void LogFileBuf::begin_line(const char* name, int level, int verbosity)
{
    const bool buffered = pbase() != pptr();
    if (++depth_ > 1) {
        // An entry begun while this thread's previous one is still open (a value whose output logs): finish the
        // outer entry's text so far and resume it afterwards.
        close_open_line();
        outer_.push_back(line_);
    } else if (buffered && (level != line_.level || !same_name(line_.has_name, line_.name, name))) {
        flush_text(traits_type::eof());
    }
    line_.has_name = name != nullptr;
    line_.name = name ? name : "";
    line_.level = level;
    line_.verbosity = verbosity;
    make_prefix();
    line_.prefix_pending = true;
    line_.continuation_pending = false;
}

void LogFileBuf::close_open_line()
{
    if (pbase() != pptr())
        flush_text(pptr()[-1] == '\n' ? traits_type::eof() : traits_type::to_int_type('\n'));
    else if (text_ && !line_.prefix_pending && !line_.continuation_pending)
        flush_text(traits_type::to_int_type('\n'));
}

void LogFileBuf::end_line()
{
    if (depth_ > 1) {
        close_open_line();
        line_ = outer_.back();
        outer_.pop_back();
    }
    if (depth_ > 0)
        --depth_;
}

LogFileBuf::int_type LogFileBuf::overflow(int_type c)
{
    if (!(mode_ & open_out))
        return traits_type::eof();
    if (!text_) {
        text_ = new char[k_text_buffer_size];
        setp(text_, text_ + k_put_area_size);
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    return flush_text(c) ? traits_type::not_eof(c) : traits_type::eof();
}

int LogFileBuf::sync() { return flush_text(traits_type::eof()) ? 0 : -1; }

bool LogFileBuf::flush_text(int_type c)
{
    if (!text_)
        return true;
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c); // the put area leaves room for it
        pbump(1);
    }
    const std::size_t count = static_cast<std::size_t>(pptr() - pbase());
    if (count == 0)
        return true;
    text_[count] = '\0';

    if (!file_.is_open() && !file_name_.empty()) {
        RootSuspension suspension;
        if (!open_fallback(file_, CharRange(std::string_view(file_name_)), mode_, &opened_path_))
            file_name_.clear(); // given up for the rest of the run
    }

    std::string out;
    out.reserve(count + line_.prefix.size() * 2);
    const std::string indent(line_.prefix.size(), ' ');
    if (line_.prefix_pending) {
        out += line_.prefix;
        line_.prefix_pending = false;
    } else if (line_.continuation_pending) {
        out += indent;
        line_.continuation_pending = false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        out += text_[i];
        if (text_[i] == '\n' && i + 1 < count)
            out += indent;
    }
    if (text_[count - 1] == '\n')
        line_.continuation_pending = true;

    if (debugger_ && line_.level <= 1)
        OutputDebugStringA(out.c_str());
    bool written = false;
    if (file_.is_open())
        written = file_.write(out.data(), static_cast<DWORD>(out.size())) == out.size();
    setp(text_, text_ + k_put_area_size);
    return debugger_ || written;
}

// ---- streams and entries --------------------------------------------------------------------------------------

LogStream::LogStream(LogFileBuf* buffer, const char* file_name, int mode) : std::ostream(buffer), buffer_(buffer)
{
    buffer->set_file(file_name, mode | open_out);
}

LogStream::LogStream(LogFileBuf* buffer) : std::ostream(buffer), buffer_(buffer) {}

LogStream::Sentry::Sentry(LogStream& stream, const char* name, int level, int verbosity)
    : stream_(stream), lock_(stream.buffer()->lock()), exceptions_(std::uncaught_exceptions())
{
    stream.buffer()->begin_line(name, level, verbosity);
}

LogStream::Sentry::~Sentry()
{
    if (std::uncaught_exceptions() <= exceptions_)
        stream_.flush();
    stream_.buffer()->end_line();
}

LogStream* default_log_stream()
{
    std::lock_guard<std::recursive_mutex> guard(log_lock());
    static LogStream* stream = [] {
        PathBuffer name;
        make_exe_file_name(name, ".log");
        return new LogStream(new LogFileBuf, name.c_str(), open_out | open_truncate);
    }();
    return stream;
}

std::ostream& operator<<(std::ostream& out, const SourceLocation& location)
{
    if (location.file && *location.file)
        out << location.file << "(" << location.line << ") : ";
    if (location.function && *location.function)
        out << location.function << " : ";
    return out;
}

// ---- channels -------------------------------------------------------------------------------------------------

namespace {
char* copy_name(const char* name)
{
    const std::size_t n = name ? std::strlen(name) : 0;
    char* copy = new char[n + 1];
    if (n)
        std::memcpy(copy, name, n);
    copy[n] = '\0';
    return copy;
}
} // namespace

namespace {

// The channels made at run time, for the test that names every channel the program has. Never destroyed: channels
// with static storage leave it from their destructors after main.
struct ChannelList {
    std::mutex lock;
    std::vector<const LogChannel*> channels;
};

ChannelList& channel_list()
{
    static ChannelList& list = *new ChannelList;
    return list;
}

void note_channel(const LogChannel* channel)
{
    ChannelList& list = channel_list();
    const std::lock_guard<std::mutex> guard(list.lock);
    list.channels.push_back(channel);
}

void forget_channel(const LogChannel* channel)
{
    ChannelList& list = channel_list();
    const std::lock_guard<std::mutex> guard(list.lock);
    std::erase(list.channels, channel);
}

} // namespace

std::vector<const LogChannel*> testing::live_log_channels()
{
    ChannelList& list = channel_list();
    const std::lock_guard<std::mutex> guard(list.lock);
    return list.channels;
}

LogChannel::LogChannel(const char* name, int level_flags, int verbosity)
    : factory_(&default_log_stream), owned_name_(copy_name(name)), level_(level_index(level_flags)),
      verbosity_(verbosity)
{
    name_ = owned_name_;
    filter_ = log_filter(name_);
    note_channel(this);
}

LogChannel::LogChannel(LogStream* sink, const char* name, int level_flags, int verbosity)
    : sink_(sink), owned_name_(copy_name(name)), level_(level_index(level_flags)), verbosity_(verbosity)
{
    name_ = owned_name_;
    filter_ = log_filter(name_);
    note_channel(this);
}

LogChannel::LogChannel(LogStream* sink, int level_flags, int verbosity)
    : sink_(sink), level_(level_index(level_flags)), verbosity_(verbosity)
{
    note_channel(this);
}

LogChannel::~LogChannel()
{
    forget_channel(this);
    delete[] owned_name_;
}

LogEntry LogChannel::begin_at(int verbosity) const
{
    ensure_log_ini();
    const LogFilter* filter = filter_ ? filter_ : &default_filter();
    if (t_suspended > 0 || !root_filter().admits(level_, verbosity) || !filter->admits(level_, verbosity))
        return LogEntry();
    return make_entry(name_, verbosity);
}

LogEntry LogChannel::begin_named(const char* name, int verbosity) const
{
    ensure_log_ini();
    const LogFilter* filter = find_log_filter(name ? name : "");
    if (!filter || filter == &root_filter())
        filter = &default_filter();
    {
        std::lock_guard<std::recursive_mutex> guard(log_lock());
        if (t_suspended > 0 || !root_filter().admits(level_, verbosity))
            return LogEntry();
    }
    if (!filter->admits(level_, verbosity))
        return LogEntry();
    return make_entry(name ? name : "", verbosity);
}

LogEntry LogChannel::make_entry(const char* name, int verbosity) const
{
    LogStream* sink;
    {
        std::lock_guard<std::recursive_mutex> guard(log_lock());
        if (!sink_ && factory_)
            sink_ = factory_();
        sink = sink_;
    }
    if (!sink)
        return LogEntry();
    // The buffer's lock is taken outside the log lock: a thread that holds a buffer lock may then ask for the log
    // lock (an entry begun while formatting another) without meeting a thread that waits the other way round.
    auto sentry = std::make_shared<LogStream::Sentry>(*sink, name, level_, verbosity);
    return LogEntry(sink, std::move(sentry));
}

const char* LogChannel::log_file_name() const
{
    std::lock_guard<std::recursive_mutex> guard(log_lock());
    return sink_ ? sink_->buffer()->file_name().c_str() : nullptr;
}

LogStream* LogChannel::sink() const
{
    std::lock_guard<std::recursive_mutex> guard(log_lock());
    return sink_;
}

LogStream* LogChannel::set_sink(LogStream* sink)
{
    std::lock_guard<std::recursive_mutex> guard(log_lock());
    LogStream* old = sink_;
    sink_ = sink;
    return old;
}

} // namespace oxlin
