// The Updater: waits for the old program to end, copies an unpacked update into the bundle it
// lies in, optionally clears the data folder, and starts the program again.
//
//   Updater -workpath W -procid P [-noupdate] [-tosettings] [-autostart] [-debug]
//           [-startintray] [-testmode] [-cleardata] [-key NAME]
//
// The program is started again with "-noupdate", "-workdir W" when W was given, and the flags.
//
// Exit code 0 when the program was started again, 255 otherwise.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The top folder of an unpacked update tree; its contents go into the running bundle,
// whatever that bundle's own folder is called.
const std::string UpdateTopName = "Semavra.app";

struct Options {
    std::string workDir;
    pid_t processId = 0;
    bool update = true;
    bool toSettings = false;
    bool autoStart = false;
    bool debug = false;
    bool startInTray = false;
    bool testMode = false;
    bool clearData = false;
    std::string key;
};

FILE *logFile = nullptr;

void writeLog(const std::string &line) {
    if (!logFile) return;
    std::fputs(line.c_str(), logFile);
    std::fputc('\n', logFile);
    std::fflush(logFile);
    fsync(fileno(logFile));
}

std::string joined(const std::vector<std::string> &parts, const std::string &separator) {
    std::string result;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) result += separator;
        result += parts[i];
    }
    return result;
}

std::string ownExecutable() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t size = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (size < 0) return std::string();
        if (size_t(size) < buffer.size()) return std::string(buffer.data(), size_t(size));
        buffer.resize(buffer.size() * 2);
    }
}

bool parseProcessId(const std::string &text, pid_t *result) {
    if (text.empty()) return false;
    char *end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno || *end || value <= 0 || value > 0x7fffffff) return false;
    *result = pid_t(value);
    return true;
}

Options parseArguments(int argc, char **argv) {
    Options options;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "-workpath") {
            if (hasValue) options.workDir = argv[++i];
        } else if (arg == "-procid") {
            if (hasValue) {
                pid_t pid = 0;
                options.processId = parseProcessId(argv[++i], &pid) ? pid : 0;
            }
        } else if (arg == "-noupdate") {
            options.update = false;
        } else if (arg == "-tosettings") {
            options.toSettings = true;
        } else if (arg == "-autostart") {
            options.autoStart = true;
        } else if (arg == "-debug") {
            options.debug = true;
        } else if (arg == "-startintray") {
            options.startInTray = true;
        } else if (arg == "-testmode") {
            options.testMode = true;
        } else if (arg == "-cleardata") {
            options.clearData = true;
        } else if (arg == "-key") {
            if (hasValue) options.key = argv[++i];
        }
    }
    return options;
}

void openLog(const Options &options, int argc, char **argv) {
    if (!options.debug) return;
    std::error_code error;
    fs::create_directories(options.workDir + "DebugLogs", error);
    if (error) return;
    char name[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(name, sizeof(name), "DebugLogs/%Y%m%d_%H%M%S_upd.txt", &local);
    logFile = std::fopen((options.workDir + name).c_str(), "we");
    if (!logFile) return;
    writeLog("Arguments: '" + joined(std::vector<std::string>(argv, argv + argc), "' '") + "'..");
    if (!options.key.empty()) writeLog("Key: " + options.key);
    if (options.toSettings) writeLog("To Settings!");
}

// A process as seen in /proc: its state letter and its start time in clock ticks since boot.
struct ProcessInfo {
    bool found = false;
    char state = 0;
    unsigned long long startTime = 0;
};

ProcessInfo processInfo(pid_t pid) {
    ProcessInfo info;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!stat || !std::getline(stat, text)) return info;
    // "pid (comm) state ppid ...": comm may hold anything, so read after its last ")".
    const size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) return info;
    std::vector<std::string> fields;
    size_t at = close + 2;
    while (at < text.size()) {
        const size_t space = text.find(' ', at);
        fields.push_back(text.substr(at, space == std::string::npos ? space : space - at));
        if (space == std::string::npos) break;
        at = space + 1;
    }
    // Field 3 is the state, field 22 the start time; fields[0] is field 3.
    if (fields.size() < 20) return info;
    info.found = true;
    info.state = fields[0].empty() ? 0 : fields[0][0];
    info.startTime = std::strtoull(fields[19].c_str(), nullptr, 10);
    return info;
}

