#pragma once

// Opening one of the stand-in's shared objects by path and finding its entries, for tests: the only place
// where the way a system loads libraries differs.

#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

class StandInLibrary
{
public:
    // Opens the library at `strPath`, or takes another reference to it when the process has it loaded
    // already. IsOpen() tells whether that worked.
    explicit StandInLibrary(const std::string& strPath)
    {
#ifdef _WIN32
        m_pHandle = LoadLibraryA(strPath.c_str());
#else
        m_pHandle = dlopen(strPath.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    }
    ~StandInLibrary()
    {
        if (m_pHandle == nullptr)
        {
            return;
        }
#ifdef _WIN32
        FreeLibrary(m_pHandle);
#else
        dlclose(m_pHandle);
#endif
    }
    StandInLibrary(const StandInLibrary&) = delete;
    StandInLibrary& operator=(const StandInLibrary&) = delete;

    bool IsOpen() const
    {
        return m_pHandle != nullptr;
    }

    // The entry called `pName`, or null when the library lacks it.
    template <class F>
    F* Entry(const char* pName) const
    {
        if (m_pHandle == nullptr)
        {
            return nullptr;
        }
#ifdef _WIN32
        return reinterpret_cast<F*>(reinterpret_cast<void*>(GetProcAddress(m_pHandle, pName)));
#else
        return reinterpret_cast<F*>(dlsym(m_pHandle, pName));
#endif
    }

private:
#ifdef _WIN32
    HMODULE m_pHandle = nullptr;
#else
    void* m_pHandle = nullptr;
#endif
};

// Sets or clears (`pValue` null) an environment variable of this process, which the stand-in's libraries
// read with getenv.
inline void StandInSetEnvironment(const char* pName, const char* pValue)
{
#ifdef _WIN32
    _putenv_s(pName, pValue != nullptr ? pValue : "");
#else
    if (pValue != nullptr)
    {
        setenv(pName, pValue, 1);
    }
    else
    {
        unsetenv(pName);
    }
#endif
}
