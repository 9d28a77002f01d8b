// The kernel map's records and the getters that answer the rest of the library from them.
#include "KernelArgCapture.h"

#include <algorithm>
#include <cstring>

std::map<cl_kernel, KernelInfo> g_mapKernelToInfo;
boost::mutex g_mutexKernelToInfo;

namespace
{

std::unique_ptr<std::uint8_t[]> CopyOf(const void* pValue, std::size_t nSize)
{
    if (pValue == nullptr || nSize == 0)
    {
        return nullptr;
    }
    std::unique_ptr<std::uint8_t[]> pCopy(new std::uint8_t[nSize]);
    std::memcpy(pCopy.get(), pValue, nSize);
    return pCopy;
}

// Writes a text answer: cut to the buffer with its NUL, the stored size (or, without a buffer, the size that
// the whole text needs).
cl_int AnswerText(const std::string& strText, std::size_t nBufferSize, void* pBuffer, std::size_t* pSizeRet)
{
    const std::size_t nNeeded = strText.size() + 1;
    if (pBuffer == nullptr)
    {
        if (pSizeRet != nullptr)
        {
            *pSizeRet = nNeeded;
        }
        return CL_SUCCESS;
    }
    if (nBufferSize != 0)
    {
        const std::size_t nCopied = std::min(strText.size(), nBufferSize - 1);
        std::memcpy(pBuffer, strText.data(), nCopied);
        static_cast<char*>(pBuffer)[nCopied] = '\0';
    }
    if (pSizeRet != nullptr)
    {
        *pSizeRet = std::min(nNeeded, nBufferSize);
    }
    return CL_SUCCESS;
}

cl_int AnswerResourceId(std::uint32_t nResourceId, std::size_t nBufferSize, void* pBuffer,
                        std::size_t* pSizeRet)
{
    if (pSizeRet != nullptr)
    {
        *pSizeRet = sizeof(nResourceId);
    }
    if (nBufferSize != sizeof(nResourceId) || pBuffer == nullptr)
    {
        return CL_INVALID_VALUE;
    }
    std::memcpy(pBuffer, &nResourceId, sizeof(nResourceId));
    return CL_SUCCESS;
}

} // namespace

KernelInfo::ArgInfo::ArgInfo(const void* pValue, std::size_t nSize, ArgType type, std::uint32_t nResourceId)
    : m_pArgValue(CopyOf(pValue, nSize)), m_nArgSize(nSize), m_ArgType(type), m_nResourceId(nResourceId)
{
}

KernelInfo::ArgInfo::ArgInfo(const ArgInfo& other)
    : m_pArgValue(CopyOf(other.m_pArgValue.get(), other.m_nArgSize)), m_nArgSize(other.m_nArgSize),
      m_ArgType(other.m_ArgType), m_strArgName(other.m_strArgName), m_nResourceId(other.m_nResourceId)
{
}

KernelInfo::ArgInfo& KernelInfo::ArgInfo::operator=(const ArgInfo& other)
{
    if (this != &other)
    {
        m_pArgValue = CopyOf(other.m_pArgValue.get(), other.m_nArgSize);
        m_nArgSize = other.m_nArgSize;
        m_ArgType = other.m_ArgType;
        m_strArgName = other.m_strArgName;
        m_nResourceId = other.m_nResourceId;
    }
    return *this;
}

void KernelInfo::ArgInfo::SetArgData(const void* pValue, std::size_t nSize)
{
    m_pArgValue = CopyOf(pValue, nSize);
    m_nArgSize = nSize;
}

