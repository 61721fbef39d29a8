// Runs the built hushlet executable (or a script of tools/) as a user would, with
// its standard streams redirected to files, for the tests of the whole tool.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "temp_dir.h"
#include "test_emulator.h"

extern char** environ;

namespace hushlet::tool::testing {

// program and args as they are started: through the tests' emulator when they run
// under one.
inline std::vector<std::string> commandLine(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> all;
    if (!hushlet_test::TEST_EMULATOR.empty())
        all.emplace_back(hushlet_test::TEST_EMULATOR);
    all.push_back(program);
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

// Starts the command line all (which must outlive the call) with actions;
// false when it cannot be started.
inline bool spawn(std::vector<std::string>& all, const posix_spawn_file_actions_t& actions, pid_t& pid) {
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    return posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
}

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the command line all as it stands; stdinPath feeds standard input.
// stdoutPath, when given, keeps standard output in that file instead of in the result.
inline ToolRun runCommand(std::vector<std::string> all, const TempDir& scratch, const std::string& stdinPath = "/dev/null",
                          const std::string& stdoutPath = "") {
    const std::string outPath = stdoutPath.empty() ? scratch.file(".stdout") : stdoutPath;
    const std::string errPath = scratch.file(".stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ToolRun run;
    pid_t pid = 0;
    if (!spawn(all, actions, pid)) {
        ADD_FAILURE() << "cannot start " << all[0];
        return run;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (stdoutPath.empty())
        run.out = readFile(outPath);
    run.err = readFile(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return run;
}

// A built program: args go after its name, and it runs through the emulator when
// the tests run under one.
inline ToolRun runProgram(const std::string& program, const std::vector<std::string>& args, const TempDir& scratch,
                          const std::string& stdinPath = "/dev/null", const std::string& stdoutPath = "") {
    return runCommand(commandLine(program, args), scratch, stdinPath, stdoutPath);
}

}  // namespace hushlet::tool::testing
