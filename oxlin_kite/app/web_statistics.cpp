/*
 * Queues short text records and posts them in form-encoded batches from a background thread,
 * keeping what was not delivered in a save file for a later run. After start has loaded the save,
 * update has to be called regularly: it advances the play times stamped into the records and
 * relaunches the poster. A poster works until the queue is empty, a transfer fails or the reporter
 * stops, then saves and ends. finish queues the last record and blocks until the poster is done.
 */
#include "oxlin_kite/app/web_statistics.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <curl/curl.h>

#include "kite_base/files/guid_text.h"
#include "kite_base/files/stored_files.h"
#include "oxlin/core/log.h"
#include "oxlin/core/profiler.h"
#include "oxlin/crypt/md5.h"
#include "oxlin/io/stream.h"
#include "oxlin_kite/app/web_transfer.h"
#include "platform/debug/crash_stack.h"
#include "platform/win32.h"
#include "platform/win32/sysinfo.h"

namespace oxlin::kite {

namespace {

LogChannel ws_log("oxlin.ws", log_info, 0);

// A batch closes at either limit. The size is tested after a record is appended, so a body can
// pass 10000 characters by one record, and a single huge record still goes out.
const std::size_t batch_records = 250;
const std::size_t batch_characters = 10000;

// The "&" signs inside this text do not split the form, because run_poster escapes the whole
// record. Memory is in MiB: 8589934592 bytes >> 20 gives 8192. post_once compares the whole text,
// so a changed screen size or memory is reported again.
std::string hardware_text()
{
    MEMORYSTATUSEX memory{};
    // Windows requires the structure's size to be filled in before the call; the same holds for
    // the version structure below.
    memory.dwLength = sizeof memory;
    GlobalMemoryStatusEx(&memory);
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    OSVERSIONINFOA os{};
    os.dwOSVersionInfoSize = sizeof os;
    GetVersionExA(&os);
    return "#hardware&lx=" + std::to_string(GetSystemMetrics(SM_CXSCREEN)) +
           "&ly=" + std::to_string(GetSystemMetrics(SM_CYSCREEN)) +
           "&mem=" + std::to_string(memory.ullTotalPhys >> 20) +
           "&cores=" + std::to_string(system.dwNumberOfProcessors) + "&os=" + std::to_string(os.dwMajorVersion) + "." +
           std::to_string(os.dwMinorVersion);
}

} // namespace

WebStatistics& WebStatistics::instance()
{
    static WebStatistics the_reporter;
    return the_reporter;
}

WebStatistics::WebStatistics() = default;

WebStatistics::~WebStatistics()
{
    finish();
    // Comes after finish, so that the exit record still gets its transfer. It cuts short only a
    // poster that finish did not wait for, as when finish had already run.
    stopping_ = true;
    wait_for_poster();
}

std::string WebStatistics::escape(const std::string& text)
{
    static const char* const keep = "~!*()'";
    std::string out;
    for (const unsigned char c : text) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // strchr also matches the terminating zero, so a zero byte is excluded first and becomes
        // "%00". A space becomes "%20" and "_" becomes "%5f".
        if (alnum || (c != 0 && std::strchr(keep, c) != nullptr)) {
            out += static_cast<char>(c);
        } else {
            char piece[4];
            std::snprintf(piece, sizeof piece, "%%%02x", c);
            out += piece;
        }
    }
    return out;
}

std::string WebStatistics::generate_user_id()
{
    const std::string text = new_guid_text();
    crypt::Md5 md5;
    md5.init();
    md5.update(text.data(), text.size());
    md5.finish();
    return crypt::hex_digest(md5);
}

// The counters are taken when the record is queued, not when it is sent, so a late delivery keeps
// its times. An example is "session=3&game=1&stime=120&gtime=45&value=#exit".
std::string WebStatistics::record(const std::string& value) const
{
    return "session=" + std::to_string(session_) + "&game=" + std::to_string(game_) +
           "&stime=" + std::to_string(stime_) + "&gtime=" + std::to_string(gtime_) + "&value=" + value;
}

void WebStatistics::start(const std::string& save_path)
{
    finished_ = false;
    save_path_ = save_path;
    load_or_create();
    // Must follow the load, which overwrites the counter: a saved 4 becomes 5, and a first run
    // counts as 1.
    ++session_;
    post("#start");
    post_once(hardware_text());
    started_ = true;
    start_poster();
    ws_log << "User id: " << user_id_ << std::endl;
}

void WebStatistics::post(const std::string& value)
{
    if (!enabled_)
        return;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    queue_.push_back(record(value));
}

void WebStatistics::post_once(const std::string& value)
{
    if (!enabled_)
        return;
    // Held over both the lookup and the insertion, so two threads cannot post the same value
    // twice. post locks again, which the recursive mutex allows. While disabled, a value is not
    // remembered and can still be posted later.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (sent_once_.count(value) != 0)
        return;
    post(value);
    sent_once_.insert(value);
}

void WebStatistics::new_game()
{
    ++game_;
    gtime_ = 0;
    post("#new_game");
}

void WebStatistics::heatmap(const std::string& group, const std::string& location, int x, int y)
{
    post("#heatmap&group=" + group + "&location=" + location + "&x=" + std::to_string(x) + "&y=" + std::to_string(y));
}

void WebStatistics::update()
{
    if (!enabled_ || !started_)
        return;
    if (total_ > 4200)
        post_once("#hour");
    if (post_clock_.elapsed_ms() > 300000) {
        post_clock_.restart(0);
        start_poster();
    }
    const std::uint64_t ms = time_clock_.elapsed_ms();
    const std::uint64_t seconds = ms / 1000;
    if (seconds > 0) {
        stime_ += seconds;
        total_ += seconds;
        if (game_ != 0)
            gtime_ += seconds;
        // Carries the part of a second not yet counted. At 2350 ms, 2 s are added and the
        // remaining 350 ms are handed on in clock ticks; dropping them would lose time at each
        // such update.
        time_clock_.restart((ms - seconds * 1000) * Stopwatch::frequency() / 1000);
    }
}

