#include "rows.h"

#include <filesystem>

namespace harness {

std::string whyMissing(const std::vector<Need>& needs)
{
    for (const auto& need : needs) {
        std::error_code ignored;
        if (!std::filesystem::exists(need.path, ignored)) {
            return "needs " + need.what + " (" + need.path + "): none here";
        }
    }
    return {};
}

} // namespace harness
