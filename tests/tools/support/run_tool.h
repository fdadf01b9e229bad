#pragma once
// Runs one of the data tools as the build runs it, and answers its exit status and what it wrote to stderr.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace tools_test {

struct ToolRun {
    int status = -1;
    std::string errors;
};

inline std::string shell_quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The tool with its arguments; stderr is kept in a file of the scratch folder.
inline ToolRun run_tool(const std::string& tool, const std::vector<std::string>& arguments,
                        const std::filesystem::path& scratch)
{
    std::string command = shell_quoted(tool);
    for (const std::string& a : arguments)
        command += " " + shell_quoted(a);
    const std::filesystem::path errors = scratch / "tool_errors.txt";
    command += " >/dev/null 2>" + shell_quoted(errors.string());
    ToolRun run;
    const int raw = std::system(command.c_str());
    run.status = raw == -1 ? -1 : WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
    std::ifstream in(errors, std::ios::binary);
    run.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
}

inline std::string file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace tools_test
