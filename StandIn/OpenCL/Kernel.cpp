#include "Kernel.h"

#include "Platform.h"
#include "Sampler.h"

#include <cstring>
#include <utility>

namespace StandIn::CL
{

using KernelImage::KernelArgument;

Kernel::Kernel(std::shared_ptr<Program> pProgram, std::shared_ptr<const KernelDefinition> pDefinition)
    : Object(Kind::Kernel), m_pProgram(std::move(pProgram)), m_pDefinition(std::move(pDefinition)),
      m_Arguments(m_pDefinition->metadata.arguments.size())
{
    m_pProgram->AttachKernel();
}

Kernel::~Kernel()
{
    m_pProgram->DetachKernel();
}

namespace
{

bool SizeFitsValue(const KernelArgument& argument, size_t nSize)
{
    size_t nExpected = argument.ValueSize();
    // A three-element vector takes the room of four, as OpenCL lays it out.
    bool bVector3 = argument.nElements == 3 && nSize == nExpected / 3 * 4;
    return nSize == nExpected || bVector3;
}

cl_int ReadMemArgument(const Kernel& kernel, const KernelArgument& argument, size_t nSize, const void* pValue,
                       ArgumentValue& value)
{
    if (nSize != sizeof(cl_mem))
    {
        return CL_INVALID_ARG_SIZE;
    }
    cl_mem handle = nullptr;
    if (pValue != nullptr)
    {
        std::memcpy(&handle, pValue, sizeof(cl_mem));
    }
    if (handle == nullptr)
    {
        // A null buffer is allowed for pointers, never for images.
        return argument.kind == KernelArgument::Kind::Image ? CL_INVALID_MEM_OBJECT : CL_SUCCESS;
    }
    auto pMem = Registry::Find<Mem>(handle);
    if (pMem == nullptr || pMem->GetContext() != kernel.GetProgram()->GetContext())
    {
        return CL_INVALID_MEM_OBJECT;
    }
    if (pMem->IsImage() != (argument.kind == KernelArgument::Kind::Image))
    {
        return CL_INVALID_ARG_VALUE;
    }
    value.pMem = pMem;
    return CL_SUCCESS;
}

} // namespace

cl_int Kernel::SetArgument(cl_uint nIndex, size_t nSize, const void* pValue)
{
    const auto& arguments = m_pDefinition->metadata.arguments;
    if (nIndex >= arguments.size())
    {
        return CL_INVALID_ARG_INDEX;
    }
    const KernelArgument& argument = arguments[nIndex];
    ArgumentValue value;
    switch (argument.kind)
    {
    case KernelArgument::Kind::Value:
        if (pValue == nullptr)
        {
            return CL_INVALID_ARG_VALUE;
        }
        if (!SizeFitsValue(argument, nSize))
        {
            return CL_INVALID_ARG_SIZE;
        }
        value.bytes.assign(static_cast<const std::uint8_t*>(pValue),
                           static_cast<const std::uint8_t*>(pValue) + nSize);
        break;
    case KernelArgument::Kind::LocalPointer:
        if (pValue != nullptr)
        {
            return CL_INVALID_ARG_VALUE;
        }
        if (nSize == 0)
        {
            return CL_INVALID_ARG_SIZE;
        }
        value.nLocalSize = nSize;
        break;
    case KernelArgument::Kind::Sampler:
    {
        // The sampler's settings are kept, as a kernel-defined sampler's value is.
        cl_sampler sampler = nullptr;
        if (nSize != sizeof(cl_sampler) || pValue == nullptr)
        {
            return nSize != sizeof(cl_sampler) ? CL_INVALID_ARG_SIZE : CL_INVALID_SAMPLER;
        }
        std::memcpy(&sampler, pValue, sizeof(cl_sampler));
        const std::optional<std::uint32_t> bits = SamplerBits(sampler, m_pProgram->GetContext().get());
        if (!bits)
        {
            return CL_INVALID_SAMPLER;
        }
        value.bytes.resize(sizeof(*bits));
        std::memcpy(value.bytes.data(), &*bits, sizeof(*bits));
        break;
    }
    default:
    {
        cl_int error = ReadMemArgument(*this, argument, nSize, pValue, value);
        if (error != CL_SUCCESS)
        {
            return error;
        }
        break;
    }
    }
    value.bSet = true;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Arguments[nIndex] = std::move(value);
    return CL_SUCCESS;
}

cl_int Kernel::CaptureArguments(std::vector<ArgumentValue>& arguments) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (const ArgumentValue& value : m_Arguments)
    {
        if (!value.bSet)
        {
            return CL_INVALID_KERNEL_ARGS;
        }
    }
    arguments = m_Arguments;
    return CL_SUCCESS;
}

