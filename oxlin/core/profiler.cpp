/*
 * Builds one tree of timed scopes per thread and prints or clears all the trees on request. A
 * ProfileScope finds or adds its node under the current one, makes it current, and on destruction
 * adds the elapsed ticks and steps back. Thread records are registered on first use and never
 * freed, so a report also covers threads that have ended. A report first brings running scopes up
 * to date, then deducts the measuring cost, works out percentages and writes. Locks are taken in
 * the order registry, then tree.
 */
#include "oxlin/core/profiler.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "platform/module/program_folders.h"
#include "platform/win32.h"

namespace oxlin {

std::uint64_t clock_ticks()
{
    LARGE_INTEGER count;
    if (QueryPerformanceCounter(&count))
        return static_cast<std::uint64_t>(count.QuadPart);
    // Milliseconds, which match the 1000 that clock_frequency returns when there is no counter.
    return GetTickCount();
}

std::uint64_t clock_frequency()
{
    LARGE_INTEGER frequency;
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0)
        return static_cast<std::uint64_t>(frequency.QuadPart);
    return 1000;
}

// With a frequency of 10,000,000, 25,000,000 ticks give 2 x 1000 from the whole seconds and 500
// from the remainder, 2500 in all.
std::uint64_t ticks_to_ms(std::uint64_t ticks)
{
    static const std::uint64_t frequency = clock_frequency();
    // Split so that ticks x 1000 cannot overflow; the result is the same as the plain product's.
    return ticks / frequency * 1000 + ticks % frequency * 1000 / frequency;
}

// A report walks the trees of other threads while their owners enter and leave nodes without a lock, so every
// figure that both sides touch is atomic: a report may see a figure a moment old, never a torn one.
struct ProfileNode {
    // Only the owning thread appends here, under tree_lock; nodes are never deleted, so the
    // pointers stay valid.
    std::vector<ProfileNode*> children;
    const char* name = nullptr;
    // Ticks between entry and exit, nested scopes included.
    std::atomic<std::uint64_t> time{0};
    std::atomic<std::uint64_t> lost_in_subtree{0};
    // Ticks spent on the profiler's own work at this node.
    std::atomic<std::uint64_t> lost{0};
    std::atomic<std::uint64_t> start{0};
    std::atomic<bool> running{false};
    std::atomic<double> percent{0};
    std::atomic<int> count{0};
    std::atomic<bool> marked{false};
    // The scope to return to on exit. For a node placed at the root this is the enclosing scope,
    // not the tree parent; for the outermost scope it is null.
    ProfileNode* previous = nullptr; // the owner's alone
};

struct ProfileThread {
    // Null outside all scopes; the next scope then goes under the root.
    ProfileNode* current = nullptr;
    ProfileNode root;
    // Held while the owning thread appends a node and while another thread walks the tree, so that a report never
    // reads a child vector that is being reallocated. Entering an existing node takes no lock.
    std::mutex tree_lock;
};

