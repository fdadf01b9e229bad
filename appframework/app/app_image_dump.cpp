// Developer aids over the images in memory: numbered screenshots of the widgets' drawing, the image dump (an
// HTML page listing every live memory image by the memory it holds, with each image and a thumbnail beside it)
// and the "Video Stats" box of texture memory by format.
//
// The set of live images is shared with loader threads, so it is walked under the drawing interface's lock; the
// dump keeps the lock until every image is written, so that none is destroyed under it. Byte totals are kept in
// 64 bits: the images of a long session can hold more than an int counts.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <vector>

#include "appframework/app/kite_app_base.h"
#include "appframework/base/crit_sect_lock.h"
#include "appframework/codecs/image_files.h"
#include "appframework/d3d/d3d_interface.h"
#include "appframework/d3d/texture_data.h"
#include "appframework/image/graphics.h"
#include "appframework/sound/sound_manager.h"
#include "appframework/widgets/widget_manager.h"
#include "oxlin/utils/path_utils.h"

namespace Kite {

namespace {

// Decimal digits grouped by "," in threes.
std::string group_thousands(std::uint64_t value)
{
    // Copied forward into a new string rather than inserted in place: GCC 12 at -O3 takes the in-place insert for
    // a copy of unbounded size and fails -Werror=stringop-overflow on it.
    const std::string digits = std::to_string(value);
    std::string grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three; the test on i
        // keeps one from leading the number. For 1234567 that happens at i = 1 (six left) and i =
        // 4 (three left), giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped.push_back(',');
        grouped.push_back(digits[i]);
    }
    return grouped;
}

// An unlisted kind, including the 0 that stands for no texture, gives an empty string and not
// null, so the result can go straight into text.
const char* format_name(int kind)
{
    switch (kind) {
    case 1:
        return "A8R8G8B8";
    case 2:
        return "A4R4G4B4";
    case 4:
        return "R5G6B5";
    case 8:
        return "Palette8";
    default:
        return "";
    }
}

// The pixels of a memory image as the codecs take them (a copy: the codec image owns its pixels).
bool write_image(MemoryImage& image, const std::string& path, bool jpeg)
{
    // Both refusals come before the allocation. The dump relies on the false result to skip the
    // thumbnail of an image without pixels.
    if (image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return false;
    const std::uint32_t* bits = image.GetBits();
    if (bits == nullptr)
        return false;
    ImageLib::Image out;
    out.width = image.GetWidth();
    out.height = image.GetHeight();
    const std::size_t n = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
    out.pixels = new std::uint32_t[n];
    std::copy(bits, bits + n, out.pixels);
    return jpeg ? ImageLib::WriteJPEGImage(path, out, 80) : ImageLib::WritePNGImage(path, out);
}

// What one image holds, by kind of memory.
struct ImageFigures {
    // All figures are in bytes except texture_format, which total() leaves out. The dump also uses
    // one of these, with a null image, to add up the columns.
    MemoryImage* image = nullptr;
    std::uint64_t bits = 0;
    std::uint64_t packed = 0;
    std::uint64_t palette = 0;
    std::uint64_t texture = 0;
    int texture_format = 0;
    std::uint64_t native_alpha = 0;
    std::uint64_t rl_alpha = 0;
    std::uint64_t rl_additive = 0;
    std::uint64_t total() const { return bits + packed + palette + texture + native_alpha + rl_alpha + rl_additive; }
};

std::string size_cell(const char* label, std::uint64_t size, const char* extra = nullptr)
{
    // A zero size gives a blank cell, so the columns stay aligned while only the memory an image
    // really holds stands out. A size of 4096 labelled mBits reads "mBits", then "4,096" on the
    // next line.
    if (size == 0)
        return "<TD>&nbsp;</TD>";
    std::string cell = std::string("<TD>") + label + "<BR>";
    if (extra != nullptr)
        cell += std::string(extra) + "<BR>";
    return cell + group_thousands(size) + "</TD>";
}

std::string flag_cell(const char* label, bool on)
{
    return on ? std::string("<TD>") + label + "</TD>" : "<TD>&nbsp;</TD>";
}

std::string total_cell(std::uint64_t size)
{
    return size == 0 ? "<TD>&nbsp;</TD>" : "<TD>" + group_thousands(size) + "</TD>";
}

// Every file "<prefix>%d.png" of the folder gives its number; the largest, or 0.
int largest_number(const std::string& folder, const char* prefix)
{
    int largest = 0;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((folder + "*.png").c_str(), &found);
    // A missing folder or one without PNG files ends here, so the first screenshot gets number 1.
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    const std::string format = std::string(prefix) + "%d.png";
    do {
        int n = 0;
        // The result is 1 as soon as the prefix and a number have matched; the ".png" after the
        // number does not affect it, and the search mask already demands that ending. Names are
        // compared as numbers: with image7.png and image12.png the answer is 12, where sorting by
        // name would put image7 last.
        if (std::sscanf(found.cFileName, format.c_str(), &n) == 1)
            largest = std::max(largest, n);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return largest;
}

} // namespace

int KiteAppBase::ImageTextureMemory(MemoryImage* image, int* format_kind)
{
    const TextureData* data = image->mTextureData;
    *format_kind = data != nullptr ? data->mFormatKind : 0;
    return data != nullptr ? data->mTextureMemory : 0;
}

void KiteAppBase::SaveScreenshot()
{
    MemoryImage image(this);
    image.Create(mWidth, mHeight);
    image.Clear();
    {
        // The inner block ends the Graphics object before the image it draws on is read and
        // written out.
        Graphics g(&image);
        mWidgetManager->DrawWidgetsTo(&g);
    }
    const std::string folder = mAppDataFolder + "_screenshots";
    // The folder has to exist before the file is written. The search below takes it with a
    // trailing slash because the mask is appended directly to it.
    SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    const std::string path = folder + "/image" + std::to_string(largest_number(folder + "/", "image") + 1) + ".png";
    write_image(image, path, false);
    // The time the file took is not caught up by the updates.
    reset_timing();
}

void KiteAppBase::WriteImageDump()
{
    const std::string folder = mAppDataFolder + "_dump";
    // The previous dump goes first: files are numbered from 0 again, and leftovers from a longer
    // dump would otherwise mix with the new ones.
    DeleteTree(folder);
    SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    std::ofstream page(folder + "/imagelist.html", std::ios::binary);
    if (!page)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char clock_text[64];
    asctime_r(&local, clock_text);
    page << "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>" << clock_text << "</B></FONT><BR>\n";

    // Held through a pointer because there may be no drawing interface, and so no lock to take. It
    // is declared at function level so that it lasts through the image loop at the end.
    std::unique_ptr<CritSectLock> lock;
    if (mD3DInterface != nullptr)
        lock = std::make_unique<CritSectLock>(mD3DInterface->mCritSect);
    // A snapshot of the set. The page and the files are both made from this list, so the
    // thumbnails created later cannot turn up in it.
    std::vector<ImageFigures> images;
    for (MemoryImage* image : mMemoryImageSet) {
        ImageFigures f;
        f.image = image;
        // Negative sizes are clamped before the conversion to unsigned, where they would turn into
        // huge values. The product is formed in 64 bits.
        const std::uint64_t area = static_cast<std::uint64_t>(std::max(image->GetWidth(), 0)) *
                                   static_cast<std::uint64_t>(std::max(image->GetHeight(), 0));
        if (image->HasBits())
            f.bits = area * 4;
        // One byte for each pixel plus a fixed 1024: a 64 by 64 image counts 4096 + 1024 = 5120
        // bytes.
        if (image->IsPalettized())
            f.palette = area + 1024;
        if (image->mNativeAlphaData)
            f.native_alpha = image->IsPalettized() ? 1024 : area * 4;
        // The two RL figures are estimates from the image's area, one byte a pixel, not the
        // measured length of the data.
        if (image->mRLAlphaData)
            f.rl_alpha = area;
        if (image->mRLAdditiveData)
            f.rl_additive = area;
        if (image->HasCompressedBits())
            f.packed = static_cast<std::uint64_t>(std::max(image->mCompressedSize, 0));
        // The call also fills in texture_format, which later labels the Texture cell.
        f.texture = static_cast<std::uint64_t>(std::max(ImageTextureMemory(image, &f.texture_format), 0));
        images.push_back(f);
    }
    // Largest holder first; images of equal size keep the order of the set. The order must not
    // change after this, because the position in the list becomes the number in the file names.
    std::stable_sort(images.begin(), images.end(),
                     [](const ImageFigures& a, const ImageFigures& b) { return a.total() > b.total(); });

    ImageFigures sum;
    std::uint64_t grand = 0;
    for (const ImageFigures& f : images) {
        sum.bits += f.bits;
        sum.packed += f.packed;
        sum.palette += f.palette;
        sum.texture += f.texture;
        sum.native_alpha += f.native_alpha;
        sum.rl_alpha += f.rl_alpha;
        sum.rl_additive += f.rl_additive;
        grand += f.total();
    }
    page << "Total Image Allocation: " << group_thousands(grand) << " bytes<BR>";
    page << "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>";
    char name[32];
    for (std::size_t i = 0; i < images.size(); ++i) {
        const ImageFigures& f = images[i];
        MemoryImage* image = f.image;
        page << "<TR>";
        // The same position and format are used when the files are written, so the links match:
        // the eighth row points to img0007.png and thumb0007.jpg.
        std::snprintf(name, sizeof name, "%04d", static_cast<int>(i));
        page << "<TD><A HREF=img" << name << ".png><IMG SRC=thumb" << name << ".jpg WIDTH=64 HEIGHT=64></A></TD>";
        page << "<TD ALIGN=RIGHT>" << image->GetWidth() << " x " << image->GetHeight() << "<BR>"
             << group_thousands(f.total()) << " bytes</TD>";
        page << size_cell("mBits", f.bits) << size_cell("PackedMemory", f.packed) << size_cell("Palletized", f.palette)
             << size_cell("Texture", f.texture, format_name(f.texture_format));
        page << flag_cell("Volatile", image->mIsVolatile) << flag_cell("Forced", image->IsModeForced())
             << flag_cell("HasAlpha", image->HasAlpha()) << flag_cell("HasTrans", image->HasTransparency());
        page << size_cell("NativeAlpha", f.native_alpha) << size_cell("RLAlpha", f.rl_alpha)
             << size_cell("RLAdditive", f.rl_additive);
        page << "</TR>\n";
    }
    page << "<TR><TD>Totals</TD><TD ALIGN=RIGHT>" << group_thousands(grand) << " bytes</TD>" << total_cell(sum.bits)
         << total_cell(sum.packed) << total_cell(sum.palette) << total_cell(sum.texture);
    // Blank cells under the four flag columns keep the alpha sums beneath their own columns. A
    // column added to the image rows needs a counterpart in this row.
    for (int flag = 0; flag < 4; ++flag)
        page << "<TD>&nbsp;</TD>";
    page << total_cell(sum.native_alpha) << total_cell(sum.rl_alpha) << total_cell(sum.rl_additive) << "</TR>\n";
    page << "</TABLE></CENTER></BODY></HTML>";
    // The page is complete on disk before the slower work of encoding the images begins.
    page.close();

    for (std::size_t i = 0; i < images.size(); ++i) {
        MemoryImage* image = images[i].image;
        std::snprintf(name, sizeof name, "%04d", static_cast<int>(i));
        // A skipped image still uses up its number, so the files after it keep matching their
        // rows.
        if (!write_image(*image, folder + "/img" + name + ".png", false))
            continue;
        MemoryImage thumb(this);
        thumb.Create(64, 64);
        thumb.Clear();
        const Rect whole(0, 0, 64, 64);
        // The whole image is stretched onto the 64 by 64 square that the page shows, without
        // keeping its proportions: 640 by 480 is squeezed more across than down, and a smaller
        // image is enlarged.
        thumb.StretchBlt(image, whole, Rect(0, 0, image->GetWidth(), image->GetHeight()), whole, Color(255, 255, 255),
                         3, false);
        write_image(thumb, folder + "/thumb" + name + ".jpg", true);
    }
}

void KiteAppBase::ShowVideoStats()
{
    // Indexed directly by format kind, whose largest value is 8; the slots between the four known
    // kinds stay unused.
    int counts[9] = {};
    std::uint64_t bytes[9] = {};
    std::uint64_t texture_total = 0;
    std::uint64_t packed = 0;
    std::uint64_t unpacked = 0;
    int num_images = 0;
    {
        // The lock covers only the counting. The inner block releases it before the message box
        // opens, so loader threads are not held up while the box is shown.
        std::unique_ptr<CritSectLock> lock;
        if (mD3DInterface != nullptr)
            lock = std::make_unique<CritSectLock>(mD3DInterface->mCritSect);
        for (MemoryImage* image : mMemoryImageSet) {
            ++num_images;
            int kind = 0;
            const std::uint64_t size = static_cast<std::uint64_t>(std::max(ImageTextureMemory(image, &kind), 0));
            texture_total += size;
            // The check also keeps the index within the arrays. A texture of another kind counts
            // in the total but in no format line, so the lines can add up to less than the total.
            if (kind == 1 || kind == 2 || kind == 4 || kind == 8) {
                ++counts[kind];
                bytes[kind] += size;
            }
            if (image->HasCompressedBits())
                packed += static_cast<std::uint64_t>(std::max(image->mCompressedSize, 0));
            if (image->HasBits())
                unpacked += static_cast<std::uint64_t>(std::max(image->GetWidth(), 0)) *
                            static_cast<std::uint64_t>(std::max(image->GetHeight(), 0)) * 4;
        }
    }
    // Whole kilobytes, rounded down: 1535 bytes show as 1. Each sum is divided only once complete,
    // so small images are not lost one by one.
    const auto kb = [](std::uint64_t n) { return group_thousands(n / 1024); };
    char line[160];
    std::string text = "3D-Mode is On (3D is Recommended on this system)\r\n";
    text += "VSyncUpdates is Off\r\n\r\n";
    std::snprintf(line, sizeof line, "Num Images: %d\r\n", num_images);
    text += line;
    std::snprintf(line, sizeof line, "Num Sounds: %d\r\n",
                  mSoundManager != nullptr ? mSoundManager->GetNumSounds() : 0);
    text += line;
    text += "Texture Memory: " + kb(texture_total) + " KB\r\n";
    text += "Usage memmory:\n";
    for (int kind : {1, 2, 4, 8}) {
        std::snprintf(line, sizeof line, "%s: %d - %s KB\r\n", format_name(kind), counts[kind],
                      kb(bytes[kind]).c_str());
        text += line;
    }
    text += "Texture Packed Memory: " + kb(packed) + " KB\r\n";
    text += "Texture UnPacked Memory: " + kb(unpacked) + " KB\r\n";
    ShowMessageBox(text, std::string("Video Stats"), 0);
}

} // namespace Kite
