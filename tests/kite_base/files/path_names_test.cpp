/*
 * Splits paths into folder, file name and stem, with "/" and "\" accepted side by side. The folder
 * keeps its trailing separator, so folder and file name joined give the path back.
 */
#include <gtest/gtest.h>

#include "kite_base/files/path_names.h"

namespace {

using namespace oxlin::kite;

TEST(PathNames, SplitsAtTheLastSeparatorOfEitherKind)
{
    struct Case {
        const char* path;
        const char* directory;
        const char* file_name;
        const char* stem;
    };
    // Only the last "." of the file name ends the stem: "tree.v2.a3d" gives "tree.v2", while
    // "data.d/tree" has no extension to drop.
    const Case cases[] = {
        {"data\\anim\\tree.a3d", "data\\anim\\", "tree.a3d", "tree"},
        {"data/anim\\tree.a3d", "data/anim\\", "tree.a3d", "tree"},
        {"data\\anim/tree.v2.a3d", "data\\anim/", "tree.v2.a3d", "tree.v2"},
        {"tree.a3d", "", "tree.a3d", "tree"},
        {"tree", "", "tree", "tree"},
        {"data.d/tree", "data.d/", "tree", "tree"}, // a "." in a folder is not an extension
        {"data/", "data/", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(path_directory(c.path), c.directory);
        EXPECT_EQ(path_file_name(c.path), c.file_name);
        EXPECT_EQ(path_stem(c.path), c.stem);
    }
    // The frame data of an animation lies beside it.
    const std::string a3d = "data\\anim\\tree.a3d";
    EXPECT_EQ(path_directory(a3d) + path_stem(a3d) + "_anim.dat", "data\\anim\\tree_anim.dat");
}

} // namespace
