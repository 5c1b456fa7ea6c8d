/*
 * Gives a test a folder of its own, which lives as long as its TempDir object, and helpers that
 * write and read whole files.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A new folder PREFIX-XXXXXX under the system's temporary folder.
inline std::filesystem::path makeTemporaryFolder(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so the pattern has to be a writable string; afterwards it
    // holds the folder's real name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

// A fresh folder under the system's temporary folder, removed with its
// contents when the test ends.
struct TempDir {
    TempDir() : path(makeTemporaryFolder("nmeaclock-test")) {}
    ~TempDir()
    {
        std::error_code ignored;
        // Removing entries needs write and search rights on the folder, which a test may have
        // taken away. Errors go to ignored because a destructor must not throw.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    // With two owners, the first one destroyed would remove the folder under the other.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] std::string file(const std::string& name) const { return (path / name).string(); }

    std::filesystem::path path;
};

inline void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline std::string readFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
