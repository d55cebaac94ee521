// A real child process for tests that look for running applications: a
// program started in a process group of its own, killed with everything it
// started and reaped when the object goes.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace tolva::test {

// A copy of a small system program under a name and folder of the test's
// own, so that no other process runs the same file.
inline std::string copyProgram(const std::string& to, const std::string& from = "/bin/sleep")
{
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(to, std::filesystem::perms::owner_all);
    return to;
}

// An application as a desktop entry names it: a copy of a small program in
// folder/bin, and folder/<fileName>.desktop whose Exec starts it. Not running
// until a RunningProgram starts `program`.
struct DesktopApplication {
    std::string program;
    std::string entry;
};
inline DesktopApplication desktopApplication(const std::string& folder, const std::string& fileName,
                                             const std::string& name)
{
    DesktopApplication application{copyProgram(folder + "/bin/" + fileName), folder + "/" + fileName + ".desktop"};
    std::ofstream(application.entry) << "[Desktop Entry]\nType=Application\nName=" << name
                                     << "\nExec=" << application.program << "\n";
    return application;
}

class RunningProgram {
public:
    // Starts path with the arguments (argv[0] is path); throws when it cannot.
    explicit RunningProgram(const std::string& path, std::vector<std::string> arguments = {"600"})
    {
        arguments.insert(arguments.begin(), path);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        const int failed = posix_spawn(&pid_, path.c_str(), nullptr, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        if (failed != 0)
            throw std::runtime_error("cannot start " + path);
    }
    ~RunningProgram() { stop(); }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t pid() const { return pid_; }

    // Kills the process group and reaps the program: its id is gone after.
    void stop()
    {
        if (pid_ <= 0)
            return;
        ::kill(-pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

}  // namespace tolva::test
