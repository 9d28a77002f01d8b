// The session registry, the session's end, and the texts of events and commands.
#include "KernelDebugState.h"

#include "APIUsageLog.h"
#include "RegisterLocator.h"

#include <atomic>
#include <cstdint>

// Holds the set of live debug sessions and turns events, commands and private-memory rows into
// text for the log and the front end. A session takes a counted handle when it is constructed, and
// FindKernelDebugState gets back from that handle to the object. Neither constructor nor
// destructor touches the set, so the code that owns a session inserts and erases it, under the
// mutex, and must erase it before deleting it.
std::set<CKernelDebugState*> g_KernelDebugStates;
boost::mutex g_mutexKernelDebugStates;

namespace
{

// The OpenCL host reports its failed checks through the usage log's assertion lines.
void WriteHostCheck(bool bMessage, const char* szFunction, const char* szText)
{
    if (!GetLogger()->IsAssertLogging())
    {
        return;
    }
    *GetLogger() << "Assert: " << szFunction << (bMessage ? " CLD_Break( " : " CLD_Assert( ") << szText
                 << " )\n";
}

// The comma expression installs the sink during static initialisation. The sink variable is
// constant-initialised in its own file, so the order in which the two files initialise cannot
// overwrite it.
const bool s_bHostChecksRouted = (CShaderDebuggerHostCL::SetCheckSink(&WriteHostCheck), true);

constexpr const char* s_EventTexts[] = {"EVENT_UNINITIALIZED", "EVENT_STARTED", "EVENT_HALTED",
                                        "EVENT_FINISHED", "EVENT_ERROR"};
constexpr const char* s_CommandTexts[] = {"COMMAND_UNINITIALIZED", "COMMAND_CONTINUE", "COMMAND_STEP"};

constexpr std::uint32_t s_nNewerPrivateRegister = 8;
constexpr std::uint32_t s_nOlderPrivateRegister = 1;

// Handles of the front end: counted from 1, so that none is null and none is given twice in a process.
nebclDebugContext NewDebugContext()
{
    static std::atomic<std::uintptr_t> s_nLastContext{0};
    return reinterpret_cast<nebclDebugContext>(s_nLastContext.fetch_add(1) + 1);
}

} // namespace

CKernelDebugState::CKernelDebugState() : m_debugContext(NewDebugContext()) {}

CKernelDebugState::~CKernelDebugState()
{
    delete m_pShaderDebuggerHost;
    m_pShaderDebuggerHost = nullptr;
}

CKernelDebugState* FindKernelDebugState(const void* pContext)
{
    // Compares handle values only and never dereferences pContext, so the handle of an ended
    // session simply gives null.
    for (CKernelDebugState* pState : g_KernelDebugStates)
    {
        if (pState->m_debugContext == pContext)
        {
            return pState;
        }
    }
    return nullptr;
}

bool IsKernelDebugStateRegistered(const CKernelDebugState* pState)
{
    return g_KernelDebugStates.count(const_cast<CKernelDebugState*>(pState)) != 0;
}

namespace DebugEvent
{
std::string toString(nebclDebugEvent debugEvent)
{
    // The value itself is the index, so the table must keep the order of the event constants. A
    // value beyond it, such as 7, comes back as "7".
    if (debugEvent >= 0 && debugEvent < static_cast<nebclDebugEvent>(std::size(s_EventTexts)))
    {
        return s_EventTexts[debugEvent];
    }
    return std::to_string(debugEvent);
}
} // namespace DebugEvent

namespace DebugCommand
{
std::string toString(nebclDebugCommand debugCommand)
{
    if (debugCommand >= 0 && debugCommand < static_cast<nebclDebugCommand>(std::size(s_CommandTexts)))
    {
        return s_CommandTexts[debugCommand];
    }
    return std::to_string(debugCommand);
}
} // namespace DebugCommand

std::string PrivateMemoryRegisterName(bool bVarnholm)
{
    // These literals must agree with the register numbers 8 and 1 that PrivateMemoryRowName uses.
    return bVarnholm ? "PrivateUAVAccess8" : "x1";
}

std::string PrivateMemoryRowName(bool bVarnholm, std::uint64_t nRow)
{
    const DLRegType type = bVarnholm ? DL_REGTYPE_PRIVATE_UAV_ACCESS : DL_REGTYPE_ITEMP;
    const std::uint32_t nNumber = bVarnholm ? s_nNewerPrivateRegister : s_nOlderPrivateRegister;
    // Row 3 gives "PrivateUAVAccess8[3]" or "x1[3]".
    return debugRegisterLocatorToString(
        MakeTypedRegisterLocator(type, nNumber, static_cast<std::uint32_t>(nRow)));
}
