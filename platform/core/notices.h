#pragma once
// Lines the platform layer has for the program's log. The log lives in a layer above this one, so that layer
// fills the sink (the core library does, before main). A notice for the user (a fallback the program took by
// itself, in words a user understands) also goes to standard error, where someone who started the program from
// a terminal reads it; debug lines (what the libraries under this layer print) go only to the sink and are
// dropped while there is none.
#include <string>

namespace platform {

enum class NoticeLevel { debug, user };
using NoticeSink = void (*)(NoticeLevel level, const std::string& text);

// Installs the sink (null: none); returns the one it replaces.
NoticeSink set_notice_sink(NoticeSink sink);

void debug_notice(const std::string& text);
void user_notice(const std::string& text);

} // namespace platform
