#pragma once
// What the benchmarks that drive programs share: running a program with its output sent
// away, timing it, the size of what it wrote, and the GIF files of a corpus folder.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "codec/filewalk.h"

// Runs a program; true when it exited 0. Its standard output goes to `out` (nowhere unless
// given), its errors nowhere. `usage`, when given, gets the processor time it took.
inline bool Run(const std::vector<std::string>& args, const std::string& out = "/dev/null",
                struct rusage* usage = nullptr)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_WRONLY);
        dup2(o, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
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