void WebStatistics::finish()
{
    if (!started_ || finished_)
        return;
    ProfileScope scope("WebStatistics::finish()");
    finished_ = true;
    post("#exit");
    // Saved before the transfer is tried, so the exit record is on disk even if the server cannot
    // be reached.
    save();
    start_poster();
    wait_for_poster();
}

std::list<std::string> WebStatistics::queue() const
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return queue_;
}

void WebStatistics::wait_for_poster()
{
    if (poster_.joinable())
        poster_.join();
}

// The leading zero is the version read_save checks, and the fields must keep the order in which it
// reads them. The game number and its play time are left to write_ingame, as they belong to a game
// save.
void WebStatistics::write_save(io::OStream& stream)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    stream.write_pod(std::uint32_t{0});
    io::write_string_range(stream, queue_.begin(), queue_.end(), static_cast<std::uint32_t>(queue_.size()));
    io::write_string_range(stream, sent_once_.begin(), sent_once_.end(), static_cast<std::uint32_t>(sent_once_.size()));
    io::write_chars(stream, user_id_);
    stream.write_pod(total_);
    stream.write_pod(session_);
}

void WebStatistics::read_save(io::IStream& stream)
{
    io::read_io_version(stream, "ws_version", 0);
    std::list<std::string> queue;
    std::list<std::string> once;
    std::string user_id;
    std::uint64_t total = 0;
    std::uint32_t session = 0;
    io::read_string_list(stream, queue);
    io::read_string_list(stream, once);
    io::read_string(stream, user_id);
    stream.read_pod(total).read_pod(session);
    // Everything is read into locals first, so a truncated save changes no member. A good one
    // replaces the queue rather than adding to it.
    if (!stream.good())
        return;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    queue_ = std::move(queue);
    sent_once_ = std::set<std::string>(once.begin(), once.end());
    user_id_ = user_id;
    total_ = total;
    session_ = session;
}

void WebStatistics::write_ingame(io::OStream& stream) const
{
    stream.write_pod(std::uint32_t{0}).write_pod(game_).write_pod(gtime_);
}

void WebStatistics::read_ingame(io::IStream& stream)
{
    io::read_io_version(stream, "ws_ingame_data", 0);
    stream.read_pod(game_).read_pod(gtime_);
}

void WebStatistics::load_or_create()
{
    if (!read_object_file(save_path_, [this](io::IStream& stream) { read_save(stream); })) {
        user_id_ = generate_user_id();
        save();
    }
}

void WebStatistics::save()
{
    // The poster thread saves too; the lock keeps two saves from writing the file at once.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!save_path_.empty())
        write_object_file(save_path_, [this](io::OStream& stream) { write_save(stream); });
}

void WebStatistics::start_poster()
{
    if (poster_running_)
        return;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (queue_.empty() || host_.empty())
            return;
    }
    // The previous poster has finished its work but may still be joinable, and assigning to a
    // joinable std::thread ends the program.
    wait_for_poster();
    // Set before the thread exists; otherwise a quick poster could clear the flag first and leave
    // it stuck at true.
    poster_running_ = true;
    poster_ = std::thread([this] {
        platform::debug::prepare_thread_for_crash();
        run_poster();
    });
}

void WebStatistics::run_poster()
{
    const std::string prefix = "user=" + user_id_ + "&publisher=" + publisher_ + "&title=" + title_ +
                               "&language=" + language_ + "&version=" + version_;
    for (;;) {
        std::string body = prefix;
        std::size_t taken = 0;
        {
            // Records are copied here and removed only after a successful transfer, so the lock is
            // free during the network call and a failure loses nothing.
            std::lock_guard<std::recursive_mutex> guard(lock_);
            for (auto it = queue_.begin(); it != queue_.end() && taken < batch_records; ++it) {
                body += "&post" + std::to_string(taken) + "=" + escape(*it);
                ++taken;
                if (body.size() > batch_characters)
                    break;
            }
        }
        if (taken == 0 || stopping_)
            break;
        web::Transfer transfer(&stopping_);
        if (transfer.handle() == nullptr)
            break;
        curl_easy_setopt(transfer.handle(), CURLOPT_URL, endpoint().c_str());
        curl_easy_setopt(transfer.handle(), CURLOPT_USERAGENT, "WebStatistics 1");
        curl_easy_setopt(transfer.handle(), CURLOPT_COPYPOSTFIELDS, body.c_str());
        // An erroring server has not taken the records: they stay queued.
        curl_easy_setopt(transfer.handle(), CURLOPT_FAILONERROR, 1L);
        // The reply is discarded, but its full size must be returned, since libcurl takes any
        // other count as a write error. The "+" turns the lambda into the plain function pointer a
        // variadic call needs.
        curl_easy_setopt(
            transfer.handle(), CURLOPT_WRITEFUNCTION,
            +[](char*, std::size_t size, std::size_t count, void*) { return size * count; });
        if (!transfer.perform())
            break;
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // post only appends, so the records just sent are still the first ones. The empty test
        // covers a queue that read_save replaced with a shorter one meanwhile.
        for (std::size_t i = 0; i < taken && !queue_.empty(); ++i)
            queue_.pop_front();
    }
    // Writes the shortened queue, so that delivered records are not loaded and sent again at the
    // next start.
    save();
    poster_running_ = false;
}

} // namespace oxlin::kite
