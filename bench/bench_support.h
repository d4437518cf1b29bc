#pragma once
// What the benchmarks that drive programs share: running a program with its output sent
// away, timing it, the size of what it wrote, and the GIF files of a corpus folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "codec/filewalk.h"

extern char** environ;

// Runs a program; true when it exited 0. Its standard output goes to `out` (nowhere unless
// given), its errors nowhere. `usage`, when given, gets the processor time and memory it took.
// A short run is started the way a shell's vfork does: a fork would first copy this
// process's page tables, which grow with the pictures the benchmark has composed (hundreds
// of megabytes after corpus/real), and that copy (milliseconds, longer than a small file's
// whole run) would be timed as the program's own. A run whose usage is asked for is forked:
// a child started the vfork way is charged the peak memory of this process.
inline bool Run(const std::vector<std::string>& args, const std::string& out = "/dev/null",
                struct rusage* usage = nullptr)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (usage) {
        pid = fork();
        if (pid == 0) {
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int null = open("/dev/null", O_WRONLY);
            dup2(o, 1);
            dup2(null, 2);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        if (pid < 0) return false;
    } else {
        posix_spawn_file_actions_t files;
        if (posix_spawn_file_actions_init(&files) != 0) return false;
        posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        const int failed = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        if (failed) return false;
    }
    int status = 0;
    wait4(pid, &status, 0, usage);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Run, setting `seconds` to the wall-clock time it took.
inline bool TimedRun(const std::vector<std::string>& args, double& seconds, const std::string& out = "/dev/null",
                     struct rusage* usage = nullptr)
{
    const auto start = std::chrono::steady_clock::now();
    const bool ok = Run(args, out, usage);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return ok;
}

// -1 when the file is not there.
inline long long FileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// The files the batch mode would take from `dir` and its subfolders (the walk also offers
// the folders themselves), sorted.
inline std::vector<std::string> CorpusGifs(const std::string& dir)
{
    std::vector<std::string> files;
    WalkGifFiles(dir, true, [&](const std::string& path) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back(path);
    });
    std::sort(files.begin(), files.end());
    return files;
}