size_t Kernel::MaxWorkGroupSize() const
{
    const Machine::ProgramInfo& info = Machine::InfoOf(*m_pDefinition->program);
    if (info.maxThreadsPerGroup)
    {
        return std::min<size_t>(*info.maxThreadsPerGroup, Device::s_nMaxWorkGroupSize);
    }
    return Device::s_nMaxWorkGroupSize;
}

std::array<size_t, 3> Kernel::CompiledWorkGroupSize() const
{
    const Machine::ProgramInfo& info = Machine::InfoOf(*m_pDefinition->program);
    if (!info.threadGroupSize)
    {
        return {0, 0, 0};
    }
    return {(*info.threadGroupSize)[0], (*info.threadGroupSize)[1], (*info.threadGroupSize)[2]};
}

cl_int Kernel::Answer(cl_kernel_info param, const InfoAnswer& answer) const
{
    switch (param)
    {
    case CL_KERNEL_FUNCTION_NAME:
        return answer.Text(m_pDefinition->name);
    case CL_KERNEL_NUM_ARGS:
        return answer.Value(static_cast<cl_uint>(m_pDefinition->metadata.arguments.size()));
    case CL_KERNEL_REFERENCE_COUNT:
        return answer.Value(ReferenceCount());
    case CL_KERNEL_CONTEXT:
        return answer.Value(static_cast<cl_context>(m_pProgram->GetContext().get()));
    case CL_KERNEL_PROGRAM:
        return answer.Value(static_cast<cl_program>(m_pProgram.get()));
    case CL_KERNEL_ATTRIBUTES:
        return answer.Text("");
    default:
        return CL_INVALID_VALUE;
    }
}

cl_int Kernel::AnswerWorkGroup(cl_kernel_work_group_info param, const InfoAnswer& answer) const
{
    switch (param)
    {
    case CL_KERNEL_WORK_GROUP_SIZE:
        return answer.Value(MaxWorkGroupSize());
    case CL_KERNEL_COMPILE_WORK_GROUP_SIZE:
        return answer.Value(CompiledWorkGroupSize());
    case CL_KERNEL_LOCAL_MEM_SIZE:
        return answer.Value(cl_ulong(std::max(Machine::InfoOf(*m_pDefinition->program).localMemoryBytes,
                                              m_pDefinition->metadata.localMemoryBytes)));
    case CL_KERNEL_PREFERRED_WORK_GROUP_SIZE_MULTIPLE:
        return answer.Value(size_t(64));
    case CL_KERNEL_PRIVATE_MEM_SIZE:
        return answer.Value(cl_ulong(m_pDefinition->metadata.privateMemoryBytes));
    default:
        return CL_INVALID_VALUE;
    }
}

