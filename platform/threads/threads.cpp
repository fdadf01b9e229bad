#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <map>
#include <memory>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/core/encoding.h"
#include "platform/core/handle.h"
#include "platform/debug/crash_stack.h"
#include "platform/files/paths.h"
#include "platform/win32/threads.h"

namespace platform {

namespace {

// One lock and one condition for every waitable object: waits on several objects at once stay simple, and
// signals are rare enough that waking every waiter costs nothing that matters.
// Never destroyed: detached threads may still signal while the process exits.
std::mutex& g_wait_lock = *new std::mutex;
std::condition_variable& g_wait_changed = *new std::condition_variable;

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

DWORD current_tid()
{
    thread_local DWORD tid = static_cast<DWORD>(gettid());
    return tid;
}

DWORD_PTR process_cpu_mask()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    DWORD_PTR mask = 0;
    for (unsigned i = 0; i < sizeof(DWORD_PTR) * 8; ++i)
        if (CPU_ISSET(i, &set))
            mask |= DWORD_PTR{1} << i;
    return mask ? mask : 1;
}

// Applies an affinity mask to a thread of this process (0: the calling thread); refusals are ignored.
void apply_affinity(pid_t tid, DWORD_PTR mask)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (unsigned i = 0; i < sizeof(DWORD_PTR) * 8; ++i)
        if (mask & (DWORD_PTR{1} << i))
            CPU_SET(i, &set);
    (void)sched_setaffinity(tid, sizeof set, &set);
}

// Everything a wait can wait for. ready and acquire are called with g_wait_lock held.
class Waitable : public HandleObject {
public:
    virtual bool ready(DWORD tid) const = 0;
    virtual void acquire(DWORD tid) { (void)tid; }
};

struct ThreadState {
    LPTHREAD_START_ROUTINE routine = nullptr;
    LPVOID parameter = nullptr;
    // Guarded by g_wait_lock:
    DWORD id = 0;
    bool id_known = false;
    DWORD suspend_count = 0;
    bool abandoned = false; // closed while still suspended: never run
    bool finished = false;
    DWORD exit_code = STILL_ACTIVE;
    DWORD_PTR affinity = 0;
    bool affinity_set = false;
    // Read and written from any thread:
    std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
};

thread_local ThreadState* t_self = nullptr;
thread_local std::atomic<int> t_foreign_priority{THREAD_PRIORITY_NORMAL};
thread_local DWORD_PTR t_foreign_affinity = 0;

class ThreadObject final : public Waitable {
public:
    explicit ThreadObject(std::shared_ptr<ThreadState> state) : state_(std::move(state)) {}
    ~ThreadObject() override
    {
        std::lock_guard<std::mutex> lock(g_wait_lock);
        if (state_->suspend_count > 0) {
            state_->abandoned = true;
            g_wait_changed.notify_all();
        }
    }
    bool ready(DWORD) const override { return state_->finished; }
    ThreadState& state() { return *state_; }

private:
    std::shared_ptr<ThreadState> state_;
};

struct ThreadExit {
    DWORD code;
};

void* thread_main(void* raw)
{
    std::shared_ptr<ThreadState> st = std::move(*static_cast<std::shared_ptr<ThreadState>*>(raw));
    delete static_cast<std::shared_ptr<ThreadState>*>(raw);
    debug::prepare_thread_for_crash();
    bool run = true;
    {
        std::unique_lock<std::mutex> lock(g_wait_lock);
        st->id = current_tid();
        st->id_known = true;
        g_wait_changed.notify_all();
        g_wait_changed.wait(lock, [&] { return st->suspend_count == 0 || st->abandoned; });
        run = !st->abandoned;
        if (run && st->affinity_set)
            apply_affinity(0, st->affinity);
    }
    DWORD code = 0;
    if (run) {
        t_self = st.get();
        try {
            code = st->routine(st->parameter);
        } catch (const ThreadExit& exit) {
            code = exit.code;
        }
        t_self = nullptr;
    }
    std::lock_guard<std::mutex> lock(g_wait_lock);
    st->exit_code = code;
    st->finished = true;
    g_wait_changed.notify_all();
    return nullptr;
}

