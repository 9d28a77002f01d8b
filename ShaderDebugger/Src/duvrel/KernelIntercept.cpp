// The kernel intercept functions' bodies and how a new kernel's record learns its arguments' kinds.
#include "KernelArgCapture.h"

#include "CLCall.h"
#include "CLDispatchTable.h"
#include "CLMetadata.h"
#include "CLMetadataEntry.h"
#include "ElfUtils.h"

#include <new>

namespace NEB_KernelArgs
{

namespace
{

using NEB_ShaderDebugger::CLCall;
using NEB_ShaderDebugger::g_CLDispatchTable;
using ArgType = KernelInfo::ArgInfo::ArgType;

cl_uint NumKernelArgs(cl_kernel kernel)
{
    cl_uint nArgs = 0;
    if (CLCall(g_CLDispatchTable.GetKernelInfo, kernel, CL_KERNEL_NUM_ARGS, sizeof(nArgs), &nArgs, nullptr) !=
        CL_SUCCESS)
    {
        return 0;
    }
    return nArgs;
}

std::string KernelFunctionName(cl_kernel kernel)
{
    std::size_t nSize = 0;
    if (CLCall(g_CLDispatchTable.GetKernelInfo, kernel, CL_KERNEL_FUNCTION_NAME, 0, nullptr, &nSize) !=
            CL_SUCCESS ||
        nSize == 0)
    {
        return std::string();
    }
    std::string strName(nSize, '\0');
    if (CLCall(g_CLDispatchTable.GetKernelInfo, kernel, CL_KERNEL_FUNCTION_NAME, nSize, strName.data(),
               nullptr) != CL_SUCCESS)
    {
        return std::string();
    }
    strName.resize(strName.find('\0') == std::string::npos ? strName.size() : strName.find('\0'));
    return strName;
}

bool ProgramDevices(cl_program program, std::vector<cl_device_id>& devices)
{
    cl_uint nDevices = 0;
    if (CLCall(g_CLDispatchTable.GetProgramInfo, program, CL_PROGRAM_NUM_DEVICES, sizeof(nDevices), &nDevices,
               nullptr) != CL_SUCCESS)
    {
        return false;
    }
    devices.assign(nDevices, nullptr);
    return nDevices == 0 ||
           CLCall(g_CLDispatchTable.GetProgramInfo, program, CL_PROGRAM_DEVICES,
                  devices.size() * sizeof(cl_device_id), devices.data(), nullptr) == CL_SUCCESS;
}

bool IsExactlyGPU(cl_device_id device, cl_device_type typeOnFailure)
{
    cl_device_type type = typeOnFailure;
    if (CLCall(g_CLDispatchTable.GetDeviceInfo, device, CL_DEVICE_TYPE, sizeof(type), &type, nullptr) !=
        CL_SUCCESS)
    {
        type = typeOnFailure;
    }
    return type == CL_DEVICE_TYPE_GPU;
}

// Memory types of the metadata's pointer entries and the kind they give.
struct PointerMemoryKind
{
    const char* pMemoryType;
    ArgType type;
};
constexpr PointerMemoryKind s_PointerKinds[] = {
    {"uav", KernelInfo::ArgInfo::ARG_GLOBAL_POINTER}, {"g", KernelInfo::ArgInfo::ARG_GLOBAL_POINTER},
    {"c", KernelInfo::ArgInfo::ARG_GLOBAL_POINTER},   {"hc", KernelInfo::ArgInfo::ARG_GLOBAL_POINTER},
    {"uc", KernelInfo::ArgInfo::ARG_GLOBAL_POINTER},  {"hl", KernelInfo::ArgInfo::ARG_LOCAL_POINTER},
    {"l", KernelInfo::ArgInfo::ARG_LOCAL_POINTER},
};

bool PointerKind(const std::string& strMemoryType, ArgType& type)
{
    for (const PointerMemoryKind& kind : s_PointerKinds)
    {
        if (strMemoryType == kind.pMemoryType)
        {
            type = kind.type;
            return true;
        }
    }
    return false;
}

// Fills one record from one argument entry of the metadata; false for a pointer of an unknown memory type.
bool FillFromEntry(const CCLMetadataEntry& entry, KernelInfo::ArgInfo& arg)
{
    if (const auto* pImage = dynamic_cast<const CCLMetadataImageEntry*>(&entry); pImage != nullptr)
    {
        arg.SetArgType(KernelInfo::ArgInfo::ARG_IMAGE);
        arg.SetArgName(pImage->GetArgumentName());
        arg.SetArgResourceId(pImage->GetId());
        return true;
    }
    if (const auto* pValue = dynamic_cast<const CCLMetadataValueEntry*>(&entry); pValue != nullptr)
    {
        arg.SetArgType(KernelInfo::ArgInfo::ARG_VALUE);
        arg.SetArgName(pValue->GetArgumentName());
        arg.SetArgResourceId(0);
        return true;
    }
    if (const auto* pPointer = dynamic_cast<const CCLMetadataPointerEntry*>(&entry); pPointer != nullptr)
    {
        ArgType type = KernelInfo::ArgInfo::ARG_UNKNOWN;
        if (!PointerKind(pPointer->GetMemoryType(), type))
        {
            return false;
        }
        arg.SetArgType(type);
        arg.SetArgName(pPointer->GetArgumentName());
        arg.SetArgResourceId(pPointer->GetBufferNumber());
        return true;
    }
    if (const auto* pCounter = dynamic_cast<const CCLMetadataCounterEntry*>(&entry); pCounter != nullptr)
    {
        arg.SetArgType(KernelInfo::ArgInfo::ARG_COUNTER);
        arg.SetArgName(pCounter->GetArgumentName());
        return true;
    }
    // A sampler argument is passed on as the application set it: its handle's bytes, like a value.
    if (const auto* pSampler = dynamic_cast<const CCLMetadataSamplerEntry*>(&entry); pSampler != nullptr)
    {
        arg.SetArgType(KernelInfo::ArgInfo::ARG_VALUE);
        arg.SetArgName(pSampler->GetArgumentName());
        arg.SetArgResourceId(pSampler->GetId());
        return true;
    }
    return false;
}

} // namespace

bool ProgramHasGPUDevice(cl_program program)
{
    std::vector<cl_device_id> devices;
    if (!ProgramDevices(program, devices))
    {
        return false;
    }
    for (cl_device_id device : devices)
    {
        cl_device_type type = 0;
        if (CLCall(g_CLDispatchTable.GetDeviceInfo, device, CL_DEVICE_TYPE, sizeof(type), &type, nullptr) ==
                CL_SUCCESS &&
            type == CL_DEVICE_TYPE_GPU)
        {
            return true;
        }
    }
    return false;
}

bool GetProgramBinaries(cl_program program, std::vector<std::vector<char>>& binaries)
{
    std::vector<cl_device_id> devices;
    if (!ProgramDevices(program, devices) || devices.empty())
    {
        return false;
    }
    std::vector<std::size_t> sizes(devices.size(), 0);
    if (CLCall(g_CLDispatchTable.GetProgramInfo, program, CL_PROGRAM_BINARY_SIZES,
               sizes.size() * sizeof(std::size_t), sizes.data(), nullptr) != CL_SUCCESS)
    {
        return false;
    }
    std::vector<std::vector<char>> all(devices.size());
    std::vector<unsigned char*> pointers(devices.size(), nullptr);
    for (std::size_t i = 0; i < devices.size(); ++i)
    {
        all[i].resize(sizes[i]);
        pointers[i] = sizes[i] != 0 ? reinterpret_cast<unsigned char*>(all[i].data()) : nullptr;
    }
    if (CLCall(g_CLDispatchTable.GetProgramInfo, program, CL_PROGRAM_BINARIES,
               pointers.size() * sizeof(unsigned char*), pointers.data(), nullptr) != CL_SUCCESS)
    {
        return false;
    }
    for (std::size_t i = 0; i < devices.size(); ++i)
    {
        if (sizes[i] != 0 && IsExactlyGPU(devices[i], CL_DEVICE_TYPE_DEFAULT))
        {
            binaries.push_back(std::move(all[i]));
        }
    }
    return true;
}

bool GetKernelArgTypes(const std::string& strKernelName, KernelInfo::ArgInfoArrayType& args,
                       const std::vector<std::vector<char>>& binaries)
{
    if (binaries.empty())
    {
        return false;
    }
    // The metadata text is read through the image's bounds-checked symbol view.
    std::string strMetadata;
    if (!NEB_ElfUtils::ExtractMetadataFromElf(binaries.front(), strKernelName, &strMetadata))
    {
        return false;
    }
    CCLMetadata metadata;
    if (!metadata.FromString(strMetadata) ||
        metadata.GetFunctionName() != "__OpenCL_" + strKernelName + "_kernel")
    {
        return false;
    }
    std::size_t nArg = 0;
    for (const CCLMetadataEntry* pEntry : metadata.GetKernelArgumentEntries())
    {
        if (nArg >= args.size())
        {
            break;
        }
        if (!FillFromEntry(*pEntry, args[nArg]))
        {
            return false;
        }
        ++nArg;
    }
    return true;
}

bool AddKernelToMap(cl_program program, cl_kernel kernel)
{
    boost::mutex::scoped_lock lock(g_mutexKernelToInfo);
    // A handle that the runtime hands out again belongs to a new kernel.
    g_mapKernelToInfo.erase(kernel);
    KernelInfo& info = g_mapKernelToInfo[kernel];
    info.GetArgInfo().assign(NumKernelArgs(kernel),
                             KernelInfo::ArgInfo(nullptr, 0, KernelInfo::ArgInfo::ARG_UNKNOWN, 0));
    info.SetHasGPUDevice(ProgramHasGPUDevice(program));
    if (!info.GetHasGPUDevice())
    {
        return true;
    }
    std::vector<std::vector<char>> binaries;
    GetProgramBinaries(program, binaries);
    GetKernelArgTypes(KernelFunctionName(kernel), info.GetArgInfo(), binaries);
    return true;
}

bool RemoveKernelFromMap(cl_kernel kernel)
{
    boost::mutex::scoped_lock lock(g_mutexKernelToInfo);
    return g_mapKernelToInfo.erase(kernel) != 0;
}

cl_kernel InterceptCreateKernel(cl_program program, const char* pKernelName, cl_int* pErrcodeRet)
{
    cl_int error = CL_INVALID_OPERATION;
    cl_kernel kernel =
        NEB_ShaderDebugger::CLCreate(error, g_CLDispatchTable.CreateKernel, program, pKernelName);
    if (kernel != nullptr)
    {
        try
        {
            AddKernelToMap(program, kernel);
        }
        catch (const std::bad_alloc&)
        {
            // The kernel cannot be debugged but the application keeps it.
        }
    }
    if (pErrcodeRet != nullptr)
    {
        *pErrcodeRet = error;
    }
    return kernel;
}

cl_int InterceptCreateKernelsInProgram(cl_program program, cl_uint nNumKernels, cl_kernel* pKernels,
                                       cl_uint* pNumKernelsRet)
{
    cl_uint nReturned = 0;
    const cl_int error =
        CLCall(g_CLDispatchTable.CreateKernelsInProgram, program, nNumKernels, pKernels, &nReturned);
    if (pNumKernelsRet != nullptr)
    {
        *pNumKernelsRet = nReturned;
    }
    if (error != CL_SUCCESS || pKernels == nullptr)
    {
        return error;
    }
    try
    {
        for (cl_uint i = 0; i < nNumKernels && i < nReturned; ++i)
        {
            AddKernelToMap(program, pKernels[i]);
        }
    }
    catch (const std::bad_alloc&)
    {
        // As for one kernel: the kernels exist, some cannot be debugged.
    }
    return error;
}

cl_int InterceptRetainKernel(cl_kernel kernel)
{
    return CLCall(g_CLDispatchTable.RetainKernel, kernel);
}

cl_int ReleaseRecordedKernel(cl_kernel kernel)
{
    // Held across the count, the release and the removal: otherwise a kernel created on another thread in
    // between could get the released handle and lose its new record here.
    boost::mutex::scoped_lock lock(g_mutexKernelToInfo);
    cl_uint nReferences = 0;
    CLCall(g_CLDispatchTable.GetKernelInfo, kernel, CL_KERNEL_REFERENCE_COUNT, sizeof(nReferences),
           &nReferences, nullptr);
    const cl_int error = CLCall(g_CLDispatchTable.ReleaseKernel, kernel);
    if (error != CL_SUCCESS)
    {
        return error;
    }
    if (nReferences == 1)
    {
        g_mapKernelToInfo.erase(kernel);
    }
    return error;
}

cl_int InterceptReleaseKernel(cl_kernel kernel)
{
    return ReleaseRecordedKernel(kernel);
}

cl_int InterceptSetKernelArg(cl_kernel kernel, cl_uint nArgIndex, std::size_t nArgSize, const void* pArgValue)
{
    const cl_int error = CLCall(g_CLDispatchTable.SetKernelArg, kernel, nArgIndex, nArgSize, pArgValue);
    if (error != CL_SUCCESS)
    {
        return error;
    }
    try
    {
        boost::mutex::scoped_lock lock(g_mutexKernelToInfo);
        const auto found = g_mapKernelToInfo.find(kernel);
        if (found != g_mapKernelToInfo.end() && nArgIndex < found->second.GetArgInfo().size())
        {
            found->second.GetArgInfo()[nArgIndex].SetArgData(pArgValue, nArgSize);
        }
    }
    catch (const std::bad_alloc&)
    {
        return CL_OUT_OF_HOST_MEMORY;
    }
    return CL_SUCCESS;
}

} // namespace NEB_KernelArgs