void sleepMs(int ms) {
    timespec pause{ms / 1000, long(ms % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {}
}

// Waits up to a second for the old process to end, ends it by force, and waits up to a
// second more. A pid whose start time changed belongs to another process now: it counts as
// gone and is never killed; nor is a process younger than this one.
void waitForProcess(pid_t pid) {
    const ProcessInfo first = processInfo(pid);
    if (!first.found) return;
    const ProcessInfo self = processInfo(getpid());
    auto gone = [&] {
        const ProcessInfo now = processInfo(pid);
        return !now.found || now.startTime != first.startTime || now.state == 'Z' ||
               now.state == 'X';
    };
    for (int i = 0; i < 5 && !gone(); ++i) sleepMs(200);
    if (!gone() && self.found && first.startTime <= self.startTime) {
        writeLog("Killing process " + std::to_string(pid));
        kill(pid, SIGKILL);
    }
    for (int i = 0; i < 5 && !gone(); ++i) sleepMs(200);
}

void removeFolder(const std::string &path, const std::string &failure) {
    std::error_code error;
    fs::remove_all(path, error); // removes links themselves, never what they point to
    if (error) writeLog(failure);
}

void deleteUpdateFolders(const Options &options) {
    writeLog("Fully clearing old path: " + options.workDir + "zupdates/ready");
    removeFolder(options.workDir + "zupdates/ready",
                 "Failed to clear old path! :( New path was used?..");
    writeLog("Fully clearing new path: " + options.workDir + "zupdates/temp");
    removeFolder(options.workDir + "zupdates/temp", "Error: failed to clear new path! :(");
    rmdir((options.workDir + "zupdates").c_str());
}

bool readWhole(const std::string &path, std::string *data, mode_t *mode) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) *mode = st.st_mode & 07777;
    char buffer[65536];
    data->clear();
    while (ok) {
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        data->append(buffer, size_t(got));
    }
    close(fd);
    return ok;
}

bool writeAll(int fd, const std::string &data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t put = write(fd, data.data() + done, data.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += size_t(put);
    }
    return true;
}

// Writes `data` with `mode` to a new file `path`; with `exclusive` it must not exist yet.
bool writeNewFile(const std::string &path, const std::string &data, mode_t mode, bool exclusive) {
    const int fd = open(
        path.c_str(),
        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | (exclusive ? O_EXCL : 0), 0600);
    if (fd < 0) return false;
    bool ok = writeAll(fd, data) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    if (close(fd) != 0) ok = false;
    if (!ok) unlink(path.c_str());
    return ok;
}

// What the copy changed in the bundle, so that a failed copy can be undone.
struct CopyJournal {
    std::vector<std::pair<std::string, std::string>> replaced; // target, backup of its old file
    std::vector<std::string> createdFiles;
    std::vector<std::string> createdFolders;

    void restore() {
        for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
            if (std::rename(it->second.c_str(), it->first.c_str()) != 0) {
                writeLog("Failed to restore " + it->first);
            }
        }
        for (const std::string &file : createdFiles) unlink(file.c_str());
        for (auto it = createdFolders.rbegin(); it != createdFolders.rend(); ++it) {
            rmdir(it->c_str());
        }
        replaced.clear();
        createdFiles.clear();
        createdFolders.clear();
    }
    void commit() {
        for (const auto &entry : replaced) unlink(entry.second.c_str());
        replaced.clear();
    }
};

// Replaces the file at `target` atomically by `data` with `mode`, keeping its old contents as
// a backup beside it until the copy is over.
bool replaceFile(const std::string &target, const std::string &data, mode_t mode,
                 CopyJournal *journal) {
    const std::string fresh = target + ".updater-new";
    const std::string backup = target + ".updater-old";
    unlink(fresh.c_str());
    unlink(backup.c_str());
    if (!writeNewFile(fresh, data, mode, true)) return false;
    if (link(target.c_str(), backup.c_str()) != 0) {
        unlink(fresh.c_str());
        return false;
    }
    if (std::rename(fresh.c_str(), target.c_str()) != 0) {
        unlink(fresh.c_str());
        unlink(backup.c_str());
        return false;
    }
    journal->replaced.emplace_back(target, backup);
    return true;
}

bool makeFolders(const std::string &path, CopyJournal *journal) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash), journal)) {
        return false;
    }
    if (mkdir(path.c_str(), 0755) != 0) return errno == EEXIST;
    journal->createdFolders.push_back(path);
    return true;
}

// Copies one entry; false (after its log line) stops the copy.
bool copyEntry(const std::string &path, const std::string &target, bool directory,
               CopyJournal *journal) {
    if (directory) {
        writeLog("Copying dir " + path + " to " + target);
        if (!makeFolders(target, journal)) {
            writeLog("Failed to force path for directory " + target);
            return false;
        }
        return true;
    }
    std::string data;
    mode_t mode = 0644;
    struct stat st;
    if (lstat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || !readWhole(path, &data, &mode) ||
            !replaceFile(target, data, mode, journal)) {
            writeLog("Failed to edit file " + target);
            return false;
        }
        return true;
    }
    if (!readWhole(path, &data, &mode) || !writeNewFile(target, data, mode, true)) {
        writeLog("Failed to copy file to " + target);
        return false;
    }
    journal->createdFiles.push_back(target);
    return true;
}

