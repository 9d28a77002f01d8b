#pragma once

#include "Memory.h"
#include "Program.h"

#include <memory>
#include <mutex>
#include <vector>

namespace StandIn::CL
{

// One argument as the application set it. Memory objects are held, so that a launch that captured the
// argument keeps them alive.
struct ArgumentValue
{
    bool bSet = false;
    std::vector<std::uint8_t> bytes; // by-value arguments
    std::shared_ptr<Mem> pMem;       // buffers, counters and images; null for a null buffer
    size_t nLocalSize = 0;           // local-memory arguments
};

class Kernel : public Object, public _cl_kernel
{
public:
    using Handle = cl_kernel;
    static constexpr Kind kind = Kind::Kernel;

    Kernel(std::shared_ptr<Program> pProgram, std::shared_ptr<const KernelDefinition> pDefinition);
    ~Kernel() override;

    const std::shared_ptr<Program>& GetProgram() const { return m_pProgram; }
    const KernelDefinition& Definition() const { return *m_pDefinition; }

    // Checks and stores one argument, as clSetKernelArg does.
    cl_int SetArgument(cl_uint nIndex, size_t nSize, const void* pValue);
    // A copy of every argument; CL_INVALID_KERNEL_ARGS when one was never set.
    cl_int CaptureArguments(std::vector<ArgumentValue>& arguments) const;

    // The largest work-group the kernel accepts, and the size it was compiled for (zeros when free).
    size_t MaxWorkGroupSize() const;
    std::array<size_t, 3> CompiledWorkGroupSize() const;

    cl_int Answer(cl_kernel_info param, const InfoAnswer& answer) const;
    cl_int AnswerWorkGroup(cl_kernel_work_group_info param, const InfoAnswer& answer) const;
    cl_int AnswerArgument(cl_uint nIndex, cl_kernel_arg_info param, const InfoAnswer& answer) const;

private:
    std::shared_ptr<Program> m_pProgram;
    std::shared_ptr<const KernelDefinition> m_pDefinition;
    mutable std::mutex m_Mutex;
    std::vector<ArgumentValue> m_Arguments;
};

} // namespace StandIn::CL
