#pragma once

#include "StandInControl.h"
#include "StandInLibrary.h"

#include <stdexcept>
#include <string>

// Reaches the test controls of the stand-in OpenCL runtime that the process has loaded, behind the ICD loader
// or as the OpenCL library itself (or loads it when no OpenCL call has been made yet). Opening it by the path
// or name under which it was loaded gives that same copy, whose settings and counters are the ones the
// library's calls meet. Throws std::runtime_error when the library or a control is missing, which a test
// reports as its failure.
class StandInControlClient
{
public:
    explicit StandInControlClient(const std::string& strRuntimePath) : m_Library(strRuntimePath)
    {
        if (!m_Library.IsOpen())
        {
            throw std::runtime_error("stand-in runtime not loadable: " + strRuntimePath);
        }
        m_pConfigure = Resolve<int(const char*)>("standinConfigure");
        m_pReset = Resolve<void()>("standinResetConfiguration");
        m_pCount = Resolve<unsigned long long(const char*)>("standinCount");
    }
    StandInControlClient(const StandInControlClient&) = delete;
    StandInControlClient& operator=(const StandInControlClient&) = delete;

    bool Configure(const std::string& strSettings) const { return m_pConfigure(strSettings.c_str()) == 0; }
    void Reset() const { m_pReset(); }
    unsigned long long Count(const std::string& strCounter) const { return m_pCount(strCounter.c_str()); }

private:
    template <class F>
    F* Resolve(const char* pName) const
    {
        F* pEntry = m_Library.Entry<F>(pName);
        if (pEntry == nullptr)
        {
            throw std::runtime_error(std::string("stand-in control missing: ") + pName);
        }
        return pEntry;
    }

    StandInLibrary m_Library;
    int (*m_pConfigure)(const char*) = nullptr;
    void (*m_pReset)() = nullptr;
    unsigned long long (*m_pCount)(const char*) = nullptr;
};
