#include "oxlin/core/platform_log.h"

#include "platform/core/notices.h"

namespace oxlin {

LogChannel platform_log("Platform", log_info, 0);

namespace {

void to_log(platform::NoticeLevel level, const std::string& text)
{
    platform_log.begin_at(level == platform::NoticeLevel::debug ? 1 : 0) << text << std::endl;
}

// After the channel above, whose file comes first in this one.
[[maybe_unused]] const bool sink_installed = (platform::set_notice_sink(&to_log), true);

} // namespace

} // namespace oxlin
