#pragma once
// The version-resource library "version.dll", as a table of this process (platform/module/loader.h) with
// GetFileVersionInfoSizeA, GetFileVersionInfoA and VerQueryValueA.
//
// Linux executables carry no version resource. The executable of this process answers one string, the product
// version the build compiles in, under "\StringFileInfo\040904B0\ProductVersion" (the path compared without
// regard to case, either slash); any other file has no version resource. The block is our own: a tag and the
// text, read back only by VerQueryValueA.
#include <string>

namespace platform {

// The product version the executable answers.
std::string executable_product_version();

} // namespace platform
