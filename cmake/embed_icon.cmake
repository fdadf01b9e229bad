# Writes a C++ file that carries a PNG picture as the executable's icon resource of the given id:
#   cmake -DINPUT=<png> -DOUTPUT=<cpp> -DID=<resource id> -P embed_icon.cmake
# The file is only replaced when its text changes, so an unchanged picture rebuilds nothing.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
if(digits EQUAL 0)
  message(FATAL_ERROR "embed_icon: ${INPUT} is empty")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    "
       bytes "${bytes}")
get_filename_component(name ${INPUT} NAME)
set(text "// Generated from ${name} by cmake/embed_icon.cmake: the program's icon resource ${ID}.
#include \"platform/module/resources.h\"

namespace {

const unsigned char icon_bytes[] = {
    ${bytes}
};

const bool registered = platform::register_resource(platform::RT_ICON_PNG, ${ID}, icon_bytes, sizeof icon_bytes);

} // namespace
")
file(CONFIGURE OUTPUT ${OUTPUT}.new CONTENT "${text}" @ONLY)
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