namespace NEB_KernelArgs
{

const char* ArgTypeName(KernelInfo::ArgInfo::ArgType type)
{
    switch (type)
    {
    case KernelInfo::ArgInfo::ARG_IMAGE:
        return "image";
    case KernelInfo::ArgInfo::ARG_VALUE:
        return "value";
    case KernelInfo::ArgInfo::ARG_GLOBAL_POINTER:
        return "globalpointer";
    case KernelInfo::ArgInfo::ARG_LOCAL_POINTER:
        return "localpointer";
    case KernelInfo::ArgInfo::ARG_COUNTER:
        return "counter";
    default:
        return "unknown";
    }
}

cl_int GetKernelArg(const KernelInfo& info, cl_uint nArgIndex, const void** ppArgValue, std::size_t* pArgSize)
{
    if (nArgIndex >= info.GetArgInfo().size())
    {
        return CL_INVALID_ARG_INDEX;
    }
    const KernelInfo::ArgInfo& arg = info.GetArgInfo()[nArgIndex];
    if (ppArgValue != nullptr)
    {
        *ppArgValue = arg.GetArgValue();
    }
    if (pArgSize != nullptr)
    {
        *pArgSize = arg.GetArgSize();
    }
    return CL_SUCCESS;
}

cl_int GetKernelArgInfo(const KernelInfo& info, cl_uint nArgIndex, cl_uint paramName,
                        std::size_t nParamValueSize, void* pParamValue, std::size_t* pParamValueSizeRet)
{
    if (nArgIndex >= info.GetArgInfo().size())
    {
        return CL_INVALID_ARG_INDEX;
    }
    const KernelInfo::ArgInfo& arg = info.GetArgInfo()[nArgIndex];
    switch (paramName)
    {
    case KERNEL_ARG_INFO_NAME:
        return AnswerText(arg.GetArgName(), nParamValueSize, pParamValue, pParamValueSizeRet);
    case KERNEL_ARG_INFO_KIND:
        return AnswerText(ArgTypeName(arg.GetArgType()), nParamValueSize, pParamValue, pParamValueSizeRet);
    case KERNEL_ARG_INFO_RESOURCE_ID:
        return AnswerResourceId(arg.GetArgResourceId(), nParamValueSize, pParamValue, pParamValueSizeRet);
    case KERNEL_ARG_INFO_ADDRESS_QUALIFIER:
    case KERNEL_ARG_INFO_ACCESS_QUALIFIER:
    case KERNEL_ARG_INFO_TYPE_NAME:
        return KERNEL_ARG_INFO_NOT_AVAILABLE;
    default:
        return CL_INVALID_VALUE;
    }
}

bool CopyKernelRecord(cl_kernel kernel, KernelInfo& copy)
{
    boost::mutex::scoped_lock lock(g_mutexKernelToInfo);
    const auto found = g_mapKernelToInfo.find(kernel);
    if (found == g_mapKernelToInfo.end())
    {
        return false;
    }
    copy = found->second;
    return true;
}

cl_int SetKernelArgsFromRecord(cl_kernel kernel, const KernelInfo& info)
{
    const KernelInfo::ArgInfoArrayType& args = info.GetArgInfo();
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        // An argument that was never set has neither value nor size; the runtime would refuse it anyway.
        if (args[i].GetArgValue() == nullptr && args[i].GetArgSize() == 0)
        {
            continue;
        }
        const cl_int error = InterceptSetKernelArg(kernel, static_cast<cl_uint>(i), args[i].GetArgSize(),
                                                   args[i].GetArgValue());
        if (error != CL_SUCCESS)
        {
            return error;
        }
    }
    return CL_SUCCESS;
}

} // namespace NEB_KernelArgs

cl_int nebclGetKernelArg(cl_kernel kernel, cl_uint nArgIndex, const void** ppArgValue, std::size_t* pArgSize)
{
    boost::mutex::scoped_lock lock(g_mutexKernelToInfo);
    const auto found = g_mapKernelToInfo.find(kernel);
    if (found == g_mapKernelToInfo.end())
    {
        return CL_INVALID_KERNEL;
    }
    return NEB_KernelArgs::GetKernelArg(found->second, nArgIndex, ppArgValue, pArgSize);
}

cl_int nebclGetKernelArgInfo(cl_kernel kernel, cl_uint nArgIndex, cl_uint paramName,
                             std::size_t nParamValueSize, void* pParamValue, std::size_t* pParamValueSizeRet)
{
    boost::mutex::scoped_lock lock(g_mutexKernelToInfo);
    const auto found = g_mapKernelToInfo.find(kernel);
    if (found == g_mapKernelToInfo.end())
    {
        return CL_INVALID_KERNEL;
    }
    return NEB_KernelArgs::GetKernelArgInfo(found->second, nArgIndex, paramName, nParamValueSize, pParamValue,
                                            pParamValueSizeRet);
}
