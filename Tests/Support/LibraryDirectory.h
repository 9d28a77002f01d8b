#pragma once

#include "DynamicLibraryModule/DynamicLibraryModule.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <random>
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
        // A directory that no earlier run left behind: a library still open there cannot be deleted.
        static std::atomic<unsigned> s_nCount{0};
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        const std::string strRun = std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}());
        do
        {
            m_Path = base / ("quillon-libs-" + strRun + "-" + std::to_string(s_nCount++));
        } while (!std::filesystem::create_directories(m_Path));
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
#ifdef _WIN32
        // Links need privileges there; a copy answers the same.
        std::filesystem::copy_file(strFixtureFile, m_Path / strName);
#else
        std::filesystem::create_symlink(strFixtureFile, m_Path / strName);
#endif
    }

    void Remove(const std::string& strName) const
    {
        std::filesystem::remove(m_Path / strName);
    }

    // Where a library placed under `strName` lies: the very file that the system opens.
    std::string PathOf(const std::string& strName) const
    {
        return (m_Path / strName).string();
    }

private:
    std::filesystem::path m_Path;
};

// Whether the process still has the library at `strFile` loaded.
inline bool IsLibraryOpen(const std::string& strFile)
{
#ifdef _WIN32
    return GetModuleHandleA(strFile.c_str()) != nullptr;
#else
    void* handle = dlopen(strFile.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle != nullptr)
    {
        dlclose(handle);
    }
    return handle != nullptr;
#endif
}
