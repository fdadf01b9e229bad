#pragma once
// What the program's tests share: a program folder laid out as the build lays it out (hard links into a folder
// of the test's own, so that what a run writes beside itself never touches the build), and a child process with
// a fresh per-user root, registry and temporary folder, headless, whose waits have a bound and which is killed
// when left running.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace program_test {

#ifdef OX_BRACKENFOLD_PATH
// The executable, the paks (or loose folders), config/ and publisher/ from the build's program folder.
inline void lay_out_program_folder(const std::filesystem::path& to)
{
    namespace fs = std::filesystem;
    const fs::path from = fs::path(OX_BRACKENFOLD_PATH).parent_path();
    for (const auto& entry : fs::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        if (name == "mem_leaks.txt" || name.find(".log") != std::string::npos)
            continue;
        std::error_code linked;
        fs::copy(entry.path(), to / name, fs::copy_options::recursive | fs::copy_options::create_hard_links, linked);
        if (linked)
            fs::copy(entry.path(), to / name, fs::copy_options::recursive);
    }
}
#endif

// A file of the laid-out folder replaced by new text: the hard link goes first, so the build's file stays as it is.
inline void replace_file(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::remove(path);
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The user options file under the per-user root, wherever the publisher folder puts it.
inline std::filesystem::path find_options_file(const std::filesystem::path& home)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home, error))
        if (entry.path().filename() == "config_user.cfg.xml")
            return entry.path();
    return {};
}

class Child {
public:
    // With an error file, the child's stderr goes into it.
    // Devices: headless (the dummy video driver and the null devices) unless `devices` names others.
    Child(const std::filesystem::path& program, const ox_test::TempDir& home, std::vector<std::string> args = {},
          const std::string& error_file = {},
          std::vector<std::string> devices = {"SDL_VIDEODRIVER=dummy", "BRACKENFOLD_D3D=null"})
    {
        const std::string h = home.str();
        std::vector<std::string> env = {"XDG_DATA_HOME=" + h + "/data", "XDG_CONFIG_HOME=" + h + "/config",
                                        "TMPDIR=" + h, "HOME=" + h, "BRACKENFOLD_AUDIO=null"};
        env.insert(env.end(), devices.begin(), devices.end());
        for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"})
            if (const char* value = std::getenv(name))
                env.push_back(std::string(name) + "=" + value);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string file = program.string();
        std::vector<char*> argv = {file.data()};
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!error_file.empty())
            posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, file.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child()
    {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    // True once the child has ended (its status is then kept).
    bool poll()
    {
        if (!exited_ && pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_)
            exited_ = true;
        return exited_;
    }
    bool wait_for_exit(std::chrono::seconds bound)
    {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (!poll() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return exited_;
    }
    void signal(int number) const { kill(pid_, number); }
    int status() const { return status_; }
    // The exit status, -1 when it ended by a signal.
    int exit_code() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool exited_ = false;
};

} // namespace program_test