class EventState {
public:
    bool manual_reset = false;
    bool signaled = false; // guarded by g_wait_lock
};

class EventObject final : public Waitable {
public:
    explicit EventObject(std::shared_ptr<EventState> state) : state_(std::move(state)) {}
    bool ready(DWORD) const override { return state_->signaled; }
    void acquire(DWORD) override
    {
        if (!state_->manual_reset)
            state_->signaled = false;
    }
    EventState& state() { return *state_; }

private:
    std::shared_ptr<EventState> state_;
};

// The path of a process's executable; empty when it cannot be read (the process is gone, or not ours to read).
std::string executable_of(const std::string& proc_entry)
{
    char buffer[4096];
    const ssize_t n = readlink(proc_entry.c_str(), buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// The file name of a program (its last path part): an installed copy and a build folder's copy are one program.
std::string program_name_of(const std::string& executable)
{
    const std::size_t slash = executable.rfind('/');
    return slash == std::string::npos ? executable : executable.substr(slash + 1);
}

// Where the lock files lie: the user's runtime folder, else the per-user data root (never the temporary folder,
// which two copies of one user may see differently).
std::string lock_folder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat status {};
    if (runtime != nullptr && *runtime == '/' && stat(runtime, &status) == 0 && S_ISDIR(status.st_mode))
        return runtime;
    const std::string root = user_root();
    // The data root may not be there yet on a first start; made as mkdir -p would, owner only where new.
    for (std::size_t slash = root.find('/', 1);; slash = root.find('/', slash + 1)) {
        mkdir(root.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos)
            break;
    }
    return root;
}

// An advisory lock file that marks a mutex name as taken by this process for the other processes of the user
// that share its per-user data folder: the name is keyed by that folder, so any two copies of a program on one
// profile see each other, wherever each was started from and whatever temporary folder each has.
//
// A POSIX record lock, not flock: a record lock belongs to the process, so a child forked without exec (a message
// box shown by a forked helper) never holds it, and the kernel drops it the moment the holder ends, so a file left
// by a killed run never stops a start. A lock held by some other program (not a program of this one's name) does
// not count as another instance: a start is never refused silently for a process that merely touched the file.
// The holder removes the file as it lets go.
class NameLock {
public:
    explicit NameLock(const std::string& name)
    {
        std::string safe;
        for (char c : name) {
            const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            safe += plain ? c : '_';
            if (safe.size() >= 64)
                break;
        }
        // FNV-1a over the name and the per-user data root keeps names that differ only in odd characters, and
        // profiles, apart.
        std::uint64_t hash = 1469598103934665603ull;
        for (unsigned char c : name + '\n' + user_root())
            hash = (hash ^ c) * 1099511628211ull;
        char suffix[40];
        std::snprintf(suffix, sizeof suffix, "-%u-%016llx.lock", static_cast<unsigned>(getuid()),
                      static_cast<unsigned long long>(hash));
        path_ = lock_folder() + "/oxlin-mutex-" + safe + suffix;
        // A holder that let go removes the file: a lock won on a file that is no longer the one at the path is
        // given up and taken again on the new one.
        for (int attempt = 0; attempt < 8; ++attempt) {
            fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd_ < 0)
                return; // best effort: without the file no other process is detected
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            if (fcntl(fd_, F_SETLK, &lock) == 0) {
                struct stat held {
                }, at_path{};
                if (fstat(fd_, &held) == 0 && stat(path_.c_str(), &at_path) == 0 && held.st_ino == at_path.st_ino &&
                    held.st_dev == at_path.st_dev)
                    return;
                close(fd_);
                fd_ = -1;
                continue;
            }
            const int error = errno;
            struct flock holder {};
            holder.l_type = F_WRLCK;
            holder.l_whence = SEEK_SET;
            if ((error == EAGAIN || error == EACCES) && fcntl(fd_, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK) {
                const std::string theirs = executable_of("/proc/" + std::to_string(holder.l_pid) + "/exe");
                held_elsewhere_ =
                    !theirs.empty() && program_name_of(theirs) == program_name_of(executable_of("/proc/self/exe"));
                if (!held_elsewhere_)
                    std::fprintf(stderr, "The lock %s is held by process %d, which is not this program; ignored.\n",
                                 path_.c_str(), static_cast<int>(holder.l_pid));
            }
            close(fd_);
            fd_ = -1;
            return;
        }
    }
    ~NameLock()
    {
        if (fd_ < 0)
            return;
        // Removed while still held, so that no other process can have taken the name on this very file.
        unlink(path_.c_str());
        close(fd_);
    }
    NameLock(const NameLock&) = delete;
    NameLock& operator=(const NameLock&) = delete;
    bool held_elsewhere() const { return held_elsewhere_; }

private:
    std::string path_;
    int fd_ = -1;
    bool held_elsewhere_ = false;
};

class MutexState {
public:
    DWORD owner = 0; // guarded by g_wait_lock; 0 when free
    DWORD count = 0;
    std::unique_ptr<NameLock> name_lock;
};

class MutexObject final : public Waitable {
public:
    explicit MutexObject(std::shared_ptr<MutexState> state) : state_(std::move(state)) {}
    bool ready(DWORD tid) const override { return state_->owner == 0 || state_->owner == tid; }
    void acquire(DWORD tid) override
    {
        state_->owner = tid;
        ++state_->count;
    }
    MutexState& state() { return *state_; }

private:
    std::shared_ptr<MutexState> state_;
};

// Named objects of this process, by name. Events and mutexes have separate names here.
template <class State>
struct NameTable {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<State>> states;

    // Finds the live state of a name or makes one; existed tells which.
    template <class Make>
    std::shared_ptr<State> get(const std::string& name, bool& existed, Make make)
    {
        std::lock_guard<std::mutex> guard(lock);
        auto it = states.find(name);
        if (it != states.end()) {
            if (std::shared_ptr<State> alive = it->second.lock()) {
                existed = true;
                return alive;
            }
        }
        existed = false;
        std::shared_ptr<State> made = make();
        states[name] = made;
        // Forget names whose objects are gone, so the table does not grow without end.
        for (auto i = states.begin(); i != states.end();)
            i = i->second.expired() ? states.erase(i) : std::next(i);
        return made;
    }
};

NameTable<EventState>& event_names()
{
    static NameTable<EventState> table;
    return table;
}

NameTable<MutexState>& mutex_names()
{
    static NameTable<MutexState> table;
    return table;
}

HANDLE create_event(BOOL manual_reset, BOOL initial_state, const char* name)
{
    auto make = [&] {
        auto state = std::make_shared<EventState>();
        state->manual_reset = manual_reset != FALSE;
        state->signaled = initial_state != FALSE;
        return state;
    };
    bool existed = false;
    std::shared_ptr<EventState> state = name && *name ? event_names().get(name, existed, make) : make();
    HANDLE handle = add_handle(std::make_shared<EventObject>(state));
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE create_mutex(BOOL initial_owner, const char* name)
{
    bool existed = false;
    bool elsewhere = false;
    auto make = [&] {
        auto state = std::make_shared<MutexState>();
        if (name && *name) {
            state->name_lock = std::make_unique<NameLock>(name);
            elsewhere = state->name_lock->held_elsewhere();
        }
        return state;
    };
    std::shared_ptr<MutexState> state = name && *name ? mutex_names().get(name, existed, make) : make();
    if (initial_owner && !existed) {
        std::lock_guard<std::mutex> lock(g_wait_lock);
        state->owner = current_tid();
        state->count = 1;
    }
    HANDLE handle = add_handle(std::make_shared<MutexObject>(state));
    SetLastError(existed || elsewhere ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

std::atomic<DWORD> g_priority_class{NORMAL_PRIORITY_CLASS};

bool valid_priority(int p)
{
    return p == THREAD_PRIORITY_IDLE || p == THREAD_PRIORITY_TIME_CRITICAL ||
           (p >= THREAD_PRIORITY_LOWEST && p <= THREAD_PRIORITY_HIGHEST);
}

// ---- Thread-local storage ----
constexpr DWORD kTlsSlots = 1088;

// A slot's generation is odd while it is allocated; a thread's value counts only for the generation it was
// stored under, so a freed and reallocated slot reads 0 everywhere.
std::atomic<std::uint32_t> g_tls_generation[kTlsSlots];
std::mutex g_tls_lock;

struct TlsEntry {
    std::uint32_t generation = 0;
    LPVOID value = nullptr;
};
thread_local std::vector<TlsEntry> t_tls;

} // namespace

} // namespace platform

using namespace platform;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stack_size, LPTHREAD_START_ROUTINE routine, LPVOID parameter,
                    DWORD flags, LPDWORD thread_id)
{
    if (!routine) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto state = std::make_shared<ThreadState>();
    state->routine = routine;
    state->parameter = parameter;
    state->suspend_count = (flags & CREATE_SUSPENDED) ? 1 : 0;
    auto object = std::make_shared<ThreadObject>(state);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // Only requests above the system's default are honoured: Windows code often asks for less than it uses.
    size_t default_size = 0;
    pthread_attr_getstacksize(&attr, &default_size);
    if (stack_size > default_size) {
        const size_t page = 65536;
        pthread_attr_setstacksize(&attr, (stack_size + page - 1) / page * page);
    }
    auto* arg = new std::shared_ptr<ThreadState>(state);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, thread_main, arg);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete arg;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    DWORD id = 0;
    {
        std::unique_lock<std::mutex> lock(g_wait_lock);
        g_wait_changed.wait(lock, [&] { return state->id_known; });
        id = state->id;
    }
    if (thread_id)
        *thread_id = id;
    return add_handle(object);
}

