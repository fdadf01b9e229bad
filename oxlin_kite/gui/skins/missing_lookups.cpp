/*
 * Records failed lookups behind one mutex: a set of kind and name pairs tells a first miss from a
 * repeat, and a list beside it keeps the first ones in order. Table misses are folded into an
 * ordinary note, and readers get a copy of the list.
 */
#include "oxlin_kite/gui/skins/missing_lookups.h"

#include <mutex>
#include <set>

#include "oxlin/core/log.h"

namespace oxlin::kite {

namespace {

struct Missing {
    std::mutex mutex;
    std::vector<MissingLookup> list;
    std::set<std::pair<std::string, std::string>> seen;
};

Missing& missing()
{
    static Missing* m = new Missing; // outlives the skins released by static destructors
    return *m;
}

} // namespace

void note_missing_lookup(const std::string& kind, const std::string& name)
{
    Missing& m = missing();
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        if (!m.seen.insert({kind, name}).second)
            return;
        m.list.push_back(MissingLookup{kind, name});
    }
    // Written after the lock is released, so slow log output holds up no other thread's note.
    warning_log << "missing " << kind << ": " << name << std::endl;
}

void note_missing_table_entry(const std::string& manager_id, const std::string& path, const std::string& kind,
                              const std::string& name)
{
    note_missing_lookup("table entry", kind + " \"" + name + "\" (" + manager_id + ": " + path + ")");
}

std::vector<MissingLookup> missing_lookups()
{
    Missing& m = missing();
    std::lock_guard<std::mutex> lock(m.mutex);
    return m.list;
}

void clear_missing_lookups()
{
    Missing& m = missing();
    std::lock_guard<std::mutex> lock(m.mutex);
    m.list.clear();
    m.seen.clear();
}

} // namespace oxlin::kite
