// Reading resource manifests into the catalogue: the document's structure, the attributes of the three record
// types and of "SetDefaults", and the error texts with their line and file.
#include <cwchar>
#include <cwctype>

#include "appframework/resources/resource_host.h"
#include "appframework/resources/resource_manager.h"
#include "appframework/xml/xml_parser.h"
#include "oxlin/utils/string_utils.h"

namespace Kite {

namespace {

// A catalogue shared by loader threads must not insert two records at once.
CriticalSection& common_resource_lock()
{
    // One lock for the whole process, not one per catalogue. As a local static it is created on
    // first use, and the language guarantees that this happens once even with several threads.
    static CriticalSection lock;
    return lock;
}

std::string narrow(const std::wstring& text) { return WideToMultiByte(text); }

// Null means absent; an attribute with an empty value still gives a pointer. The pointer belongs
// to the element and must not be kept past it.
const std::wstring* attribute(const XMLElement& element, const wchar_t* name)
{
    const auto found = element.attributes.find(name);
    return found == element.attributes.end() ? nullptr : &found->second;
}

// Only presence counts: noalpha="false" still switches the flag on.
bool has(const XMLElement& element, const wchar_t* name) { return attribute(element, name) != nullptr; }

// As _wtoi: leading white space, an optional sign, digits; what cannot be read gives 0.
int wide_to_int(const wchar_t* text, std::size_t* used = nullptr)
{
    const wchar_t* p = text;
    while (*p != 0 && std::iswspace(static_cast<wint_t>(*p)))
        ++p;
    bool negative = false;
    if (*p == L'-' || *p == L'+')
        negative = *p++ == L'-';
    // Unsigned arithmetic wraps instead of overflowing, so "4294967297" reads as 1 with 32-bit
    // integers. "-12" is built as 12 and then negated.
    unsigned value = 0;
    while (*p >= L'0' && *p <= L'9')
        value = value * 10u + static_cast<unsigned>(*p++ - L'0');
    if (used != nullptr)
        *used = static_cast<std::size_t>(p - text);
    return static_cast<int>(negative ? 0u - value : value);
}

// The fallback is for a missing attribute only; one that is present but unreadable gives 0.
int int_attribute(const XMLElement& element, const wchar_t* name, int fallback)
{
    const std::wstring* value = attribute(element, name);
    return value == nullptr ? fallback : wide_to_int(value->c_str());
}

// The integer at the start and after every ",".
void read_int_list(const std::wstring& text, std::vector<int>& out)
{
    out.clear();
    std::size_t at = 0;
    // For "3, 5,8" the reads start at 0, 2 and 5 and give 3, 5 and 8. Text after a number is
    // skipped up to the next comma. An empty string gives a single 0, and "4," gives 4 and 0.
    while (true) {
        std::size_t used = 0;
        out.push_back(wide_to_int(text.c_str() + at, &used));
        const std::size_t comma = text.find(L',', at + used);
        if (comma == std::wstring::npos)
            return;
        at = comma + 1;
    }
}

std::string without_trailing_separator(std::string text)
{
    if (!text.empty() && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    return text;
}

// The name after the last separator, cut before a "." that follows it.
std::string file_title(const std::string& path)
{
    // The folders are cut off first, so a dot in a folder name does not count. Only the last dot
    // cuts: "ui.v2/button.large.png" gives "button.large".
    const std::size_t separator = path.find_last_of("/\\");
    std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

bool same_ignoring_ascii_case(const std::wstring& a, const wchar_t* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i] != 0; ++i) {
        wchar_t x = a[i];
        wchar_t y = b[i];
        if (x >= L'A' && x <= L'Z')
            x = static_cast<wchar_t>(x - L'A' + L'a');
        if (y >= L'A' && y <= L'Z')
            y = static_cast<wchar_t>(y - L'A' + L'a');
        if (x != y)
            return false;
    }
    // Both must end together, or "on" would match "once".
    return i == a.size() && b[i] == 0;
}

} // namespace

bool ResourceManager::RecordError(const std::string& text)
{
    CritSectLock guard(lock_);
    if (has_failed_)
        return false;
    has_failed_ = true;
    error_ = text;
    if (xml_parser_ != nullptr) {
        const int line = xml_parser_->GetLineNumber();
        if (line > 0)
            error_ += " on Line " + std::to_string(line);
        const std::string file = xml_parser_->DocumentName();
        if (!file.empty())
            error_ += " in File '" + file + "'";
    }
    return false;
}

bool ResourceManager::ParseManifestFile(const std::string& file)
{
    xml_parser_ = new XMLParser();
    // A failure does not return early, because ParseManifest frees the parser and reports the
    // result. Being first, this message is kept over any recorded below.
    if (!xml_parser_->OpenDocument(file))
        RecordError("Resource file not found: " + file);

    XMLElement element;
    bool root = false;
    while (!xml_parser_->IsFailed() && xml_parser_->NextElement(&element)) {
        if (element.type == XMLElement::TYPE_START) {
            root = element.value == L"ResourceManifest";
            break;
        }
    }
    if (!root)
        RecordError("Expecting ResourceManifest tag");
    return ParseManifest();
}

bool ResourceManager::ParseManifest()
{
    XMLElement element;
    if (!xml_parser_->IsFailed()) {
        while (xml_parser_->NextElement(&element)) {
            if (element.type == XMLElement::TYPE_START) {
                if (element.value != L"Resources") {
                    RecordError("Invalid Section '" + narrow(element.value) + "'");
                    break;
                }
                // A false here may come without a recorded error, when the parser failed or ran
                // out of input; the checks after the loop supply the text.
                if (!ParseResourcesStart(element))
                    break;
            } else if (element.type == XMLElement::TYPE_TEXT) {
                RecordError("Element Not Expected '" + narrow(element.value) + "'");
                break;
            }
        }
    }
    // These checks must run before the parser is deleted, because RecordError takes the line and
    // file from it. If the loop already recorded an error, that one stays.
    if (xml_parser_->IsFailed())
        RecordError(narrow(xml_parser_->ErrorText()));
    else if (!xml_parser_->OpenElements().empty())
        // The parser ends quietly at the end of the bytes: a manifest cut short would declare only its first half.
        RecordError("The document ends inside <" + narrow(xml_parser_->OpenElements()) + ">");
    delete xml_parser_;
    xml_parser_ = nullptr;
    reading_list_ = nullptr;
    return !HadError();
}

bool ResourceManager::ParseResourcesStart(XMLElement& element)
{
    const std::wstring* id = attribute(element, L"id");
    current_group_ = id == nullptr ? std::string() : narrow(*id);
    reading_list_ = &group_lists_[current_group_];
    if (current_group_.empty())
        return RecordError("No id specified.");
    return ParseResources();
}

// Resource elements carry everything in attributes, so a child element or text inside one is an
// error. When the input ends, false is returned with nothing recorded and ParseManifest reports
// it.
bool ResourceManager::ExpectEndTag()
{
    XMLElement element;
    if (!xml_parser_->NextElement(&element))
        return false;
    if (element.type != XMLElement::TYPE_END)
        return RecordError("Unexpected element found.");
    return true;
}

bool ResourceManager::ParseResources()
{
    XMLElement element;
    while (xml_parser_->NextElement(&element)) {
        if (element.type == XMLElement::TYPE_START) {
            bool ok = false;
            if (element.value == L"Image")
                ok = ParseImageResource(element);
            else if (element.value == L"Sound")
                ok = ParseSoundResource(element);
            else if (element.value == L"Font")
                ok = ParseFontResource(element);
            else if (element.value == L"SetDefaults")
                ok = ParseSetDefaults(element);
            else
                return RecordError("Invalid Section '" + narrow(element.value) + "'");
            // Taking each child's end tag here means the TYPE_END seen by this loop can only be
            // the end of Resources.
            if (!ok || !ExpectEndTag())
                return false;
        } else if (element.type == XMLElement::TYPE_TEXT) {
            return RecordError("Element Not Expected '" + narrow(element.value) + "'");
        } else if (element.type == XMLElement::TYPE_END) {
            return true;
        }
    }
    return false;
}

// Fills in the fields shared by the three record types and enters the record in the map and the
// group's list. On false the record is in neither, and the caller must delete it.
bool ResourceManager::ParseCommonResource(XMLElement& element, BaseRes* res, ResMap& map)
{
    CritSectLock guard(common_resource_lock());
    const std::wstring* path = attribute(element, L"path");
    if (path == nullptr || path->empty())
        return RecordError("No path specified.");
    res->attributes = element.attributes;

    const std::string value = narrow(*path);
    // A path starting with "!" does not get the default folder, which keeps the later "!sys:" and
    // "!ref:" tests on the start of the path working. Only the exact text "!program" sets
    // from_program.
    if (value[0] == '!') {
        res->path = value;
        res->from_program = value == "!program";
    } else {
        res->path = default_path_ + value;
    }
    const std::wstring* id = attribute(element, L"id");
    // With default folder "images/" and id prefix "IMAGE_", path "button.png" becomes
    // "images/button.png" with id "IMAGE_button". Without ids, two "!program" records of one type
    // under the same prefix collide.
    res->id = default_id_prefix_ + (id != nullptr ? narrow(*id) : file_title(res->path));
    res->res_group = current_group_;

    CritSectLock records(lock_);
    // emplace never replaces, so the first definition stays. Ids are unique per type across all
    // groups, not per group. The list is extended only after this succeeds, otherwise it would
    // hold a record the caller deletes.
    if (!map.emplace(res->id, res).second)
        return RecordError("Resource already defined.");
    if (reading_list_ != nullptr)
        reading_list_->push_back(res);
    return true;
}

bool ResourceManager::ParseImageResource(XMLElement& element)
{
    auto* res = new ImageRes();
    res->type = ResType_Image;
    res->purge_bits = (app_ != nullptr ? app_ : GetGlobalResourceHost())->GetPurgeImageBits();
    // Until this succeeds the record is ours to delete; afterwards the map owns it, so the later
    // error return must not delete it.
    if (!ParseCommonResource(element, res, images_)) {
        delete res;
        return false;
    }
    res->a4r4g4b4 = has(element, L"a4r4g4b4");
    res->a8r8g8b8 = has(element, L"a8r8g8b8");
    res->min_subdivide = has(element, L"minsubdivide");
    if (has(element, L"noalpha"))
        res->auto_find_alpha = false;
    if (const std::wstring* value = attribute(element, L"alphaimage"))
        res->alpha_image = default_path_ + narrow(*value);
    // Read as hexadecimal. If no digit can be read, end stays at the start and the default
    // 0xFFFFFF is kept.
    if (const std::wstring* value = attribute(element, L"alphacolor")) {
        wchar_t* end = nullptr;
        const unsigned long colour = std::wcstoul(value->c_str(), &end, 16);
        if (end != value->c_str())
            res->alpha_color = static_cast<unsigned>(colour);
    }
    if (const std::wstring* value = attribute(element, L"variant"))
        res->variant = narrow(*value);
    if (const std::wstring* value = attribute(element, L"alphagrid"))
        res->alpha_grid_image = default_path_ + narrow(*value);
    // A grid has at least one row and one column: frame sizes divide by them.
    res->rows = std::max(int_attribute(element, L"rows", 1), 1);
    res->cols = std::max(int_attribute(element, L"cols", 1), 1);

    ImageAnimation& animation = res->animation;
    if (const std::wstring* value = attribute(element, L"anim")) {
        if (same_ignoring_ascii_case(*value, L"none"))
            animation.type = ImageAnimation::None;
        else if (same_ignoring_ascii_case(*value, L"once"))
            animation.type = ImageAnimation::Once;
        else if (same_ignoring_ascii_case(*value, L"loop"))
            animation.type = ImageAnimation::Loop;
        else if (same_ignoring_ascii_case(*value, L"pingpong"))
            animation.type = ImageAnimation::PingPong;
        else
            return RecordError("Invalid animation type.");
    }
    if (animation.type != ImageAnimation::None) {
        if (has(element, L"framedelay"))
            animation.frame_delay = int_attribute(element, L"framedelay", 1);
        const int begin_delay = int_attribute(element, L"begindelay", 0);
        const int end_delay = int_attribute(element, L"enddelay", 0);
        if (const std::wstring* value = attribute(element, L"perframedelay"))
            read_int_list(*value, animation.frame_delays);
        if (const std::wstring* value = attribute(element, L"framemap"))
            read_int_list(*value, animation.frame_map);
        // Runs after the delays and lists have been stored in the animation. A strip of 1 row and
        // 8 columns passes 8.
        animation.Build(std::max(res->rows, res->cols), begin_delay, end_delay);
    }
    return true;
}

bool ResourceManager::ParseSoundResource(XMLElement& element)
{
    auto* res = new SoundRes();
    res->type = ResType_Sound;
    res->app = app_;
    if (!ParseCommonResource(element, res, sounds_)) {
        delete res;
        return false;
    }
    // volume="0" is stored and later applied; text that is not a number leaves -1, which
    // DoLoadSound skips.
    if (const std::wstring* value = attribute(element, L"volume")) {
        wchar_t* end = nullptr;
        const double volume = std::wcstod(value->c_str(), &end);
        if (end != value->c_str())
            res->volume = volume;
    }
    if (const std::wstring* value = attribute(element, L"pan")) {
        wchar_t* end = nullptr;
        const long pan = std::wcstol(value->c_str(), &end, 10);
        if (end != value->c_str())
            res->pan = static_cast<int>(pan);
    }
    return true;
}

bool ResourceManager::ParseFontResource(XMLElement& element)
{
    auto* res = new FontRes();
    res->type = ResType_Font;
    if (!ParseCommonResource(element, res, fonts_)) {
        delete res;
        return false;
    }
    if (const std::wstring* value = attribute(element, L"image"))
        res->image_path = narrow(*value);
    if (const std::wstring* value = attribute(element, L"tags"))
        res->tags = narrow(*value);
    if (res->path.rfind("!sys:", 0) != 0) {
        res->sys_font = false;
        return true;
    }
    res->sys_font = true;
    // "!sys:Sans" becomes "Sans". The id was derived earlier from the unstripped path, so a font
    // without an id is named "!sys:Sans" after any prefix.
    res->path = res->path.substr(5);
    res->size = int_attribute(element, L"size", 0);
    // A missing size reads as 0 and fails here. The record is already in the map, so it is not
    // deleted.
    if (res->size < 1)
        return RecordError("SysFont needs point size");
    res->bold = has(element, L"bold");
    res->italic = has(element, L"italic");
    res->underline = has(element, L"underline");
    res->shadow = has(element, L"shadow");
    return true;
}

// An attribute that is absent leaves its earlier default in force, and the defaults also carry
// over into the next group.
bool ResourceManager::ParseSetDefaults(XMLElement& element)
{
    if (const std::wstring* value = attribute(element, L"path")) {
        // An empty value clears the prefix rather than making every path absolute.
        const std::string folder = without_trailing_separator(narrow(*value));
        // "images" and "images/" both give "images/", so ParseCommonResource can simply join
        // folder and path.
        default_path_ = folder.empty() ? std::string() : folder + "/";
    }
    if (const std::wstring* value = attribute(element, L"idprefix"))
        default_id_prefix_ = without_trailing_separator(narrow(*value));
    return true;
}

} // namespace Kite