void ExitThread(DWORD exit_code)
{
    if (t_self)
        throw ThreadExit{exit_code};
    pthread_exit(nullptr);
}

DWORD ResumeThread(HANDLE thread)
{
    auto object = find_handle_as<ThreadObject>(thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    std::lock_guard<std::mutex> lock(g_wait_lock);
    ThreadState& st = object->state();
    const DWORD before = st.suspend_count;
    if (st.suspend_count > 0 && --st.suspend_count == 0)
        g_wait_changed.notify_all();
    return before;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code)
{
    if (!exit_code) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (thread == kCurrentThread) {
        *exit_code = STILL_ACTIVE;
        return TRUE;
    }
    auto object = find_handle_as<ThreadObject>(thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(g_wait_lock);
    *exit_code = object->state().finished ? object->state().exit_code : STILL_ACTIVE;
    return TRUE;
}

HANDLE GetCurrentThread() { return kCurrentThread; }
HANDLE GetCurrentProcess() { return kCurrentProcess; }
DWORD GetCurrentThreadId() { return current_tid(); }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

namespace {

std::atomic<int>* priority_slot(HANDLE thread)
{
    if (thread == kCurrentThread)
        return t_self ? &t_self->priority : &t_foreign_priority;
    auto object = find_handle_as<ThreadObject>(thread);
    // The state outlives the handle while the thread runs; a pointer into it is used only right away.
    return object ? &object->state().priority : nullptr;
}

} // namespace

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    if (!valid_priority(priority)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<ThreadObject> keep = thread == kCurrentThread ? nullptr : find_handle_as<ThreadObject>(thread);
    std::atomic<int>* slot = priority_slot(thread);
    if (!slot) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Scheduling priorities of ordinary users cannot be raised on Linux; the value is kept and reported back.
    slot->store(priority);
    return TRUE;
}

int GetThreadPriority(HANDLE thread)
{
    std::shared_ptr<ThreadObject> keep = thread == kCurrentThread ? nullptr : find_handle_as<ThreadObject>(thread);
    std::atomic<int>* slot = priority_slot(thread);
    if (!slot) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    return slot->load();
}

BOOL SetPriorityClass(HANDLE process, DWORD priority_class)
{
    if (process != kCurrentProcess) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    switch (priority_class) {
    case IDLE_PRIORITY_CLASS:
    case BELOW_NORMAL_PRIORITY_CLASS:
    case NORMAL_PRIORITY_CLASS:
    case ABOVE_NORMAL_PRIORITY_CLASS:
    case HIGH_PRIORITY_CLASS:
    case REALTIME_PRIORITY_CLASS:
        g_priority_class.store(priority_class);
        return TRUE;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

DWORD GetPriorityClass(HANDLE process)
{
    if (process != kCurrentProcess) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return g_priority_class.load();
}

DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask)
{
    // Best effort: any mask but 0 is accepted and reported back, also where the system refuses to bind (a
    // processor outside this process's set); callers such as the clock calibration only go on when it "works".
    const DWORD_PTR available = process_cpu_mask();
    if (mask == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (thread == kCurrentThread) {
        DWORD_PTR before = available;
        if (t_self) {
            std::lock_guard<std::mutex> lock(g_wait_lock);
            if (t_self->affinity_set)
                before = t_self->affinity;
            t_self->affinity = mask;
            t_self->affinity_set = true;
        } else {
            if (t_foreign_affinity)
                before = t_foreign_affinity;
            t_foreign_affinity = mask;
        }
        apply_affinity(0, mask);
        return before;
    }
    auto object = find_handle_as<ThreadObject>(thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_wait_lock);
    ThreadState& st = object->state();
    const DWORD_PTR before = st.affinity_set ? st.affinity : available;
    st.affinity = mask;
    st.affinity_set = true;
    // A thread that has not started applies it itself; a finished one is left alone. While the lock is held
    // a running thread cannot finish, so its id still names it.
    if (!st.finished && st.suspend_count == 0 && !st.abandoned)
        apply_affinity(static_cast<pid_t>(st.id), mask);
    return before;
}

BOOL SetProcessAffinityMask(HANDLE process, DWORD_PTR mask)
{
    if (process != kCurrentProcess) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (mask == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Linux binds threads, not processes: the calling thread is bound, and threads it starts inherit it.
    apply_affinity(0, mask);
    return TRUE;
}

BOOL GetProcessAffinityMask(HANDLE process, PDWORD_PTR process_mask, PDWORD_PTR system_mask)
{
    if (process != kCurrentProcess || !process_mask || !system_mask) {
        SetLastError(process != kCurrentProcess ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *process_mask = process_cpu_mask();
    *system_mask = *process_mask;
    return TRUE;
}

BOOL SwitchToThread() { return sched_yield() == 0 ? TRUE : FALSE; }

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all, DWORD milliseconds)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<Waitable>> objects;
    objects.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        auto object = find_handle_as<Waitable>(handles[i]);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(object));
    }
    const DWORD tid = current_tid();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock<std::mutex> lock(g_wait_lock);
    for (;;) {
        if (wait_all) {
            const bool all = std::all_of(objects.begin(), objects.end(), [&](auto& o) { return o->ready(tid); });
            if (all) {
                for (auto& o : objects)
                    o->acquire(tid);
                return WAIT_OBJECT_0;
            }
        } else {
            for (DWORD i = 0; i < count; ++i) {
                if (objects[i]->ready(tid)) {
                    objects[i]->acquire(tid);
                    return WAIT_OBJECT_0 + i;
                }
            }
        }
        if (milliseconds == 0)
            return WAIT_TIMEOUT;
        if (milliseconds == INFINITE)
            g_wait_changed.wait(lock);
        else if (g_wait_changed.wait_until(lock, deadline) == std::cv_status::timeout &&
                 std::chrono::steady_clock::now() >= deadline)
            milliseconds = 0; // one last look, then time out
    }
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manual_reset, BOOL initial_state, LPCSTR name)
{
    return create_event(manual_reset, initial_state, name);
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manual_reset, BOOL initial_state, LPCWSTR name)
{
    const std::string narrow = name ? wide_to_utf8(name) : std::string();
    return create_event(manual_reset, initial_state, name ? narrow.c_str() : nullptr);
}

namespace {

BOOL change_event(HANDLE event, bool signaled)
{
    auto object = find_handle_as<EventObject>(event);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(g_wait_lock);
    object->state().signaled = signaled;
    if (signaled)
        g_wait_changed.notify_all();
    return TRUE;
}

} // namespace

BOOL SetEvent(HANDLE event) { return change_event(event, true); }
BOOL ResetEvent(HANDLE event) { return change_event(event, false); }

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initial_owner, LPCSTR name)
{
    return create_mutex(initial_owner, name);
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initial_owner, LPCWSTR name)
{
    const std::string narrow = name ? wide_to_utf8(name) : std::string();
    return create_mutex(initial_owner, name ? narrow.c_str() : nullptr);
}

BOOL ReleaseMutex(HANDLE mutex)
{
    auto object = find_handle_as<MutexObject>(mutex);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(g_wait_lock);
    MutexState& st = object->state();
    if (st.owner != current_tid() || st.count == 0) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--st.count == 0) {
        st.owner = 0;
        g_wait_changed.notify_all();
    }
    return TRUE;
}

// ---- Critical sections ----

namespace {
std::recursive_mutex& lock_of(LPCRITICAL_SECTION section)
{
    return *std::launder(reinterpret_cast<std::recursive_mutex*>(section->Lock));
}
} // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    new (section->Lock) std::recursive_mutex();
    section->SpinCount = 0;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spin_count)
{
    InitializeCriticalSection(section);
    section->SpinCount = spin_count;
    return TRUE;
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) { lock_of(section).~recursive_mutex(); }
void EnterCriticalSection(LPCRITICAL_SECTION section) { lock_of(section).lock(); }
void LeaveCriticalSection(LPCRITICAL_SECTION section) { lock_of(section).unlock(); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) { return lock_of(section).try_lock() ? TRUE : FALSE; }