namespace {

struct Registry {
    // Recursive because the file version of write_profile holds it while calling the stream
    // version, which locks it again.
    std::recursive_mutex lock;
    std::vector<ProfileThread*> threads; // in order of creation, never removed
};

Registry& registry()
{
    static Registry* r = new Registry; // outlives every thread that may still leave a scope at exit
    return *r;
}

thread_local ProfileThread* t_thread = nullptr;

ProfileThread& this_thread_record()
{
    // Only a thread's first scope takes the registry lock; later ones use the cached pointer.
    if (t_thread == nullptr) {
        Registry& r = registry();
        std::lock_guard<std::recursive_mutex> guard(r.lock);
        t_thread = new ProfileThread;
        r.threads.push_back(t_thread);
    }
    return *t_thread;
}

// Adds the time a running scope has gathered so far and moves its start forward, so that its
// destructor adds only the rest. With start 100 and t0 150, time grows by 50; if the walk ends at
// 152, start becomes 152 and 2 ticks count as lost.
void bring_up_to_date(ProfileNode& node)
{
    const std::uint64_t t0 = clock_ticks();
    node.time += t0 - node.start;
    for (ProfileNode* child : node.children)
        if (child->running)
            bring_up_to_date(*child);
    const std::uint64_t now = clock_ticks();
    node.start = now;
    node.lost += now - t0;
}

// Children come first, so each node deducts the cost of its whole subtree. The ticks are unsigned,
// hence the floor at 0 instead of a wrap.
std::uint64_t settle_lost(ProfileNode& node)
{
    std::uint64_t lost = node.lost;
    for (ProfileNode* child : node.children)
        lost += settle_lost(*child);
    node.lost_in_subtree = lost;
    node.time = node.time > lost ? node.time - lost : 0;
    return lost;
}

void set_percent(ProfileNode& node, std::uint64_t total)
{
    node.percent = total == 0 ? 0.0 : static_cast<double>(node.time) * 100.0 / static_cast<double>(total);
    for (ProfileNode* child : node.children)
        set_percent(*child, total);
}

double seconds(std::uint64_t ticks) { return static_cast<double>(ticks_to_ms(ticks)) / 1000.0; }

void write_node(std::ostream& out, const ProfileNode& node, const std::string& indent, const char* name,
                float threshold)
{
    const bool shown = node.percent >= threshold;
    if (shown) {
        const double own = seconds(node.time);
        char text[256];
        if (node.children.empty()) {
            std::snprintf(text, sizeof text, "%0.2f%%. time: %0.2f", node.percent.load(), own);
        } else {
            double in_children = 0;
            for (const ProfileNode* child : node.children)
                in_children += seconds(child->time);
            // The bracketed figure is the part of this node's time spent in its direct children:
            // 1.5 s of 2 s prints as 75.00.
            const double share = own == 0 ? 0.0 : in_children * 100.0 / own;
            std::snprintf(text, sizeof text, "%0.2f%%[%0.2f]. time: %0.2f", node.percent.load(), share, own);
        }
        out << indent << (name ? name : "") << ": " << text;
        if (node.count > 0) {
            // Read once, so that the printed count and the average agree while the owner goes on
            // entering. The average is in milliseconds: 2 s over 4 entries gives 500.00.
            const int count = node.count.load();
            std::snprintf(text, sizeof text, ". n: %d. average: %0.2f", count, own * 1000.0 / count);
            out << text;
        }
        out << '\n';
    }
    // Each child tests the threshold for itself; a marked node passes the walk on even when its
    // own line is left out.
    if (shown || node.marked) {
        const std::string deeper = indent + "  ";
        for (const ProfileNode* child : node.children)
            write_node(out, *child, deeper, child->name, threshold);
    }
}

void write_thread(std::ostream& out, ProfileThread& thread, float threshold)
{
    ProfileNode& root = thread.root;
    // The root is never timed itself, so its total is rebuilt from its children for each report.
    // The percentages need the net total and therefore come last.
    root.time = 0;
    for (ProfileNode* child : root.children)
        if (child->running)
            bring_up_to_date(*child);
    for (const ProfileNode* child : root.children)
        root.time += child->time;
    std::uint64_t lost = root.lost;
    for (ProfileNode* child : root.children)
        lost += settle_lost(*child);
    root.lost_in_subtree = lost;
    root.time = root.time > lost ? root.time - lost : 0;
    for (ProfileNode* child : root.children)
        set_percent(*child, root.time);
    root.percent = root.time == 0 ? 0.0 : 100.0;

    out << "Time lost on profile: " << seconds(root.lost_in_subtree) << '\n';
    write_node(out, root, "", "all", threshold);
}

void reset_node(ProfileNode& node, std::uint64_t now)
{
    node.percent = 0;
    node.time = 0;
    node.lost_in_subtree = 0;
    node.lost = 0;
    node.count = 0;
    // A running scope restarts from now, so its destructor will not add the time before the reset.
    if (node.running) {
        node.count = 1;
        node.start = now;
    }
    for (ProfileNode* child : node.children)
        reset_node(*child, now);
}

} // namespace

ProfileScope::ProfileScope(const char* name, bool mark, bool at_root)
{
    // Taken before the lookup, so that finding or allocating the node counts as lost and not as
    // the scope's time.
    const std::uint64_t t0 = clock_ticks();
    ProfileThread& thread = this_thread_record();
    thread_ = &thread;
    ProfileNode* parent = (at_root || thread.current == nullptr) ? &thread.root : thread.current;
    ProfileNode* node = nullptr;
    // No lock is needed to read here, since only this thread changes its own child vectors. Names
    // are compared by address. A scope that recurses without at_root gets a new node beneath
    // itself.
    for (ProfileNode* child : parent->children)
        if (child->name == name) {
            node = child;
            break;
        }
    if (node == nullptr) {
        node = new ProfileNode;
        node->name = name;
        std::lock_guard<std::mutex> guard(thread.tree_lock);
        parent->children.push_back(node);
    }
    node_ = node;
    node->previous = thread.current;
    thread.current = node;
    // Follows the scopes open at run time, which for a node placed at the root are not its parents
    // in the tree.
    if (mark)
        for (ProfileNode* n = node; n != nullptr; n = n->previous)
            n->marked = true;
    ++node->count;
    const std::uint64_t now = clock_ticks();
    node->lost += now - t0;
    // Set before running is raised, so a report that sees this entry running finds its start
    // already in place.
    node->start = now;
    node->running = true;
}

ProfileScope::~ProfileScope()
{
    // Scopes must end in the reverse order of their creation, on the thread that made them, or
    // current would point at the wrong node.
    thread_->current = node_->previous;
    const std::uint64_t t1 = clock_ticks();
    if (node_->running) {
        node_->time += t1 - node_->start;
        node_->start = 0;
        node_->running = false;
    }
    node_->lost += clock_ticks() - t1;
}

void write_profile(std::ostream& out, float threshold_percent)
{
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    for (ProfileThread* thread : r.threads) {
        std::lock_guard<std::mutex> tree_guard(thread->tree_lock);
        write_thread(out, *thread, threshold_percent);
    }
    out.flush();
}

void write_profile(float threshold_percent)
{
    // Held from opening the file to the last line, so two such reports cannot write it at the same
    // time.
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    // In the current folder, unless the program runs installed and writes nothing into its own folders.
    std::ofstream out(platform::output_folder() + "profile.log", std::ios::out | std::ios::trunc);
    if (!out)
        return;
    write_profile(out, threshold_percent);
}

void reset_profile()
{
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    // One reading for all threads, so running scopes restart from the same instant.
    const std::uint64_t now = clock_ticks();
    for (ProfileThread* thread : r.threads) {
        std::lock_guard<std::mutex> tree_guard(thread->tree_lock);
        reset_node(thread->root, now);
    }
}

} // namespace oxlin
