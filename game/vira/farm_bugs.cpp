/*
 * Keeps the maker in a function-local static, so it exists whichever static initialiser asks
 * first; make throws while it is empty.
 */
#include "game/vira/farm_bugs.h"

#include <stdexcept>

namespace oxlin::brackenfold {

FarmBugs::Maker& FarmBugs::maker()
{
    static Maker maker;
    return maker;
}

std::unique_ptr<FarmBugs> FarmBugs::make(Vira* farm)
{
    if (!maker())
        throw std::logic_error("a farm without bugs: the program was built without the bugs' room");
    return maker()(farm);
}

} // namespace oxlin::brackenfold
