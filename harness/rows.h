// SPDX-License-Identifier: MIT
// What the platforms' rows share: finding one by its name, and what a row
// needs of the machine beyond its packages (a device, a program, a feature of
// the kernel). A row that names a need skips, saying so, where it is missing,
// rather than failing on every machine without it.
#pragma once

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace harness {

// A row names each as {what, path}: a device node or a folder of them
// ({"a DRM device", "/dev/dri"}), or a program that no package of a set
// installs ({"wayfire", "/opt/bin/wayfire"}).
struct Need {
    std::string what; // as a person names it, such as "a DRM device"
    std::string path; // the file or folder that is there where it is, such as /dev/dri; empty if none was given
    std::string how{}; // how to get it, where the project makes it or installs it
};

// Why the needs cannot be met here, as "needs a DRM device (/dev/dri): none
// here", and how to get it where the need says, for the first that is
// missing; empty where all are met.
std::string whyMissing(const std::vector<Need>& needs);

// The row with this name; throws, naming the kind of row ("window manager"),
// where there is none.
template <typename Row> const Row& rowNamed(const std::vector<Row>& rows, const std::string& name, const char* kind)
{
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.name == name; });
    if (found == rows.end()) {
        throw std::runtime_error(std::string("no ") + kind + " named " + name);
    }
    return *found;
}

} // namespace harness
