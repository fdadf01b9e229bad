/*
 * Reads a font descriptor and turns its commands into layers of character data. Load installs a
 * file reader over the pak layer and runs the inherited parser, which hands the commands to
 * HandleCommand; that looks the layer up by its upper-case name and changes it in place. Layers
 * live in mFontLayerList, while mFontLayerMap holds only their addresses by name. Commands take
 * effect in file order: a layer must be created before it is named, and its image set before
 * characters are mapped onto it. Errors go through SetError, which adds the source position and
 * returns false.
 */
#include "appframework/fonts/font_data.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "appframework/fonts/font_host.h"
#include "appframework/pak/pak_interface.h"
#include "oxlin/utils/path_utils.h"
#include "oxlin/utils/string_utils.h"

namespace Kite {

namespace {

// Descriptor files come through the pak layer: archives first, then the disk.
class PakDescFileReader : public DescFileReader {
public:
    // Only a failed open gives false; an empty file is a success with no bytes. The bytes are
    // cleared first, so nothing from an earlier read remains after a failure.
    bool ReadFile(const std::string& path, std::vector<unsigned char>& bytes) override
    {
        bytes.clear();
        PakFile* file = p_fopen(path.c_str(), "rb");
        if (file == nullptr)
            return false;
        unsigned char block[4096];
        PakInterface* paks = get_pak_interface();
        // The handle has to be read and closed by the same side. With a pak interface both go
        // through it; without one the wrapped stdio file is used directly, and the stream and its
        // wrapper are released separately here.
        if (paks != nullptr) {
            for (int got; (got = paks->FRead(block, 1, sizeof block, file)) > 0;)
                bytes.insert(bytes.end(), block, block + got);
            paks->FClose(file);
        } else {
            for (std::size_t got; (got = std::fread(block, 1, sizeof block, file->file)) > 0;)
                bytes.insert(bytes.end(), block, block + got);
            std::fclose(file->file);
            delete file;
        }
        return true;
    }
};

// Called at every Load, but the reader is registered once, even when several threads load fonts at
// the same time. The reader is static because the parser keeps its address after this function
// returns.
void install_pak_reader()
{
    static PakDescFileReader reader;
    static std::once_flag once;
    std::call_once(once, [] { SetDescFileReader(&reader); });
}

// Wide text in the narrow code page; what cannot be converted becomes "?" rather than vanishing.
std::string narrow_or_marked(const std::wstring& text)
{
    // The whole text is converted first. Only when that yields nothing for a text that is not
    // empty does the loop convert it character by character, so one bad character does not cost
    // the others.
    std::string result = WideToMultiByte(text);
    if (result.empty() && !text.empty()) {
        for (wchar_t c : text) {
            const std::string one = WideToMultiByte(std::wstring(1, c));
            result += one.empty() ? std::string("?") : one;
        }
    }
    return result;
}

// The cast is unchecked, so the element must be known to be a single one: test is_list_ before
// calling this.
const std::wstring& text_of(const DataElement* element)
{
    return static_cast<const SingleDataElementW*>(element)->string_;
}

// The upper bound matters where wchar_t has 32 bits: the page table is indexed by code >> 8 and is
// meant for codes up to 0xFFFF. Callers rely on this test before they use GetOrCreateCharData's
// result without a null check.
bool is_single_character(const std::wstring& text)
{
    return text.size() == 1 && static_cast<unsigned long>(text[0]) <= 0xFFFF;
}

int channel_of(double value)
{
    // Truncation toward zero, held to the int range so that a hostile factor cannot overflow.
    const double scaled = value * 255.0;
    // Written as a negated comparison so that NaN, for which every ordering test is false, also
    // lands here. NaN gives 0, anything else at or below the limit gives INT32_MIN, and neither
    // reaches the cast, which would be undefined for them.
    if (!(scaled > -2147483648.0))
        return scaled != scaled ? 0 : INT32_MIN;
    if (scaled >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int>(scaled);
}

constexpr const wchar_t* invalid_type = L"Invalid Paramater Type";

} // namespace

FontLayer::FontLayer(FontData* owner) : mFontData(owner) {}

// Written out by hand because the pages are held by unique pointers. The copy shares the image
// with its source but gets pages of its own, so later character commands on one layer leave the
// other alone. A new field must be added here too, or LAYERSETs made on the source are lost in the
// copy.
FontLayer::FontLayer(const FontLayer& other)
    : mFontData(other.mFontData), mRequiredTags(other.mRequiredTags), mExcludedTags(other.mExcludedTags),
      mImage(other.mImage), mDrawMode(other.mDrawMode), mOffsetX(other.mOffsetX), mOffsetY(other.mOffsetY),
      mSpacing(other.mSpacing), mMinPointSize(other.mMinPointSize), mMaxPointSize(other.mMaxPointSize),
      mPointSize(other.mPointSize), mAscent(other.mAscent), mAscentPadding(other.mAscentPadding),
      mHeight(other.mHeight), mDefaultHeight(other.mDefaultHeight), mLineSpacingOffset(other.mLineSpacingOffset),
      mBaseOrder(other.mBaseOrder)
{
    std::copy(std::begin(other.mColorMult), std::end(other.mColorMult), mColorMult);
    std::copy(std::begin(other.mColorAdd), std::end(other.mColorAdd), mColorAdd);
    for (int p = 0; p < PageCount; ++p)
        if (other.mCharData[p])
            mCharData[p] = std::make_unique<Page>(*other.mCharData[p]);
}

// The high byte of the code picks the page and the low byte the entry. When the page does not
// exist, page 0 is read at the same low byte: 0x0141 without page 1 gives the entry of 0x41. The
// result is null for codes above 0xFFFF and when page 0 is missing as well.
const CharData* FontLayer::GetCharData(wchar_t c) const
{
    const unsigned long code = static_cast<unsigned long>(c);
    if (code > 0xFFFF)
        return nullptr;
    const Page* page = mCharData[code >> 8].get();
    if (page == nullptr)
        page = mCharData[0].get();
    return page == nullptr ? nullptr : &(*page)[code & 0xFF];
}

// Unlike GetCharData this never falls back to page 0; it makes the missing page, so a write
// reaches the character's own entry. Null is returned only for codes above 0xFFFF.
CharData* FontLayer::GetOrCreateCharData(wchar_t c)
{
    const unsigned long code = static_cast<unsigned long>(c);
    if (code > 0xFFFF)
        return nullptr;
    std::unique_ptr<Page>& page = mCharData[code >> 8];
    if (!page)
        page = std::make_unique<Page>();
    return &(*page)[code & 0xFF];
}

FontData::FontData() = default;

// The parser's destructor deletes the defines' values.
FontData::~FontData() = default;

// fetch_sub returns the count before the subtraction, so 1 means that the last reference has just
// gone. The object must come from new, and the caller must not touch it afterwards.
void FontData::Release()
{
    if (mRefCount.fetch_sub(1) == 1)
        delete this;
}

// The result says whether a load was attempted, not whether it succeeded: false means the data was
// already loaded, and mInitialized tells how the parse went. The reader, host, error header and
// source path are set before LoadFile because the commands and SetError use them while it runs.
bool FontData::Load(FontHost* app, const std::string& path)
{
    if (mInitialized)
        return false;
    install_pak_reader();
    mApp = app;
    current_command_.clear();
    mFontErrorHeader = "Font Descriptor Error in " + path + "\r\n";
    mSourceFile = path;
    mInitialized = LoadFile(path);
    return true;
}

// Always returns false, so a handler can fail with "return SetError(...)". The base parser gets
// the message in any case; the composed text with file, line and command is shown only when there
// is a host.
bool FontData::SetError(const std::wstring& message)
{
    DescParserW::SetError(message);
    if (mApp != nullptr) {
        std::string text = mFontErrorHeader + narrow_or_marked(message);
        if (!current_command_.empty()) {
            // A command starts at its first character that is not blank: blanks and line feeds left over after
            // the ";" of the command before it belong to no command.
            int line = current_line_;
            std::size_t start = 0;
            for (; start < current_command_.size(); ++start) {
                const wchar_t c = current_command_[start];
                if (c == L'\n')
                    ++line;
                else if (c != L' ' && c != L'\t')
                    break;
            }
            text += PrintfToString(" on Line %d:\r\n\r\n", line) + narrow_or_marked(current_command_.substr(start));
        }
        mApp->ShowErrorMessage(text);
    }
    return false;
}

// A missing name or a list fails without a message, leaving that to the caller; an unknown name
// reports "Undefined Layer" itself. The output is null after every failure.
bool FontData::GetLayer(DataElement* name, FontLayer** out)
{
    *out = nullptr;
    if (name == nullptr || name->is_list_)
        return false;
    const auto found = mFontLayerMap.find(UpperCaseW(text_of(name)));
    if (found == mFontLayerMap.end())
        return SetError(L"Undefined Layer");
    *out = found->second;
    return true;
}

// An integer parameter is read as written: no define, no quotes.
bool FontData::DataToInt(DataElement* element, int* out)
{
    *out = 0;
    return !element->is_list_ && ParseIntW(text_of(element), *out);
}

bool FontData::AddLayer(const std::wstring& name, FontLayer* layer)
{
    // Keys are upper case here and in GetLayer, which makes layer names case-insensitive. On a
    // duplicate the earlier layer keeps the name, and later commands with that name go on changing
    // the earlier one.
    const std::wstring key = UpperCaseW(name);
    if (mFontLayerMap.count(key) != 0) {
        SetError(L"Layer Already Exists");
        return true; // the reading goes on; the layer stays without a name
    }
    mFontLayerMap[key] = layer;
    return true;
}

// A list of characters: the strings of the list, each meant to hold one.
bool FontData::CharList(DataElement* element, std::vector<std::wstring>& out)
{
    return GetStringListArg(*element, out);
}

// One branch per command of the font description on purpose: each is a few lines over the shared argument
// checks (needs, name_param, layer_param), and the commands read as the language's table.
bool FontData::HandleCommand(ListDataElement& command)
{
    std::vector<DataElement*>& params = command.list_;
    const std::wstring name = UpperCaseW(text_of(params[0]));
    const std::size_t count = params.size();
    // The count includes the command word, so needs(3) means two arguments. Each branch calls it
    // before touching params[1] and beyond, which layer_param and the others index without a
    // check.
    auto needs = [&](std::size_t n) { return count == n ? true : SetError(L"Invalid Number of Parameters"); };
    auto name_param = [&](DataElement* element, std::wstring& out) {
        if (element->is_list_)
            return false;
        out = UpperCaseW(text_of(element));
        return true;
    };
    FontLayer* layer = nullptr;
    auto layer_param = [&]() { return GetLayer(params[1], &layer); };

    if (name == L"DEFINE") {
        if (!needs(3))
            return false;
        std::wstring define;
        if (!name_param(params[1], define) || define.empty() || IsLiteral(define))
            return SetError(invalid_type);
        DataElement* value = params[2];
        // AddDefine takes over this pointer, so it must be a fresh object and never part of the
        // command. A list is stored resolved, and a name that is already defined is replaced by a
        // clone of its value, so the new define does not depend on the old one's lifetime.
        DataElement* stored = nullptr;
        if (value->is_list_) {
            auto resolved = std::make_unique<ListDataElement>();
            if (!ResolveList(static_cast<ListDataElement&>(*value), *resolved))
                return SetError(invalid_type);
            stored = resolved.release();
        } else if (const DataElement* existing = FindDefine(text_of(value))) {
            stored = existing->Clone();
        } else {
            stored = value->Clone();
        }
        AddDefine(define, stored);
        return true;
    }
    if (name == L"CREATEHORZSPANRECTLIST") {
        if (!needs(4))
            return false;
        std::wstring define;
        std::vector<int> rect;
        std::vector<int> widths;
        if (!name_param(params[1], define) || !GetIntListArg(*params[2], rect) || rect.size() != 4 ||
            !GetIntListArg(*params[3], widths))
            return SetError(invalid_type);
        auto list = std::make_unique<ListDataElement>();
        // Lays rectangles side by side with a common top and height: from (0, 5, 99, 20) and
        // widths 10 and 12 come (0, 5, 10, 20) and (10, 5, 12, 20). The third number must be
        // present but is not used. The running x is 64 bits wide so that adding up the widths
        // cannot overflow an int.
        long long x = rect[0];
        for (int width : widths) {
            auto entry = new ListDataElement;
            list->list_.push_back(entry);
            for (long long v :
                 {x, static_cast<long long>(rect[1]), static_cast<long long>(width), static_cast<long long>(rect[3])})
                entry->list_.push_back(new SingleDataElementW(PrintfToWString(L"%d", static_cast<int>(v))));
            x += width;
        }
        AddDefine(define, list.release());
        return true;
    }
    if (name == L"SETDEFAULTPOINTSIZE") {
        if (!needs(2))
            return false;
        int size = 0;
        if (!DataToInt(params[1], &size))
            return SetError(invalid_type);
        mDefaultPointSize = size;
        return true;
    }
    if (name == L"CREATELAYER") {
        if (!needs(2))
            return false;
        std::wstring layer_name;
        if (!name_param(params[1], layer_name))
            return SetError(invalid_type);
        // The map stores the address of this element, so the container must keep its elements in
        // place as it grows.
        mFontLayerList.emplace_back(this);
        return AddLayer(layer_name, &mFontLayerList.back());
    }
    if (name == L"CREATELAYERFROM") {
        if (!needs(3))
            return false;
        std::wstring layer_name;
        FontLayer* source = nullptr;
        if (!name_param(params[1], layer_name) || !GetLayer(params[2], &source))
            return SetError(invalid_type);
        // The copy takes the source's state as it is at this point in the file; later commands on
        // the source do not reach it.
        mFontLayerList.emplace_back(*source);
        return AddLayer(layer_name, &mFontLayerList.back());
    }

    // Every other command works on the layer named by its second element.
    struct LayerInt {
        const wchar_t* name;
        int FontLayer::*field;
    };
    // Commands that only store one integer in a layer are rows of this table, matched by name and
    // written through a pointer to member. Another of that kind needs a row, not a branch.
    static const LayerInt layer_ints[] = {
        {L"LAYERSETPOINTSIZE", &FontLayer::mPointSize},
        {L"LAYERSETDEFAULTHEIGHT", &FontLayer::mDefaultHeight},
        {L"LAYERSETASCENT", &FontLayer::mAscent},
        {L"LAYERSETASCENTPADDING", &FontLayer::mAscentPadding},
        {L"LAYERSETLINESPACINGOFFSET", &FontLayer::mLineSpacingOffset},
        {L"LAYERSETSPACING", &FontLayer::mSpacing},
        {L"LAYERSETBASEORDER", &FontLayer::mBaseOrder},
        {L"LAYERSETDRAWMODE", &FontLayer::mDrawMode},
    };
    for (const LayerInt& entry : layer_ints) {
        if (name != entry.name)
            continue;
        if (!needs(3))
            return false;
        int value = 0;
        if (!layer_param() || !DataToInt(params[2], &value))
            return SetError(invalid_type);
        // The draw mode is the one field here with a restricted range: only 0 and 1 are accepted.
        if (entry.field == &FontLayer::mDrawMode && value != 0 && value != 1)
            return SetError(invalid_type);
        layer->*entry.field = value;
        return true;
    }
    if (name == L"LAYERREQUIRETAGS" || name == L"LAYEREXCLUDETAGS") {
        if (!needs(3))
            return false;
        std::vector<std::wstring> tags;
        if (!layer_param() || !GetStringListArg(*params[2], tags))
            return SetError(invalid_type);
        // Tags are added to those already there, including any inherited through CREATELAYERFROM;
        // a second command does not replace the first.
        std::vector<std::wstring>& into = name == L"LAYERREQUIRETAGS" ? layer->mRequiredTags : layer->mExcludedTags;
        for (const std::wstring& tag : tags)
            into.push_back(UpperCaseW(tag));
        return true;
    }
    if (name == L"LAYERPOINTRANGE") {
        if (!needs(4))
            return false;
        int low = 0;
        int high = 0;
        // Both bounds are parsed before either is stored, so a bad second number leaves the old
        // range whole.
        if (!layer_param() || !DataToInt(params[2], &low) || !DataToInt(params[3], &high))
            return SetError(invalid_type);
        layer->mMinPointSize = low;
        layer->mMaxPointSize = high;
        return true;
    }
    if (name == L"LAYERSETIMAGE") {
        if (!needs(3))
            return false;
        if (!layer_param())
            return SetError(invalid_type);
        return LayerSetImage(layer, params[2]);
    }
    if (name == L"LAYERSETCOLORMULT" || name == L"LAYERSETCOLORADD") {
        if (!needs(3))
            return false;
        std::vector<double> values;
        if (!layer_param() || !GetDoubleListArg(*params[2], values) || values.size() != 4)
            return SetError(invalid_type);
        int* into = name == L"LAYERSETCOLORMULT" ? layer->mColorMult : layer->mColorAdd;
        // The factors (1, 1, 1, 0.5) are stored as 255, 255, 255, 127.
        for (int i = 0; i < 4; ++i)
            into[i] = channel_of(values[static_cast<std::size_t>(i)]);
        return true;
    }
    if (name == L"LAYERSETOFFSET") {
        if (!needs(3))
            return false;
        std::vector<int> offset;
        if (!layer_param() || !GetIntListArg(*params[2], offset) || offset.size() != 2)
            return SetError(invalid_type);
        layer->mOffsetX = offset[0];
        layer->mOffsetY = offset[1];
        return true;
    }
    if (name == L"LAYERSETCHARWIDTHS" || name == L"LAYERSETCHARORDERS" || name == L"LAYERSETCHAROFFSETS" ||
        name == L"LAYERSETIMAGEMAP") {
        if (!needs(4))
            return false;
        return LayerCharCommand(name, command);
    }
    if (name == L"LAYERSETKERNINGPAIRS") {
        if (!needs(4))
            return false;
        if (!layer_param())
            return SetError(invalid_type);
        return LayerSetKerningPairs(layer, params[2], params[3]);
    }
    return SetError(L"Unknown Command");
}

// Finds the image file relative to the descriptor, not to the working directory. A name with a
// colon as its second character counts as a full path and is used as written, as is any name when
// the descriptor's path has no directory part.
bool FontData::LayerSetImage(FontLayer* layer, DataElement* element)
{
    std::wstring file;
    if (!GetStringArg(*element, file))
        return SetError(invalid_type);
    const std::string name = narrow_or_marked(file);
    const std::string directory = GetDirectoryPart(mSourceFile, false);
    std::string path = name;
    if (!(name.size() >= 2 && name[1] == ':') && !directory.empty())
        path = ResolvePath(name, directory);

    // The key is the resolved path, so layers naming the same file share one image and the host is
    // asked once. Failed loads are not stored, so a later command tries again.
    if (const auto cached = mImageMap.find(path); cached != mImageMap.end()) {
        layer->mImage = cached->second;
        return true;
    }
    std::shared_ptr<Image> image = mApp != nullptr ? mApp->GetImageByPath(path, true) : nullptr;
    if (!image)
        return SetError(L"Failed to Load Image");
    layer->mImage = image;
    mImageMap[path] = image;
    return true;
}

// The four per-character commands: layer, characters, values (item i for character i).
bool FontData::LayerCharCommand(const std::wstring& name, ListDataElement& command)
{
    // Works in two passes: the values are first read into ints (widths, orders) or lists (image
    // rectangles, offsets) and matched against the characters, then written. A malformed value
    // list or a count mismatch therefore leaves the layer unchanged.
    std::vector<DataElement*>& params = command.list_;
    FontLayer* layer = nullptr;
    std::vector<std::wstring> chars;
    if (!GetLayer(params[1], &layer) || !CharList(params[2], chars))
        return SetError(invalid_type);

    const bool image_map = name == L"LAYERSETIMAGEMAP";
    const bool offsets = name == L"LAYERSETCHAROFFSETS";
    std::vector<int> ints;
    std::vector<std::vector<int>> lists;
    if (image_map || offsets) {
        ListDataElement items;
        if (!GetListArg(*params[3], items))
            return SetError(invalid_type);
        for (DataElement* item : items.list_) {
            std::vector<int> values;
            if (!item->is_list_ || !GetIntListArg(*item, values))
                return SetError(invalid_type);
            lists.push_back(std::move(values));
        }
    } else if (!GetIntListArg(*params[3], ints)) {
        return SetError(invalid_type);
    }
    const std::size_t values = image_map || offsets ? lists.size() : ints.size();
    if (values != chars.size())
        return SetError(L"List Size Mismatch");
    // The rectangles are checked against the image's size below, so LAYERSETIMAGE must come first
    // for this layer or for the one it was copied from.
    if (image_map && !layer->mImage)
        return SetError(L"Layer image not set");

    // A malformed item is skipped and the rest are still applied; the error is reported once at
    // the end. A rectangle outside the image is stricter: it stops the command at once, keeping
    // the entries already written.
    bool invalid = false;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (!is_single_character(chars[i]) ||
            ((image_map && lists[i].size() != 4) || (offsets && lists[i].size() != 2))) {
            invalid = true;
            continue;
        }
        const wchar_t c = chars[i][0];
        if (image_map) {
            const std::vector<int>& r = lists[i];
            // The sums are 64 bits wide because two large ints could overflow and slip past the
            // test. The far edge may touch the image's edge: x 90 with width 10 fits an image 100
            // wide, width 11 does not.
            const long long right = static_cast<long long>(r[0]) + r[2];
            const long long bottom = static_cast<long long>(r[1]) + r[3];
            // A rectangle of negative size would reach outside the image as surely as one past its edge.
            if (r[0] < 0 || r[1] < 0 || r[2] < 0 || r[3] < 0 || right > layer->mImage->GetWidth() ||
                bottom > layer->mImage->GetHeight())
                return SetError(L"Image rectangle out of bounds");
            layer->GetOrCreateCharData(c)->mImageRect = Rect(r[0], r[1], r[2], r[3]);
        } else if (offsets) {
            CharData* entry = layer->GetOrCreateCharData(c);
            entry->mOffsetX = lists[i][0];
            entry->mOffsetY = lists[i][1];
        } else if (name == L"LAYERSETCHARWIDTHS") {
            layer->GetOrCreateCharData(c)->mWidth = ints[i];
        } else {
            layer->GetOrCreateCharData(c)->mOrder = ints[i];
        }
    }
    if (image_map) {
        // The default height becomes the largest rectangle height plus vertical offset over all
        // the layer's characters, not just those in this command: height 20 with offset 3 counts
        // as 23. It replaces an earlier LAYERSETDEFAULTHEIGHT, and offsets set after this command
        // are not taken into account until the next image map.
        long long tallest = 0;
        for (const auto& page : layer->mCharData)
            if (page)
                for (const CharData& entry : *page)
                    tallest = std::max(tallest, static_cast<long long>(entry.mImageRect.height) + entry.mOffsetY);
        layer->mDefaultHeight = static_cast<int>(std::min<long long>(tallest, INT32_MAX));
    }
    return invalid ? SetError(invalid_type) : true;
}

// Stores each value in the first character's entry under the second character: the pair "AV" with
// -2 puts -2 at V in the entry of A. The counts must match before anything is written.
bool FontData::LayerSetKerningPairs(FontLayer* layer, DataElement* pairs_element, DataElement* values_element)
{
    std::vector<std::wstring> pairs;
    std::vector<int> values;
    if (!GetStringListArg(*pairs_element, pairs) || !GetIntListArg(*values_element, values))
        return SetError(invalid_type);
    if (pairs.size() != values.size())
        return SetError(L"List Size Mismatch");
    bool invalid = false;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const std::wstring& pair = pairs[i];
        if (pair.size() != 2 || static_cast<unsigned long>(pair[0]) > 0xFFFF ||
            static_cast<unsigned long>(pair[1]) > 0xFFFF) {
            invalid = true;
            continue;
        }
        // The page exists once a width, order, offset or image map command has touched a character
        // with the same high byte, so those commands belong before the kerning. Pairs stored
        // before the loop ends here are kept.
        const unsigned long first = static_cast<unsigned long>(pair[0]);
        // Kerning needs the first character's page; the command ends quietly at the first pair without one.
        if (!layer->HasPage(static_cast<int>(first >> 8)))
            return true;
        // Only the low 8 bits are kept and read as signed, so the usable range is -128 to 127; 200
        // would be stored as -56.
        layer->GetOrCreateCharData(pair[0])->mKerningOffsets[pair[1]] =
            static_cast<signed char>(static_cast<unsigned char>(values[i] & 0xFF));
    }
    return invalid ? SetError(invalid_type) : true;
}

} // namespace Kite
