#include "resources/grm/locks.h"

namespace oxlin::resources::locks {

namespace {
// Made on first use, so a manager built during static initialisation finds them.
struct All {
    Lock request, thread_state, job, urgent, cache, loading, dependency, load_time;
};
All& all()
{
    static All locks;
    return locks;
}
} // namespace

Lock& request() { return all().request; }
Lock& thread_state() { return all().thread_state; }
Lock& job() { return all().job; }
Lock& urgent() { return all().urgent; }
Lock& cache() { return all().cache; }
Lock& loading() { return all().loading; }
Lock& dependency() { return all().dependency; }
Lock& load_time() { return all().load_time; }

} // namespace oxlin::resources::locks
