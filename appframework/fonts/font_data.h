#pragma once
// What one font descriptor file describes: named values (defines), and the font layers built by its commands,
// each an image of glyphs with per-character rectangles, widths, offsets, kerning and drawing orders plus the
// layer-wide metrics, colours and the point sizes and tags under which image fonts use it.
//
// Characters are 16-bit: a layer keeps 256 pages of 256 characters; characters above U+FFFF are refused by the
// commands and have no entry.
#include <array>
#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "appframework/image/image.h"
#include "appframework/base/rect.h"
#include "oxlin/utils/descriptor_parser.h"

namespace Kite {

class FontData;
class FontHost;

class CharData {
public:
    virtual ~CharData() = default;

    Rect mImageRect;
    int mOffsetX = 0;
    int mOffsetY = 0;
    // Added to the advance when this character is followed by the key.
    std::map<wchar_t, signed char> mKerningOffsets;
    int mWidth = 0;
    int mOrder = 0;
};

class FontLayer {
public:
    static constexpr int PageCount = 256;
    static constexpr int PageSize = 256;
    using Page = std::array<CharData, PageSize>;

    explicit FontLayer(FontData* owner);
    // Copies every field and every page deeply; shares the image.
    FontLayer(const FontLayer& other);
    FontLayer& operator=(const FontLayer&) = delete;
    virtual ~FontLayer() = default;

    bool HasPage(int page) const { return page >= 0 && page < PageCount && mCharData[page] != nullptr; }
    // The entry of a character: its own page, else the same index of page 0; null when neither page exists or
    // the character lies above U+FFFF.
    const CharData* GetCharData(wchar_t c) const;
    // The entry of a character, its page made when missing; null above U+FFFF.
    CharData* GetOrCreateCharData(wchar_t c);

    FontData* mFontData;
    std::vector<std::wstring> mRequiredTags;
    std::vector<std::wstring> mExcludedTags;
    std::array<std::unique_ptr<Page>, PageCount> mCharData;
    int mColorMult[4] = {255, 255, 255, 255}; // r, g, b, a
    int mColorAdd[4] = {0, 0, 0, 0};
    std::shared_ptr<Image> mImage;
    int mDrawMode = -1;
    int mOffsetX = 0;
    int mOffsetY = 0;
    int mSpacing = 0;
    int mMinPointSize = -1;
    int mMaxPointSize = -1;
    int mPointSize = 0;
    int mAscent = 0;
    int mAscentPadding = 0;
    int mHeight = 0;
    int mDefaultHeight = 0;
    int mLineSpacingOffset = 0;
    int mBaseOrder = 0;
};

class FontData : public DescParserW {
public:
    FontData();
    ~FontData() override;

    // Reads the descriptor (once: false at once when already loaded); true otherwise, success being the loaded
    // flag. Errors go to the application's error pop-up; a null application shows nothing.
    bool Load(FontHost* app, const std::string& path);
    bool HandleCommand(ListDataElement& command) override;
    // Reports the error with the file and the line of the command; returns false.
    bool SetError(const std::wstring& message) override;
    // The layer of the name; false for a list (no report) or an unknown name ("Undefined Layer").
    bool GetLayer(DataElement* name, FontLayer** out);

    // Shared by image fonts: the last Release deletes the font data.
    void AddRef() { mRefCount.fetch_add(1); }
    void Release();
    int GetRefCount() const { return mRefCount.load(); }

    bool IsLoaded() const { return mInitialized; }
    const std::string& GetSourcePath() const { return mSourceFile; }
    const std::map<std::wstring, DataElement*>& GetDefines() const { return defines_; }

    bool mInitialized = false;
    // Changed by the loader threads that make fonts and by the main thread that lets them go.
    std::atomic<int> mRefCount{0};
    FontHost* mApp = nullptr;
    int mDefaultPointSize = 0;
    std::map<std::string, std::shared_ptr<Image>> mImageMap;
    std::list<FontLayer> mFontLayerList;
    std::map<std::wstring, FontLayer*> mFontLayerMap;
    std::string mSourceFile;
    std::string mFontErrorHeader;

private:
    bool DataToInt(DataElement* element, int* out);
    bool AddLayer(const std::wstring& name, FontLayer* layer);
    bool CharList(DataElement* element, std::vector<std::wstring>& out);
    bool LayerCharCommand(const std::wstring& name, ListDataElement& command);
    bool LayerSetImage(FontLayer* layer, DataElement* element);
    bool LayerSetKerningPairs(FontLayer* layer, DataElement* pairs, DataElement* values);
};

} // namespace Kite