// ---- Thread-local storage ----

DWORD TlsAlloc()
{
    std::lock_guard<std::mutex> lock(g_tls_lock);
    for (DWORD i = 0; i < kTlsSlots; ++i) {
        if ((g_tls_generation[i].load() & 1u) == 0) {
            g_tls_generation[i].fetch_add(1);
            return i;
        }
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return TLS_OUT_OF_INDEXES;
}

BOOL TlsFree(DWORD index)
{
    std::lock_guard<std::mutex> lock(g_tls_lock);
    if (index >= kTlsSlots || (g_tls_generation[index].load() & 1u) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    g_tls_generation[index].fetch_add(1);
    return TRUE;
}

LPVOID TlsGetValue(DWORD index)
{
    const std::uint32_t generation = index < kTlsSlots ? g_tls_generation[index].load() : 0;
    if ((generation & 1u) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    if (index >= t_tls.size() || t_tls[index].generation != generation)
        return nullptr;
    return t_tls[index].value;
}

BOOL TlsSetValue(DWORD index, LPVOID value)
{
    const std::uint32_t generation = index < kTlsSlots ? g_tls_generation[index].load() : 0;
    if ((generation & 1u) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (index >= t_tls.size())
        t_tls.resize(index + 1);
    t_tls[index] = {generation, value};
    return TRUE;
}
