#include "platform/core/notices.h"

#include <errno.h>

#include <atomic>
#include <cstdio>

namespace platform {

namespace {
// Constant-initialised, so that a sink installed before main from another file is never overwritten.
std::atomic<NoticeSink> g_sink{nullptr};
} // namespace

NoticeSink set_notice_sink(NoticeSink sink) { return g_sink.exchange(sink); }

void debug_notice(const std::string& text)
{
    if (NoticeSink sink = g_sink.load())
        sink(NoticeLevel::debug, text);
}

void user_notice(const std::string& text)
{
    // Named by the program, as command-line tools name themselves.
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
    if (NoticeSink sink = g_sink.load())
        sink(NoticeLevel::user, text);
}

} // namespace platform
