/*
 * Builds the --exclude predicate. Trailing slashes are trimmed once, and then each path is tried
 * against the patterns in turn until one matches.
 */
#include "cli/exclude_patterns.h"

#include <fnmatch.h>

namespace vk::cli {

ExclusionPredicate MakeExclusion(std::vector<std::string> patterns)
{
    if (patterns.empty())
        return {};
    // The size check keeps a lone "/" from becoming an empty pattern, while "build/" becomes
    // "build".
    for (std::string &pattern : patterns)
        while (pattern.size() > 1 && pattern.back() == '/')
            pattern.pop_back();
    return [patterns = std::move(patterns)](std::string_view relativePath) {
        const std::string path(relativePath);
        const std::size_t slash = path.rfind('/');
        const char *name = path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
        for (const std::string &pattern : patterns) {
            // A pattern holding '/' is matched against the whole path with FNM_PATHNAME; any other
            // pattern sees only the last component.
            const bool whole = pattern.find('/') != std::string::npos;
            if (::fnmatch(pattern.c_str(), whole ? path.c_str() : name, whole ? FNM_PATHNAME : 0)
                == 0)
                return true;
        }
        return false;
    };
}

} // namespace vk::cli