// Walks `source` (ending in "/") depth-first, folders before their contents, without
// following links; copies what lies under the update's top folder into `bundlePath`.
bool copyTree(const std::string &source, const std::string &bundlePath, CopyJournal *journal) {
    std::error_code error;
    fs::recursive_directory_iterator walk(source, fs::directory_options::none, error);
    if (error) {
        writeLog("Error in enumerating " + source + " error is: " + error.message());
        return false;
    }
    for (const fs::recursive_directory_iterator end; walk != end; walk.increment(error)) {
        if (error) {
            writeLog("Error in enumerating " + source + " error is: " + error.message());
            return false;
        }
        const std::string path = walk->path().string();
        writeLog("Handling file " + path);
        if (path.compare(0, source.size(), source) != 0) {
            writeLog("Bad file found, no base path " + path);
            return false;
        }
        const std::string relative = path.substr(source.size());
        // Only the top folder itself and what lies inside it: "Semavra.appX" is not it.
        const bool inside = relative == UpdateTopName ||
                            relative.compare(0, UpdateTopName.size() + 1, UpdateTopName + "/") == 0;
        std::error_code typeError;
        const fs::file_status status = walk->symlink_status(typeError);
        if (!inside) {
            writeLog("Skipping not app file " + path);
            if (fs::is_directory(status)) walk.disable_recursion_pending();
            continue;
        }
        if (typeError) {
            writeLog("Failed to get IsDirectory for file " + path);
            return false;
        }
        if (fs::is_symlink(status) || (!fs::is_directory(status) && !fs::is_regular_file(status))) {
            writeLog("Skipping link or special file " + path);
            continue;
        }
        const std::string target = bundlePath + relative.substr(UpdateTopName.size());
        if (!copyEntry(path, target, fs::is_directory(status), journal)) return false;
    }
    return true;
}

void copyUpdate(const Options &options, const std::string &bundlePath) {
    const std::string readyMarker = options.workDir + "zupdates/temp/ready";
    writeLog("Find ready file path: " + readyMarker);
    std::string source;
    if (access(readyMarker.c_str(), F_OK) == 0) {
        source = options.workDir + "zupdates/temp/";
        writeLog("Ready file found! Using new path: " + options.workDir + "zupdates/temp");
    } else {
        source = options.workDir + "zupdates/ready/";
        writeLog("Ready file not found! Using old path: " + options.workDir + "zupdates/ready");
    }
    writeLog("Starting update files iteration, path: " + source.substr(0, source.size() - 1));
    CopyJournal journal;
    if (copyTree(source, bundlePath, &journal)) {
        journal.commit();
    } else {
        writeLog("Restoring the bundle as it was before the copy");
        journal.restore();
        deleteUpdateFolders(options);
    }
    deleteUpdateFolders(options);
}

void clearData(const Options &options) {
    writeLog("clearData");
    const std::string data = options.workDir + "zdata";
    writeLog("Fully clearing old data path: " + data);
    removeFolder(data, "Error: failed to old data path! :(");
    rmdir(data.c_str());
}

// Starts `program` with `arguments` as a process of its own; false when it could not be run.
bool launch(const std::string &program, const std::vector<std::string> &arguments,
            std::string *error) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        *error = std::strerror(errno);
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        setsid();
        execv(program.c_str(), argv.data());
        const int code = errno;
        (void)!write(report[1], &code, sizeof(code));
        _exit(127);
    }
    close(report[1]);
    int code = 0;
    ssize_t got;
    do {
        got = read(report[0], &code, sizeof(code));
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got > 0) {
        waitpid(child, nullptr, 0);
        *error = std::strerror(code);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    // Locate the bundle from the executable's own path: ".../Name.app/Contents/Frameworks/Updater".
    const std::string self = ownExecutable();
    const size_t app = self.rfind(".app/");
    if (app == std::string::npos) return -1;
    const std::string cut = self.substr(0, app);
    const size_t slash = cut.rfind('/');
    const std::string bundleFolder =
        slash == std::string::npos ? std::string() : cut.substr(0, slash + 1);
    const std::string bundleName =
        (slash == std::string::npos ? cut : cut.substr(slash + 1)) + ".app";
    const std::string bundlePath = bundleFolder + bundleName;

    Options options = parseArguments(argc, argv);
    const bool workPathGiven = !options.workDir.empty();
    if (options.workDir.empty()) options.workDir = bundleFolder;
    if (!options.workDir.empty() && options.workDir.back() != '/') options.workDir += '/';

    openLog(options, argc, argv);
    if (options.processId) waitForProcess(options.processId);
    if (options.update) copyUpdate(options, bundlePath);
    if (options.clearData) clearData(options);

    std::vector<std::string> arguments{"-noupdate"};
    // The program comes back on the data folder it ran on, which need not be its default one.
    if (workPathGiven) {
        arguments.push_back("-workdir");
        arguments.push_back(options.workDir);
    }
    if (options.toSettings) arguments.push_back("-tosettings");
    if (options.debug) arguments.push_back("-debug");
    if (options.startInTray) arguments.push_back("-startintray");
    if (options.testMode) arguments.push_back("-testmode");
    if (options.autoStart) arguments.push_back("-autostart");
    if (!options.key.empty()) {
        arguments.push_back("-key");
        arguments.push_back(options.key);
    }
    writeLog("Running application '" + bundlePath + "' with args '" + joined(arguments, "' '") +
             "'..");
    const std::string program =
        bundlePath + "/Contents/MacOS/" + bundleName.substr(0, bundleName.size() - 4);
    std::string error;
    const bool started = launch(program, arguments, &error);
    if (!started)
        writeLog("Could not run application, error: " + (error.empty() ? "(nil)" : error));
    if (logFile) std::fclose(logFile);
    return started ? 0 : -1;
}
