#pragma once

// What every entry of the low-level runtime's libraries shares: the failure that a test asks for, the
// protocol that keeps exceptions inside, and the version that the libraries report.

#include "Control/FailureRules.h"
#include "DynamicLibraryModule/VOXInterface.h"

#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>

namespace StandIn::VOX
{

// The result codes of the low-level runtime's libraries; each defines the rules' codes as these.
inline constexpr Control::ResultCodes g_VoxResultCodes{VOX_RESULT_OK, VOX_RESULT_OUT_OF_MEMORY,
                                                       VOX_RESULT_ERROR};

// The text of each thread's last failure, which the error-string entries read back on the same thread. It is
// kept in one table rather than in thread-local storage: these libraries are opened and closed at run time,
// and the address sanitizer's leak scan at exit faults on the thread-local blocks of a library already
// closed. The table is never destroyed, since a thread may still fail while the process ends.
class LastErrors
{
public:
    void Set(std::string strMessage)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Texts[std::this_thread::get_id()] = std::move(strMessage);
    }

    // Stays valid until this thread's next failure.
    const char* Get()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Texts[std::this_thread::get_id()].c_str();
    }

private:
    std::mutex m_Mutex;
    std::map<std::thread::id, std::string> m_Texts;
};

// The failure that a test has asked for on this call of the entry named `pEntry`, if any.
inline std::optional<VOXresult> Injected(const char* pEntry)
{
    const std::optional<long long> code = Control::TakeInjectedFailure(pEntry);
    if (!code)
    {
        return std::nullopt;
    }
    return static_cast<VOXresult>(*code);
}

// The protocol of an entry named `pEntry`: the failure that a test asked for on this call, else `body()`.
// Memory that runs out, or anything else thrown, becomes a result code and never crosses the C interface.
template <class Body>
VOXresult RunEntry(const char* pEntry, Body&& body) noexcept
{
    try
    {
        if (const auto failure = Injected(pEntry))
        {
            return *failure;
        }
        return body();
    }
    catch (const std::bad_alloc&)
    {
        return VOX_RESULT_OUT_OF_MEMORY;
    }
    catch (...)
    {
        return VOX_RESULT_ERROR;
    }
}

// The version that every library of this runtime reports: 1.4, build 1445.
inline VOXresult ReportVersion(VOXuint* major, VOXuint* minor, VOXuint* build)
{
    if (major == nullptr || minor == nullptr || build == nullptr)
    {
        return VOX_RESULT_INVALID_PARAMETER;
    }
    *major = 1;
    *minor = 4;
    *build = 1445;
    return VOX_RESULT_OK;
}

} // namespace StandIn::VOX
