#include "bench_process.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace gauge_test {
namespace {

namespace fs = std::filesystem;

HANDLE inheritable_file(const fs::path& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

BenchRun run_gaugebench(const std::vector<std::string>& args, const std::string& work_dir, uint32_t seconds,
                        const std::string& cwd) {
    static int runs = 0;
    // Files of its own per run: a helper process that Wine starts may inherit
    // the handles and keep an earlier run's files open.
    const std::string capture = "gaugebench." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(++runs);
    const fs::path out_path = fs::path(work_dir) / (capture + ".stdout");
    const fs::path err_path = fs::path(work_dir) / (capture + ".stderr");
    std::string command = "\"" GAUGEBENCH_PATH "\"";
    for (const std::string& arg : args) command += " \"" + arg + "\"";
    HANDLE out = inheritable_file(out_path);
    HANDLE err = inheritable_file(err_path);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    BenchRun run;
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, cwd.empty() ? nullptr : cwd.c_str(),
                       &startup, &process)) {
        run.finished = WaitForSingleObject(process.hProcess, seconds * 1000) == WAIT_OBJECT_0;
        if (!run.finished) {
            TerminateProcess(process.hProcess, 0xDEAD);
            WaitForSingleObject(process.hProcess, INFINITE);
        }
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        run.exit_code = code;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        run.exit_code = 0xFFFFFFFF;
    }
    CloseHandle(out);
    CloseHandle(err);
    run.out = read_file(out_path);
    run.err = read_file(err_path);
    std::error_code ignored;
    fs::remove(out_path, ignored);
    fs::remove(err_path, ignored);
    return run;
}

bool is_bench_exit_code(uint32_t exit_code) { return exit_code <= 3; }

} // namespace gauge_test
