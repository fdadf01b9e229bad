#pragma once
// The errors by which the readers refuse bad input: the maker's exceptions and the standard runtime and domain
// errors they throw through their error paths. Anything else escaping a reader (a bad allocation, an index out of
// range, a length error) is a fault the harness must report, so it is left to escape.
#include <stdexcept>

#include "oxlin/core/exception.h"

namespace ox_fuzz {

template <class Read>
void refusing(Read&& read)
{
    try {
        read();
    } catch (const oxlin::Exception&) {
    } catch (const std::runtime_error&) {
    } catch (const std::domain_error&) {
    }
}

} // namespace ox_fuzz
