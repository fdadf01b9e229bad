#pragma once
// The eight reader-writer locks of the group resource manager. They are process-wide: every manager shares them.
//
// Each guards one table. No code path holds two at once except in these orders: loading then thread-state
// (marking an urgent loader), cache then dependency (the report at stop), urgent then cache then request
// (turning waiting groups into urgent jobs).
#include <boost/thread/locks.hpp>
#include <boost/thread/shared_mutex.hpp>

namespace oxlin::resources::locks {

using Lock = boost::shared_mutex;
using Shared = boost::shared_lock<Lock>;
using Exclusive = boost::unique_lock<Lock>;

Lock& request();      // requests
Lock& thread_state(); // thread states
Lock& job();          // normal jobs
Lock& urgent();       // urgent jobs, waiting groups, urgent total and done, catalogue load times
Lock& cache();        // cache
Lock& loading();      // keys being loaded now
Lock& dependency();   // dependencies
Lock& load_time();    // this run's load times

} // namespace oxlin::resources::locks
