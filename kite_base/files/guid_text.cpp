#include "kite_base/files/guid_text.h"

#include <sstream>
#include <string>

std::ostream& write_guid_text(std::ostream& out, const GUID& guid)
{
    wchar_t text[64];
    int length = StringFromGUID2(guid, text, 64);
    if (length <= 1)
        return out;
    // The registry form is plain ASCII, the same in every code page.
    std::string narrow;
    for (int i = 0; i < length - 1; ++i)
        narrow += static_cast<char>(text[i]);
    return out << narrow;
}

std::string new_guid_text()
{
    GUID guid{};
    if (CoCreateGuid(&guid) != S_OK)
        return std::string();
    std::ostringstream out;
    write_guid_text(out, guid);
    return out.str();
}