cl_int Kernel::AnswerArgument(cl_uint nIndex, cl_kernel_arg_info param, const InfoAnswer& answer) const
{
    const auto& arguments = m_pDefinition->metadata.arguments;
    if (nIndex >= arguments.size())
    {
        return CL_INVALID_ARG_INDEX;
    }
    const KernelArgument& argument = arguments[nIndex];
    switch (param)
    {
    case CL_KERNEL_ARG_ADDRESS_QUALIFIER:
    {
        cl_kernel_arg_address_qualifier qualifier = CL_KERNEL_ARG_ADDRESS_PRIVATE;
        if (argument.kind == KernelArgument::Kind::GlobalPointer ||
            argument.kind == KernelArgument::Kind::Image || argument.kind == KernelArgument::Kind::Counter)
        {
            qualifier = CL_KERNEL_ARG_ADDRESS_GLOBAL;
        }
        else if (argument.kind == KernelArgument::Kind::LocalPointer)
        {
            qualifier = CL_KERNEL_ARG_ADDRESS_LOCAL;
        }
        return answer.Value(qualifier);
    }
    case CL_KERNEL_ARG_ACCESS_QUALIFIER:
    {
        cl_kernel_arg_access_qualifier qualifier = CL_KERNEL_ARG_ACCESS_NONE;
        if (argument.kind == KernelArgument::Kind::Image)
        {
            qualifier = argument.accessQualifier == "RO"   ? CL_KERNEL_ARG_ACCESS_READ_ONLY
                        : argument.accessQualifier == "WO" ? CL_KERNEL_ARG_ACCESS_WRITE_ONLY
                                                           : CL_KERNEL_ARG_ACCESS_READ_WRITE;
        }
        return answer.Value(qualifier);
    }
    case CL_KERNEL_ARG_TYPE_NAME:
        return answer.Text(argument.kind == KernelArgument::Kind::Image ? "image" + argument.imageType
                                                                        : argument.typeName);
    case CL_KERNEL_ARG_TYPE_QUALIFIER:
        return answer.Value(cl_kernel_arg_type_qualifier(CL_KERNEL_ARG_TYPE_NONE));
    case CL_KERNEL_ARG_NAME:
        return answer.Text(argument.name);
    default:
        return CL_INVALID_VALUE;
    }
}

} // namespace StandIn::CL

using namespace StandIn::CL;

