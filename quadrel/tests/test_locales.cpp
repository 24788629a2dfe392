/*
 * Builds locales with localedef in a temporary folder and sets environment variables for a limited
 * time. The constructor makes the folder, make runs localedef as a child process and sorts the
 * result into made, tools absent or failed with a message, and the destructor deletes the folder.
 * An empty path_ means there is no folder, and both make and the destructor test for it.
 */
#include "test_locales.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace {

// Where localedef looks for its sources when I18NPATH does not say.
const std::filesystem::path source_folder = "/usr/share/i18n";

// A source counts whether stored plain or compressed: charmaps/UTF-8 or charmaps/UTF-8.gz.
bool source_present(const std::string& kind, const std::string& name) {
    std::filesystem::path folder = source_folder / kind;
    return std::filesystem::exists(folder / name) ||
           std::filesystem::exists(folder / (name + ".gz"));
}

}  // namespace

test_locales::test_locales() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "test-locales-XXXXXX").string();
    // mkdtemp fills in the X's in place, so pattern then holds the real name.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

test_locales::~test_locales() {
    if (!path_.empty()) {
        // With an error code, a failed removal is reported there instead of thrown from a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

made_locale test_locales::make(const std::string& name, const std::string& source,
                               const std::string& charmap) {
    made_locale result;
    if (path_.empty()) {
        result.message = "no temporary folder for the locales";
        return result;
    }
    if (!source_present("locales", source) || !source_present("charmaps", charmap)) {
        result.tools_absent = true;
        result.message = "the locale sources " + source + " and " + charmap + " are not under " +
                         source_folder.string() + " (Debian package locales)";
        return result;
    }
    std::string log = path_ + "/localedef-" + name + ".log";
    // The slash makes localedef write a folder here, not add to the system's locale archive.
    std::string output = path_ + "/" + name;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the open: descriptor 2 copies whatever 1 is at that moment, here the log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> words = {"localedef", "-i", source, "-f", charmap, output};
    std::vector<char*> argv;
    // These pointers refer into words, which must stay unchanged until the spawn.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    int spawned = posix_spawnp(&child, "localedef", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        // posix_spawnp returns the error number itself; only ENOENT counts as absent tools.
        result.tools_absent = spawned == ENOENT;
        result.message = spawned == ENOENT ? "localedef is not installed"
                                            : "localedef cannot be started: " + std::string(strerror(spawned));
        return result;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
        std::filesystem::exists(output + "/LC_NUMERIC")) {
        result.made = true;
        return result;
    }
    std::ostringstream said;
    said << std::ifstream(log).rdbuf();
    result.message = "localedef could not make " + name + ":\n" + said.str();
    return result;
}

scoped_environment::scoped_environment(const char* name, const std::string& value)
    : name_(name) {
    const char* old = std::getenv(name);
    had_value_ = old != nullptr;
    // Copied before setenv, which may invalidate the pointer from getenv.
    if (had_value_) old_value_ = old;
    setenv(name, value.c_str(), 1);
}

scoped_environment::~scoped_environment() {
    // A variable that was set but empty is restored as empty, not unset.
    if (had_value_)
        setenv(name_.c_str(), old_value_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}
