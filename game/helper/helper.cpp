#include "game/helper/helper.h"

namespace oxlin::brackenfold {

Helper::Helper() = default;
Helper::~Helper() = default;

} // namespace oxlin::brackenfold
