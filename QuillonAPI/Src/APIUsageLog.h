#pragma once

#include "DynamicLibraryModule/OpenCLModule.h"

#include <boost/thread/mutex.hpp>

#include <CL/cl.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <ios>
#include <sstream>
#include <string>
#include <type_traits>

// The API usage log: one process-wide file, "NEBQuillonAPIUsage.log" in the current directory, with the calls
// of the exported functions, their results, and the failed checks of the interface's own code. It is
// created (and emptied) by the first export that asks for it, whatever the level; the level is read from
// NEB_CL_DEBUG_LOG_LEVEL at that moment and kept for the process.
//
// Lines are built by separate insertions; each insertion is atomic and flushed, so the lines of two threads
// may interleave piece by piece. Writers test IsLogging() or IsAssertLogging() before composing a line.
// A file that cannot be opened loses every line silently; nothing here changes what an export does.
class CLogger
{
public:
    using LogType = int;

    explicit CLogger(LogType nLevel);

    // Levels 6 and above: call and result lines.
    bool IsLogging() const;
    // Level 2 exactly: assertion lines.
    bool IsAssertLogging() const;

    // Writes the value as the stream writes its type (pointers as "0x..." in lower-case hexadecimal, null as
    // "0"; function pointers as 1 or 0; a C string as its text, a null one as its address), at the logging
    // levels only.
    template <class T>
    CLogger& operator<<(const T& value)
    {
        if (!IsLogging() && !IsAssertLogging())
        {
            return *this;
        }
        boost::mutex::scoped_lock lock(m_mutex);
        Write(value);
        m_ofs.flush();
        return *this;
    }
    // The stream manipulators (std::hex, std::dec): they change the base of every later insertion.
    CLogger& operator<<(std::ios_base& (*manipulator)(std::ios_base&));

private:
    template <class T>
    void Write(const T& value)
    {
        if constexpr (std::is_function_v<std::remove_pointer_t<T>>)
        {
            m_ofs << (value != nullptr ? 1 : 0);
        }
        else if constexpr (std::is_pointer_v<T>)
        {
            WritePointer(static_cast<const volatile void*>(value));
        }
        else
        {
            m_ofs << value;
        }
    }
    void Write(const char* szText);
    void Write(char* szText) { Write(static_cast<const char*>(szText)); }
    void Write(const OpenCLModule& module) { m_ofs << module; }
    void WritePointer(const volatile void* pointer);

    LogType m_nLogLevel;
    std::ofstream m_ofs;
    boost::mutex m_mutex;
};

// The process's logger, created on first use (safely from several threads).
CLogger* GetLogger();

// NEB_CL_DEBUG_LOG_LEVEL as a leading decimal integer (3 when unset; 0 when the text does not begin with a
// number).
int GetEnvLogLevel();

// A value as a fresh stream writes it: decimal numbers, pointers as the logger prints them.
template <class T>
std::string toString(const T& value)
{
    std::ostringstream text;
    if constexpr (std::is_pointer_v<T>)
    {
        if (value == nullptr)
        {
            text << "0";
        }
        else
        {
            text << "0x" << std::hex << reinterpret_cast<std::uintptr_t>(value);
        }
    }
    else
    {
        text << value;
    }
    return text.str();
}

// Writes "name() returned <value>" at the logging levels and gives the value back.
template <class T>
T LogReturn(const char* szFunction, T value)
{
    CLogger* pLogger = GetLogger();
    if (pLogger->IsLogging())
    {
        *pLogger << szFunction << "() returned " << toString(value) << "\n";
    }
    return value;
}

// LogReturn for a call that failed by an exception: writing the line may fail too, and nothing may leave an
// export.
template <class T>
T LogReturnNoThrow(const char* szFunction, T value) noexcept
{
    try
    {
        return LogReturn(szFunction, value);
    }
    catch (...)
    {
        return value;
    }
}

// The call line: "name( a, b, c )". Every argument is printed as the logger prints its type.
template <class... Args>
void LogCall(const char* szFunction, const Args&... args)
{
    CLogger* pLogger = GetLogger();
    if (!pLogger->IsLogging())
    {
        return;
    }
    *pLogger << szFunction << "( ";
    const char* szSeparator = "";
    ((*pLogger << szSeparator << args, szSeparator = ", "), ...);
    *pLogger << " )\n";
}

// Writes each of `nCount` bytes in hexadecimal, `szPrefix` before it and a blank after it, with `nWidth`
// digits and "0" fill (0: as many digits as the byte needs); the log is back to decimal and blank fill
// afterwards. For the value and memory lines that the caller writes at the call-logging levels.
void LogHexBytes(const std::uint8_t* pBytes, std::size_t nCount, const char* szPrefix, int nWidth);

// Ends, at the call-logging levels, a line of pieces that the caller wrote at those levels.
inline void LogLineEnd()
{
    CLogger* pLogger = GetLogger();
    if (pLogger->IsLogging())
    {
        *pLogger << "\n";
    }
}

// The assertion lines, at the assertion level only: "Assert: <function> CLD_Assert( <condition> )" for a
// failed condition, "Assert: <function> CLD_Break( "<message>" )" for a failure branch. They never stop the
// process; the caller goes on along its failure path.
void LogAssert(const char* szFunction, const char* szCondition);
void LogBreak(const char* szFunction, const char* szMessage);

// Evaluates to the condition; a false one writes its assertion line first.
#define CLD_ASSERT(condition) ((condition) ? true : (LogAssert(__func__, #condition), false))
