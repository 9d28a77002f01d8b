/*
 * Puts one object in front of a debugger and a device, which it owns both. Calls of the debugger
 * interface go down to the registered debugger, or give a neutral answer while none is registered.
 * Device operations go to the device object, and a debugger reaches them by calling back into the
 * host. The device therefore has to be there from construction on, while the debugger is added
 * later through RegisterDebugger.
 */
#include "ShaderDebuggerHost.h"

#include "ShaderDebuggerDevice.h"
#include "ShaderDebuggerLog.h"

#include <utility>

namespace NEB_ShaderDebugger
{

// Takes ownership of the device, which the destructor deletes. No debugger is registered at this
// point, so the interface calls give their neutral answers until RegisterDebugger runs.
CShaderDebuggerHost::CShaderDebuggerHost(CShaderDebuggerDevice* pDevice) : m_pDevice(pDevice)
{
    // The device gets the link back to this host only when there is a device; the assertion's
    // result doubles as the null check.
    if (SD_ASSERT(this, m_pDevice != nullptr))
    {
        m_pDevice->SetHost(this);
    }
}

CShaderDebuggerHost::~CShaderDebuggerHost()
{
    // The debugger goes first: its destructor may still use the device operations.
    SD_SAFE_DELETE(m_pDebugger);
    // The device may go only now: a debugger that is destroyed in mid-session calls
    // ExitDebuggingMode on this host, which uses m_pDevice.
    SD_SAFE_DELETE(m_pDevice);
}

// Hands the debugger over to the host, which deletes it in its destructor, so the caller must not
// delete it as well. Expects a debugger that is not null and a host that has none yet.
void CShaderDebuggerHost::RegisterDebugger(IShaderDebugger* pDebugger)
{
    SD_ASSERT_MSG(this, m_pDebugger == nullptr, "m_pDebugger == NULL");
    SD_ASSERT_MSG(this, pDebugger != nullptr, "pDebugger != NULL");
    m_pDebugger = pDebugger;
}

// The interface: every operation goes to the registered debugger.

bool CShaderDebuggerHost::StartDebugging(const void* pShaderData, std::size_t nShaderSize,
                                         ShaderLinkage* pLinkageData, ShaderUtils::ThreadID* pDimensions,
                                         Mode mode)
{
    // The null test comes first and ends the expression, so without a debugger the call returns
    // false and none of the arguments is looked at. The other bool forwards follow the same
    // pattern.
    return m_pDebugger != nullptr &&
           m_pDebugger->StartDebugging(pShaderData, nShaderSize, pLinkageData, pDimensions, mode);
}

// The call can come back to this object: the OpenGL debugger's EndDebugging calls
// ExitDebuggingMode on its host before it ends the session in its base.
void CShaderDebuggerHost::EndDebugging(bool bUpdateOriginalBuffers)
{
    if (m_pDebugger != nullptr)
    {
        m_pDebugger->EndDebugging(bUpdateOriginalBuffers);
    }
}

bool CShaderDebuggerHost::IsDebugging() const
{
    // False covers two cases, a registered debugger that is idle and no debugger at all.
    return m_pDebugger != nullptr && m_pDebugger->IsDebugging();
}

bool CShaderDebuggerHost::Profile(const void* pShaderData, std::size_t nShaderSize, ProfileResults& results,
                                  ShaderLinkage* pLinkageData, ShaderUtils::ThreadID* pDimensions, Mode mode)
{
    // Without a debugger the results are left exactly as the caller passed them; false is the only
    // sign that they were not filled.
    return m_pDebugger != nullptr &&
           m_pDebugger->Profile(pShaderData, nShaderSize, results, pLinkageData, pDimensions, mode);
}

bool CShaderDebuggerHost::GetShaderText(std::string& strShader, Mode textType) const
{
    // This overload passes no bytes, so the debugger has to answer from a shader it already holds.
    // Without a debugger the string keeps its old contents.
    return m_pDebugger != nullptr && m_pDebugger->GetShaderText(strShader, textType);
}

// Works on the bytes passed in rather than on a shader the debugger holds, which makes it usable
// outside a session.
bool CShaderDebuggerHost::GetShaderText(const void* pShaderData, std::size_t nShaderSize,
                                        std::string& strShader, Mode textType)
{
    return m_pDebugger != nullptr &&
           m_pDebugger->GetShaderText(pShaderData, nShaderSize, strShader, textType);
}

bool CShaderDebuggerHost::GetShaderKeyWords(ShaderUtils::KeyWordsList& keyWords, Mode textType) const
{
    // The list is emptied by the debugger, not here, so without one any old entries stay in it.
    // Check the result before using the list.
    return m_pDebugger != nullptr && m_pDebugger->GetShaderKeyWords(keyWords, textType);
}

bool CShaderDebuggerHost::GetShaderKeyWords(const void* pShaderData, std::size_t nShaderSize,
                                            ShaderUtils::KeyWordsList& keyWords, Mode textType)
{
    return m_pDebugger != nullptr &&
           m_pDebugger->GetShaderKeyWords(pShaderData, nShaderSize, keyWords, textType);
}

bool CShaderDebuggerHost::GetShaderInfo(ShaderInfo& shaderInfo) const
{
    return m_pDebugger != nullptr && m_pDebugger->GetShaderInfo(shaderInfo);
}

bool CShaderDebuggerHost::GetShaderInfo(const void* pShaderData, std::size_t nShaderSize,
                                        ShaderInfo& shaderInfo)
{
    return m_pDebugger != nullptr && m_pDebugger->GetShaderInfo(pShaderData, nShaderSize, shaderInfo);
}

Mode CShaderDebuggerHost::GetMode() const
{
    // DM_Unknown tells a caller that no debugger is registered to have a mode.
    return m_pDebugger != nullptr ? m_pDebugger->GetMode() : DM_Unknown;
}

bool CShaderDebuggerHost::SetMode(Mode mode)
{
    // The host stores no mode of its own. A mode set before a debugger is registered is therefore
    // lost and has to be set again afterwards.
    return m_pDebugger != nullptr && m_pDebugger->SetMode(mode);
}

bool CShaderDebuggerHost::Execute()
{
    // A false from here or from the stepping calls below does not tell a refused operation from a
    // missing debugger; GetMode() returning DM_Unknown can help to separate the two.
    return m_pDebugger != nullptr && m_pDebugger->Execute();
}

bool CShaderDebuggerHost::Draw()
{
    return m_pDebugger != nullptr && m_pDebugger->Draw();
}

bool CShaderDebuggerHost::Step()
{
    return m_pDebugger != nullptr && m_pDebugger->Step();
}

bool CShaderDebuggerHost::Back()
{
    return m_pDebugger != nullptr && m_pDebugger->Back();
}

bool CShaderDebuggerHost::Run()
{
    return m_pDebugger != nullptr && m_pDebugger->Run();
}

bool CShaderDebuggerHost::RunBack()
{
    return m_pDebugger != nullptr && m_pDebugger->RunBack();
}

LineNumber CShaderDebuggerHost::GetCurrentLine() const
{
    // The invalid number marks a missing debugger. A registered one gives its own answer, which is
    // 0 from the OpenGL debugger, so callers should be ready for both values.
    return m_pDebugger != nullptr ? m_pDebugger->GetCurrentLine() : g_INVALID_LINE_NUMBER;
}

LineNumber CShaderDebuggerHost::GetNextLine() const
{
    return m_pDebugger != nullptr ? m_pDebugger->GetNextLine() : g_INVALID_LINE_NUMBER;
}

LineNumber CShaderDebuggerHost::GetPreviousLine() const
{
    return m_pDebugger != nullptr ? m_pDebugger->GetPreviousLine() : g_INVALID_LINE_NUMBER;
}

ProgramCounter CShaderDebuggerHost::GetCurrentInstruction() const
{
    // Returns g_PC_NULL rather than a counter built from 0, which is what the OpenGL debugger
    // answers.
    return m_pDebugger != nullptr ? m_pDebugger->GetCurrentInstruction() : g_PC_NULL;
}

void CShaderDebuggerHost::SetCurrentThread(const ShaderUtils::ThreadID& threadID)
{
    if (m_pDebugger != nullptr)
    {
        // The thread is remembered by the debugger alone; without one the selection is dropped and
        // GetCurrentThread() goes on returning g_tID_Error.
        m_pDebugger->SetCurrentThread(threadID);
    }
}

ShaderUtils::ThreadID CShaderDebuggerHost::GetCurrentThread() const
{
    return m_pDebugger != nullptr ? m_pDebugger->GetCurrentThread() : ShaderUtils::g_tID_Error;
}

bool CShaderDebuggerHost::AddBreakPointAtLineNumber(LineNumber nLineNumber, LineNumber lookAhead,
                                                    LineNumber* pOutputLine)
{
    // On the path without a debugger pOutputLine is not written, so the caller's variable keeps
    // its value.
    return m_pDebugger != nullptr &&
           m_pDebugger->AddBreakPointAtLineNumber(nLineNumber, lookAhead, pOutputLine);
}

bool CShaderDebuggerHost::AddBreakPointAtInstructionNumber(InstructionNumber nInstruction)
{
    return m_pDebugger != nullptr && m_pDebugger->AddBreakPointAtInstructionNumber(nInstruction);
}

bool CShaderDebuggerHost::RemoveBreakPointAtLineNumber(LineNumber nLineNumber)
{
    return m_pDebugger != nullptr && m_pDebugger->RemoveBreakPointAtLineNumber(nLineNumber);
}

bool CShaderDebuggerHost::RemoveBreakPointAtInstructionNumber(InstructionNumber nInstruction)
{
    return m_pDebugger != nullptr && m_pDebugger->RemoveBreakPointAtInstructionNumber(nInstruction);
}

bool CShaderDebuggerHost::RemoveAllBreakPoints()
{
    return m_pDebugger != nullptr && m_pDebugger->RemoveAllBreakPoints();
}

bool CShaderDebuggerHost::ToggleBreakPointAtLineNumber(LineNumber nLineNumber, bool bSnapToNearestLine)
{
    return m_pDebugger != nullptr &&
           m_pDebugger->ToggleBreakPointAtLineNumber(nLineNumber, bSnapToNearestLine);
}

bool CShaderDebuggerHost::ToggleBreakPointAtInstructionNumber(InstructionNumber nInstruction)
{
    return m_pDebugger != nullptr && m_pDebugger->ToggleBreakPointAtInstructionNumber(nInstruction);
}

bool CShaderDebuggerHost::HasBreakPointAtLineNumber(LineNumber nLineNumber) const
{
    return m_pDebugger != nullptr && m_pDebugger->HasBreakPointAtLineNumber(nLineNumber);
}

bool CShaderDebuggerHost::HasBreakPointAtInstructionNumber(InstructionNumber nInstruction) const
{
    return m_pDebugger != nullptr && m_pDebugger->HasBreakPointAtInstructionNumber(nInstruction);
}

bool CShaderDebuggerHost::HasBreakPointInLineRange(LineNumber nRangeStart, LineNumber nRangeEnd) const
{
    return m_pDebugger != nullptr && m_pDebugger->HasBreakPointInLineRange(nRangeStart, nRangeEnd);
}

bool CShaderDebuggerHost::HasBreakPointInInstructionRange(InstructionNumber nRangeStart,
                                                          InstructionNumber nRangeEnd) const
{
    return m_pDebugger != nullptr && m_pDebugger->HasBreakPointInInstructionRange(nRangeStart, nRangeEnd);
}

std::size_t CShaderDebuggerHost::GetBreakPointsAsLineNumbers(LineNumberSet* pBreakpoints) const
{
    // A count of 0 can also mean that no debugger is registered, and in that case the set is not
    // emptied: entries from an earlier call would still be in it.
    return m_pDebugger != nullptr ? m_pDebugger->GetBreakPointsAsLineNumbers(pBreakpoints) : 0;
}

std::size_t CShaderDebuggerHost::GetBreakPointsAsInstructionNumbers(LineNumberSet* pBreakpoints) const
{
    return m_pDebugger != nullptr ? m_pDebugger->GetBreakPointsAsInstructionNumbers(pBreakpoints) : 0;
}

bool CShaderDebuggerHost::SetTrackingVariables(const TrackingSet& trackingVariables)
{
    return m_pDebugger != nullptr && m_pDebugger->SetTrackingVariables(trackingVariables);
}

TrackingSet CShaderDebuggerHost::GetTrackingVariables()
{
    // Returned by value, so changing the set has no effect on the debugger until it is passed back
    // through SetTrackingVariables.
    return m_pDebugger != nullptr ? m_pDebugger->GetTrackingVariables() : TrackingSet();
}

void CShaderDebuggerHost::SetEnableTrackingVariables(bool bEnable)
{
    if (m_pDebugger != nullptr)
    {
        // Nothing is remembered here for a debugger that is registered later.
        m_pDebugger->SetEnableTrackingVariables(bEnable);
    }
}

bool CShaderDebuggerHost::GetEnableTrackingVariables() const
{
    return m_pDebugger != nullptr && m_pDebugger->GetEnableTrackingVariables();
}

CShaderDebuggerVariables* CShaderDebuggerHost::GetVariables(ShaderUtils::ThreadID& threadID)
{
    // Callers must test for null even with a debugger registered: the OpenGL debugger has no
    // variables to give and returns null too.
    return m_pDebugger != nullptr ? m_pDebugger->GetVariables(threadID) : nullptr;
}

CShaderDebuggerBuffer* CShaderDebuggerHost::GetRegisterResultsBuffer(VariableID& variableID)
{
    return m_pDebugger != nullptr ? m_pDebugger->GetRegisterResultsBuffer(variableID) : nullptr;
}

CShaderDebuggerBuffer* CShaderDebuggerHost::GetGlobalResultsBuffer(const VariableID& variableID)
{
    return m_pDebugger != nullptr ? m_pDebugger->GetGlobalResultsBuffer(variableID) : nullptr;
}

CShaderDebuggerBuffer* CShaderDebuggerHost::GetExecutionMaskBuffer() const
{
    return m_pDebugger != nullptr ? m_pDebugger->GetExecutionMaskBuffer() : nullptr;
}

std::uint32_t CShaderDebuggerHost::GetBufferWidth() const
{
    // The four size queries fall back to 0, so a caller that multiplies or divides by them has to
    // test for it first.
    return m_pDebugger != nullptr ? m_pDebugger->GetBufferWidth() : 0;
}

std::uint32_t CShaderDebuggerHost::GetBufferHeight() const
{
    return m_pDebugger != nullptr ? m_pDebugger->GetBufferHeight() : 0;
}

std::uint32_t CShaderDebuggerHost::GetBufferDepth() const
{
    return m_pDebugger != nullptr ? m_pDebugger->GetBufferDepth() : 0;
}

std::uint32_t CShaderDebuggerHost::GetBufferArraySize() const
{
    return m_pDebugger != nullptr ? m_pDebugger->GetBufferArraySize() : 0;
}

ShaderUtils::BufferType CShaderDebuggerHost::GetBufferType() const
{
    return m_pDebugger != nullptr ? m_pDebugger->GetBufferType() : ShaderUtils::BT_Unknown;
}

bool CShaderDebuggerHost::GetLastError(std::string& strLastError)
{
    // With no debugger there is no place where an error could be kept, so the answer is false and
    // the string is unchanged.
    return m_pDebugger != nullptr && m_pDebugger->GetLastError(strLastError);
}

void CShaderDebuggerHost::SetLastError(const std::string& strLastError)
{
    if (m_pDebugger != nullptr)
    {
        // An error reported before registration disappears, since the host has no copy of its own.
        m_pDebugger->SetLastError(strLastError);
    }
}

LogType CShaderDebuggerHost::GetLoggingLevel() const
{
    // NA_LOG_TYPE stands for the missing debugger; a level set through SetLoggingLevel before
    // registration does not show up here.
    return m_pDebugger != nullptr ? m_pDebugger->GetLoggingLevel() : NA_LOG_TYPE;
}

void CShaderDebuggerHost::SetLoggingLevel(LogType nLevel)
{
    if (m_pDebugger != nullptr)
    {
        m_pDebugger->SetLoggingLevel(nLevel);
    }
}

// Answers with itself instead of asking the registered debugger, so it works before registration
// as well.
CShaderDebuggerHost* CShaderDebuggerHost::GetHost()
{
    return this;
}

// Device operations: the host base passes them on to the device object.

bool CShaderDebuggerHost::EnterDebuggingMode(const void* /*pShaderData*/, std::size_t /*nShaderSize*/,
                                             ShaderLinkage* /*pLinkageData*/,
                                             ShaderUtils::ThreadID* /*pDimensions*/, Mode /*mode*/)
{
    // The shader, linkage and dimensions stop here, because the device's switch into debugging
    // mode takes no arguments. Like the device operations below, this uses m_pDevice without a
    // test and relies on the constructor's precondition that it is not null.
    return m_pDevice->EnterDebuggingMode();
}

bool CShaderDebuggerHost::ExitDebuggingMode()
{
    // Reached from a debugger that ends its session, including one being destroyed by this host's
    // destructor.
    return m_pDevice->ExitDebuggingMode();
}

bool CShaderDebuggerHost::GetDeviceBufferDesc(ShaderUtils::ShaderType shaderType, int nDeviceBufferIndex,
                                              ShaderUtils::BufferDesc& bufferDesc)
{
    return m_pDevice->GetDeviceBufferDesc(shaderType, nDeviceBufferIndex, bufferDesc);
}

CShaderDebuggerDeviceBuffer*
CShaderDebuggerHost::CreateDeviceBuffer(const ShaderUtils::BufferDesc& bufferDesc)
{
    return m_pDevice->CreateDeviceBuffer(bufferDesc);
}

unsigned int CShaderDebuggerHost::GetNumDeviceBuffers(ShaderUtils::ShaderType shaderType)
{
    return m_pDevice->GetNumDeviceBuffers(shaderType);
}

CShaderDebuggerDeviceBuffer* CShaderDebuggerHost::GetDeviceBuffer(ShaderUtils::ShaderType shaderType,
                                                                  std::string strDeviceBuffer)
{
    // The name arrives by value and is moved on, which spares a second copy; strDeviceBuffer must
    // not be read after this call.
    return m_pDevice->GetDeviceBuffer(shaderType, std::move(strDeviceBuffer));
}

CShaderDebuggerDeviceBuffer* CShaderDebuggerHost::GetDeviceBuffer(ShaderUtils::ShaderType shaderType,
                                                                  unsigned int nDeviceBufferIndex)
{
    // Buffers can be addressed by name or by index. An int argument converts to the unsigned index
    // of this overload.
    return m_pDevice->GetDeviceBuffer(shaderType, nDeviceBufferIndex);
}

bool CShaderDebuggerHost::SetDeviceBuffer(ShaderUtils::ShaderType shaderType, std::string strDeviceBuffer,
                                          CShaderDebuggerDeviceBuffer* pDeviceBuffer)
{
    return m_pDevice->SetDeviceBuffer(shaderType, std::move(strDeviceBuffer), pDeviceBuffer);
}

bool CShaderDebuggerHost::SetDeviceBuffer(ShaderUtils::ShaderType shaderType, unsigned int nDeviceBufferIndex,
                                          CShaderDebuggerDeviceBuffer* pDeviceBuffer)
{
    return m_pDevice->SetDeviceBuffer(shaderType, nDeviceBufferIndex, pDeviceBuffer);
}

bool CShaderDebuggerHost::CreateShader(ShaderUtils::ShaderType shaderType, const void* pShaderData,
                                       std::size_t nShaderSize, void** ppShader)
{
    return m_pDevice->CreateShader(shaderType, pShaderData, nShaderSize, ppShader);
}

bool CShaderDebuggerHost::SetShader(ShaderUtils::ShaderType shaderType, const void* pShader,
                                    std::size_t nShaderSize)
{
    return m_pDevice->SetShader(shaderType, pShader, nShaderSize);
}

void* CShaderDebuggerHost::GetShader(ShaderUtils::ShaderType shaderType)
{
    return m_pDevice->GetShader(shaderType);
}

std::string CShaderDebuggerHost::GetShaderFunctionName(ShaderUtils::ShaderType shaderType)
{
    return m_pDevice->GetShaderFunctionName(shaderType);
}

bool CShaderDebuggerHost::DisassembleShader(const void* pShaderData, std::size_t nShaderSize,
                                            std::string& strShader)
{
    return m_pDevice->DisassembleShader(pShaderData, nShaderSize, strShader);
}

// Drops the message, so anything logged through this body leaves no trace.
void CShaderDebuggerHost::LogMessage(LogType /*type*/, const std::string& /*strMessage*/) {}

// Leaves the string as it was; callers should pass in the text they want to see when no name is
// given.
void CShaderDebuggerHost::GetDeviceName(std::string& /*strDeviceName*/) {}

// Lends the device out. It still belongs to the host, so the pointer must not be deleted and is
// dead once the host is gone.
CShaderDebuggerDevice* CShaderDebuggerHost::GetDevice()
{
    return m_pDevice;
}

} // namespace NEB_ShaderDebugger
