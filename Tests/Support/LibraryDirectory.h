#pragma once

#include "DynamicLibraryModule/DynamicLibraryModule.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>

// A fresh directory that stands in for the loader's search path while the object lives: every library
// that the system opens by a bare name is looked for there alone. Place() puts a fixture library under
// one of the names that the system asks for.
class LibraryDirectory
{
public:
    LibraryDirectory()
    {
        static std::atomic<unsigned> s_nCount{0};
        m_Path = std::filesystem::temp_directory_path() /
                 ("quillon-libs-" + std::to_string(::getpid()) + "-" + std::to_string(s_nCount++));
        std::filesystem::create_directories(m_Path);
        DynamicLibraryModule::SetSearchDirectory(m_Path.string());
    }

    ~LibraryDirectory()
    {
        DynamicLibraryModule::SetSearchDirectory("");
        std::error_code error;
        std::filesystem::remove_all(m_Path, error);
    }

    LibraryDirectory(const LibraryDirectory&) = delete;
    LibraryDirectory& operator=(const LibraryDirectory&) = delete;

    // Makes `strFixtureFile` answer to `strName`.
    void Place(const std::string& strFixtureFile, const std::string& strName) const
    {
        std::filesystem::create_symlink(strFixtureFile, m_Path / strName);
    }

    void Remove(const std::string& strName) const { std::filesystem::remove(m_Path / strName); }

private:
    std::filesystem::path m_Path;
};