extern "C"
{

    CL_API_ENTRY cl_kernel CL_API_CALL clCreateKernel(cl_program program, const char* kernel_name,
                                                      cl_int* errcode_ret)
    {
        return RunCreate<cl_kernel>("clCreateKernel", errcode_ret,
                                    [&](cl_int& error) -> cl_kernel
                                    {
                                        auto pProgram = Registry::Find<Program>(program);
                                        if (pProgram == nullptr)
                                        {
                                            error = CL_INVALID_PROGRAM;
                                            return nullptr;
                                        }
                                        if (!pProgram->IsBuilt())
                                        {
                                            error = CL_INVALID_PROGRAM_EXECUTABLE;
                                            return nullptr;
                                        }
                                        if (kernel_name == nullptr)
                                        {
                                            error = CL_INVALID_VALUE;
                                            return nullptr;
                                        }
                                        auto pDefinition = pProgram->FindKernel(kernel_name);
                                        if (pDefinition == nullptr)
                                        {
                                            error = CL_INVALID_KERNEL_NAME;
                                            return nullptr;
                                        }
                                        return Registry::Publish(
                                            std::make_shared<Kernel>(pProgram, pDefinition));
                                    });
    }

    CL_API_ENTRY cl_int CL_API_CALL clCreateKernelsInProgram(cl_program program, cl_uint num_kernels,
                                                             cl_kernel* kernels, cl_uint* num_kernels_ret)
    {
        return RunEntry("clCreateKernelsInProgram",
                        [&]
                        {
                            auto pProgram = Registry::Find<Program>(program);
                            if (pProgram == nullptr)
                            {
                                return CL_INVALID_PROGRAM;
                            }
                            if (!pProgram->IsBuilt())
                            {
                                return CL_INVALID_PROGRAM_EXECUTABLE;
                            }
                            std::vector<std::string> names = pProgram->KernelNames();
                            if (kernels != nullptr && num_kernels < names.size())
                            {
                                return CL_INVALID_VALUE;
                            }
                            for (size_t i = 0; kernels != nullptr && i < names.size(); ++i)
                            {
                                kernels[i] = Registry::Publish(
                                    std::make_shared<Kernel>(pProgram, pProgram->FindKernel(names[i])));
                            }
                            if (num_kernels_ret != nullptr)
                            {
                                *num_kernels_ret = static_cast<cl_uint>(names.size());
                            }
                            return CL_SUCCESS;
                        });
    }

    CL_API_ENTRY cl_int CL_API_CALL clRetainKernel(cl_kernel kernel)
    {
        return RunEntry("clRetainKernel", [&]
                        { return Registry::Retain(kernel, Kind::Kernel) ? CL_SUCCESS : CL_INVALID_KERNEL; });
    }

    CL_API_ENTRY cl_int CL_API_CALL clReleaseKernel(cl_kernel kernel)
    {
        return RunEntry("clReleaseKernel", [&]
                        { return Registry::Release(kernel, Kind::Kernel) ? CL_SUCCESS : CL_INVALID_KERNEL; });
    }

    CL_API_ENTRY cl_int CL_API_CALL clSetKernelArg(cl_kernel kernel, cl_uint arg_index, size_t arg_size,
                                                   const void* arg_value)
    {
        return RunEntry("clSetKernelArg",
                        [&]
                        {
                            auto pKernel = Registry::Find<Kernel>(kernel);
                            return pKernel ? pKernel->SetArgument(arg_index, arg_size, arg_value)
                                           : CL_INVALID_KERNEL;
                        });
    }

    CL_API_ENTRY cl_int CL_API_CALL clGetKernelInfo(cl_kernel kernel, cl_kernel_info param_name,
                                                    size_t param_value_size, void* param_value,
                                                    size_t* param_value_size_ret)
    {
        return RunEntry("clGetKernelInfo",
                        [&]
                        {
                            auto pKernel = Registry::Find<Kernel>(kernel);
                            if (pKernel == nullptr)
                            {
                                return CL_INVALID_KERNEL;
                            }
                            return pKernel->Answer(
                                param_name, InfoAnswer(param_value_size, param_value, param_value_size_ret));
                        });
    }

    CL_API_ENTRY cl_int CL_API_CALL clGetKernelWorkGroupInfo(cl_kernel kernel, cl_device_id device,
                                                             cl_kernel_work_group_info param_name,
                                                             size_t param_value_size, void* param_value,
                                                             size_t* param_value_size_ret)
    {
        return RunEntry("clGetKernelWorkGroupInfo",
                        [&]
                        {
                            auto pKernel = Registry::Find<Kernel>(kernel);
                            if (pKernel == nullptr)
                            {
                                return CL_INVALID_KERNEL;
                            }
                            bool bSoleDevice = device == nullptr &&
                                               pKernel->GetProgram()->GetContext()->Devices().size() == 1;
                            if (!bSoleDevice && !pKernel->GetProgram()->HasDevice(device))
                            {
                                return CL_INVALID_DEVICE;
                            }
                            return pKernel->AnswerWorkGroup(
                                param_name, InfoAnswer(param_value_size, param_value, param_value_size_ret));
                        });
    }

    CL_API_ENTRY cl_int CL_API_CALL clGetKernelArgInfo(cl_kernel kernel, cl_uint arg_indx,
                                                       cl_kernel_arg_info param_name, size_t param_value_size,
                                                       void* param_value, size_t* param_value_size_ret)
    {
        return RunEntry("clGetKernelArgInfo",
                        [&]
                        {
                            auto pKernel = Registry::Find<Kernel>(kernel);
                            if (pKernel == nullptr)
                            {
                                return CL_INVALID_KERNEL;
                            }
                            return pKernel->AnswerArgument(
                                arg_indx, param_name,
                                InfoAnswer(param_value_size, param_value, param_value_size_ret));
                        });
    }

} // extern "C"
