// SPDX-License-Identifier: MIT
// Private folders for one test's programs, removed with all they hold.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace harness {

// A new folder under the temporary folder, removed with all it holds.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& what); // part of its name
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& path, const std::string& text);

// Who a desktop's programs run as: this process's own user, or, where that
// is root and a program refuses root, an unprivileged one.
struct User {
    uid_t uid;
    gid_t gid;
    static User current();
    static User unprivileged(); // "nobody"
    bool operator==(const User& other) const { return uid == other.uid && gid == other.gid; }
};

// A fresh home folder for a desktop's programs, as a first login has it, with
// the XDG folders in it and a runtime folder that only its user can enter.
// Whatever still runs with it as its home (what a session started outside
// its own process group) is ended before the folder goes.
class Home {
public:
    explicit Home(const std::string& what, User user = User::current());
    ~Home();
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;

    const std::filesystem::path& path() const { return folder_.path(); }
    std::filesystem::path runtime() const { return path() / "runtime"; }
    // HOME, the XDG folders and XDG_RUNTIME_DIR, for the programs' environment.
    std::vector<std::string> environment() const;
    // Hands a file or folder made in it to its user.
    void hand(const std::filesystem::path& file) const;
    // Writes files into it, each by its path in it and its text, with the
    // folders they are in, all handed to its user.
    void write(const std::vector<std::pair<std::string, std::string>>& files) const;

private:
    ScratchFolder folder_;
    User user_;
};

} // namespace harness
