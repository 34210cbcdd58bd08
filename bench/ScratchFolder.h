// Benchmarks keep their files below $TMPDIR (default /tmp), so that scripts/bench
// can hold them in its results folder and remove them after the run.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

// A fresh folder named prefix plus six random characters, or "" when none can be made.
inline std::string MakeScratchFolder(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    return mkdtemp(pattern.data()) ? pattern : std::string();
}
