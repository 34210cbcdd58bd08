// Benchmarks keep their files below $TMPDIR (default /tmp), so that scripts/bench
// can hold them in its results folder, and remove them when the program ends.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// A fresh folder named prefix plus six random characters, or "" when none can be made.
inline std::string MakeScratchFolder(const std::string& prefix)
{
    static struct Made {
        std::vector<std::string> folders;
        ~Made()
        {
            std::error_code ignored;
            for (const std::string& f : folders) std::filesystem::remove_all(f, ignored);
        }
    } made;
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) return "";
    made.folders.push_back(pattern);
    return pattern;
}
