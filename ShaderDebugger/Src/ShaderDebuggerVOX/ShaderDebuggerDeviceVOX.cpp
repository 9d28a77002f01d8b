#if !defined(_WIN32)
#include "ShaderDebuggerDeviceVOX.h"

#include "CLDispatchTable.h"
#include "ILTranslator.h"
#include "ShaderDebuggerDeviceBufferVOX.h"
#include "ShaderDebuggerLog.h"
#include "VOXBindings.h"
#include "VOXCall.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

namespace NEB_ShaderDebugger
{

using namespace ShaderUtils;

namespace
{

constexpr std::uint32_t s_nFixedSide = 256;
constexpr std::uint32_t s_nFixedPointSize = 16;
constexpr const char* s_szEntryName = "main";

void PrintRuntimeError()
{
    const char* pText =
        g_VOXRTDispatchTable.GetErrorString != nullptr ? g_VOXRTDispatchTable.GetErrorString() : "";
    std::printf("%s\n", pText != nullptr ? pText : "");
}

} // namespace

CShaderDebuggerDeviceVOX::CShaderDebuggerDeviceVOX(VOXdevice device, VOXcontext context,
                                                   VOXmodule originalModule)
    : CShaderDebuggerDevice(nullptr), m_VoxDevice(device), m_VoxContext(context),
      m_OriginalVoxModule(originalModule)
{
}

CShaderDebuggerDeviceVOX::~CShaderDebuggerDeviceVOX()
{
    UnloadPatchedModule();
}

bool CShaderDebuggerDeviceVOX::UnloadPatchedModule()
{
    if (m_PatchedVoxModule == 0)
    {
        return true;
    }
    if (!SD_CHECK_MSG(m_pHost,
                      VoxCall(g_VOXRTDispatchTable.ModuleUnload, m_VoxContext, m_PatchedVoxModule) ==
                          VOX_RESULT_OK,
                      "Error: voxModuleUnload() failed.\n"))
    {
        return false;
    }
    m_PatchedVoxModule = 0;
    m_KernelEntry = 0;
    return true;
}

bool CShaderDebuggerDeviceVOX::EnterDebuggingMode()
{
    return true;
}

bool CShaderDebuggerDeviceVOX::ExitDebuggingMode()
{
    return true;
}

bool CShaderDebuggerDeviceVOX::GetDeviceBufferDesc(ShaderUtils::ShaderType shaderType, int,
                                                   ShaderUtils::BufferDesc& bufferDesc)
{
    // Everything but the access type, which stays as the caller had it, is fixed; what is not set is 0.
    BufferDesc fixed;
    fixed.m_Type = BT_Texture_2D;
    fixed.m_Format = BF_XYZW_32F;
    fixed.m_AccessType = bufferDesc.m_AccessType;
    fixed.m_ShaderType = shaderType;
    fixed.m_nWidth = s_nFixedSide;
    fixed.m_nHeight = s_nFixedSide;
    fixed.m_nDepth = 1;
    fixed.m_nArraySize = 1;
    fixed.m_nPitch = std::size_t(s_nFixedSide) * s_nFixedPointSize;
    bufferDesc = fixed;
    return true;
}

CShaderDebuggerDeviceBuffer*
CShaderDebuggerDeviceVOX::CreateDeviceBuffer(const ShaderUtils::BufferDesc& bufferDesc)
{
    if (!SD_CHECK_MSG(m_pHost, m_VoxDevice != 0, "m_VoxDevice"))
    {
        return nullptr;
    }
    auto* pBuffer = new (std::nothrow) CShaderDebuggerDeviceBufferVOX(m_pHost, m_VoxDevice, m_VoxContext);
    if (pBuffer != nullptr && !pBuffer->Create(bufferDesc))
    {
        delete pBuffer;
        return nullptr;
    }
    return pBuffer;
}

unsigned int CShaderDebuggerDeviceVOX::GetNumDeviceBuffers(ShaderUtils::ShaderType) const
{
    if (!SD_CHECK_MSG(m_pHost, m_VoxContext != 0 && m_OriginalVoxModule != 0,
                      "m_VoxContext && m_OriginalVoxModule"))
    {
        return 0;
    }
    std::vector<std::string> names;
    if (myvoxGetBoundModuleNames(m_VoxContext, m_OriginalVoxModule, names) != VOX_RESULT_OK)
    {
        return 0;
    }
    return static_cast<unsigned int>(names.size());
}

bool CShaderDebuggerDeviceVOX::NameAt(unsigned int nIndex, std::string& strName) const
{
    std::vector<std::string> names;
    if (myvoxGetBoundModuleNames(m_VoxContext, m_OriginalVoxModule, names) != VOX_RESULT_OK ||
        nIndex >= names.size())
    {
        return false;
    }
    strName = names[nIndex];
    return true;
}

CShaderDebuggerDeviceBuffer* CShaderDebuggerDeviceVOX::GetDeviceBuffer(ShaderUtils::ShaderType,
                                                                       std::string strDeviceBuffer)
{
    if (!SD_CHECK_MSG(m_pHost, m_VoxContext != 0 && m_OriginalVoxModule != 0,
                      "m_VoxContext && m_OriginalVoxModule"))
    {
        return nullptr;
    }
    std::vector<std::string> names;
    if (myvoxGetBoundModuleNames(m_VoxContext, m_OriginalVoxModule, names) != VOX_RESULT_OK ||
        std::find(names.begin(), names.end(), strDeviceBuffer) == names.end())
    {
        return nullptr;
    }
    VOXname name = 0;
    if (VoxCall(g_VOXRTDispatchTable.ModuleGetName, &name, m_VoxContext, m_OriginalVoxModule,
                strDeviceBuffer.c_str()) != VOX_RESULT_OK)
    {
        return nullptr;
    }
    VOXmem mem = 0;
    VOXresource resource = 0;
    if (!SD_CHECK_MSG(m_pHost, myvoxCtxGetMemBinding(m_VoxContext, name, &mem) == VOX_RESULT_OK,
                      "Error: myvoxCtxGetMemBinding() failed.\n") ||
        !SD_CHECK_MSG(m_pHost, myvoxCtxGetResBinding(mem, m_VoxContext, &resource) == VOX_RESULT_OK,
                      "Error: myvoxCtxGetResBinding() failed.\n"))
    {
        return nullptr;
    }
    return new (std::nothrow)
        CShaderDebuggerDeviceBufferVOX(m_pHost, m_VoxDevice, m_VoxContext, resource, mem);
}

CShaderDebuggerDeviceBuffer* CShaderDebuggerDeviceVOX::GetDeviceBuffer(ShaderUtils::ShaderType shaderType,
                                                                       unsigned int nDeviceBufferIndex)
{
    if (!SD_CHECK_MSG(m_pHost, m_VoxContext != 0 && m_OriginalVoxModule != 0,
                      "m_VoxContext && m_OriginalVoxModule"))
    {
        return nullptr;
    }
    std::string strName;
    if (!NameAt(nDeviceBufferIndex, strName))
    {
        return nullptr;
    }
    return GetDeviceBuffer(shaderType, strName);
}

bool CShaderDebuggerDeviceVOX::SetDeviceBuffer(ShaderUtils::ShaderType, std::string strDeviceBuffer,
                                               CShaderDebuggerDeviceBuffer* pDeviceBuffer)
{
    if (!SD_CHECK_MSG(m_pHost, pDeviceBuffer != nullptr, "pDeviceBuffer") ||
        !SD_CHECK_MSG(m_pHost, m_VoxContext != 0 && m_PatchedVoxModule != 0,
                      "m_VoxContext && m_PatchedVoxModule"))
    {
        return false;
    }
    return Bind(strDeviceBuffer, pDeviceBuffer);
}

bool CShaderDebuggerDeviceVOX::SetDeviceBuffer(ShaderUtils::ShaderType, unsigned int nDeviceBufferIndex,
                                               CShaderDebuggerDeviceBuffer* pDeviceBuffer)
{
    if (!SD_CHECK_MSG(m_pHost, pDeviceBuffer != nullptr, "pDeviceBuffer") ||
        !SD_CHECK_MSG(m_pHost, m_VoxContext != 0 && m_PatchedVoxModule != 0,
                      "m_VoxContext && m_PatchedVoxModule"))
    {
        return false;
    }
    std::string strName;
    return NameAt(nDeviceBufferIndex, strName) && Bind(strName, pDeviceBuffer);
}

bool CShaderDebuggerDeviceVOX::Bind(const std::string& strName, CShaderDebuggerDeviceBuffer* pDeviceBuffer)
{
    const auto* pBuffer = dynamic_cast<const CShaderDebuggerDeviceBufferVOX*>(pDeviceBuffer);
    if (pBuffer == nullptr)
    {
        return false;
    }
    VOXname name = 0;
    if (VoxCall(g_VOXRTDispatchTable.ModuleGetName, &name, m_VoxContext, m_PatchedVoxModule,
                strName.c_str()) != VOX_RESULT_OK)
    {
        PrintRuntimeError();
        SD_CHECK_MSG(m_pHost, false, "Error: voxModuleGetName() failed.\n");
        return false;
    }
    if (VoxCall(g_VOXRTDispatchTable.CtxSetMem, m_VoxContext, name, pBuffer->GetVoxMem()) != VOX_RESULT_OK)
    {
        PrintRuntimeError();
        SD_CHECK_MSG(m_pHost, false, "Error: voxCtxSetMem() failed.\n");
        return false;
    }
    return true;
}

bool CShaderDebuggerDeviceVOX::CreateShader(ShaderUtils::ShaderType, const void*, std::size_t, void**)
{
    SD_CHECK_MSG(m_pHost, false, "shouldn't be using this function");
    return false;
}

bool CShaderDebuggerDeviceVOX::SetShader(ShaderUtils::ShaderType, const void* pShader,
                                         std::size_t nShaderSize)
{
    if (!UnloadPatchedModule())
    {
        return false;
    }
    std::string strIL;
    if (!DisassembleShader(pShader, nShaderSize, strIL))
    {
        return false;
    }
    VOXdeviceinfo info{};
    if (!SD_CHECK_MSG(m_pHost,
                      VoxCall(g_VOXRTDispatchTable.DeviceGetInfo, &info, VOXuint(0)) == VOX_RESULT_OK,
                      "Error: voxDeviceGetInfo() failed.\n"))
    {
        return false;
    }
    VOXobject object = nullptr;
    if (VoxCall(g_VOXCLDispatchTable.Compile, &object, VOX_LANGUAGE_IL, strIL.c_str(), info.target) !=
        VOX_RESULT_OK)
    {
        PrintRuntimeError();
        SD_CHECK_MSG(m_pHost, false, "Error: voxclCompile() failed.\n");
        return false;
    }
    VOXimage image = nullptr;
    if (VoxCall(g_VOXCLDispatchTable.Link, &image, &object, VOXuint(1)) != VOX_RESULT_OK)
    {
        PrintRuntimeError();
        SD_CHECK_MSG(m_pHost, false, "Error: voxclLink() failed.\n");
        VoxCall(g_VOXCLDispatchTable.FreeObject, object);
        return false;
    }
    const bool bLoaded =
        VoxCall(g_VOXRTDispatchTable.ModuleLoad, &m_PatchedVoxModule, m_VoxContext, image) == VOX_RESULT_OK;
    if (!bLoaded)
    {
        PrintRuntimeError();
        SD_CHECK_MSG(m_pHost, false, "Error: voxModuleLoad() failed.\n");
        m_PatchedVoxModule = 0;
    }
    // The module keeps what it needs of the image; image and object go whether or not it loaded.
    const bool bImageFreed = VoxCall(g_VOXCLDispatchTable.FreeImage, image) == VOX_RESULT_OK;
    const bool bObjectFreed = VoxCall(g_VOXCLDispatchTable.FreeObject, object) == VOX_RESULT_OK;
    if (!bLoaded)
    {
        return false;
    }
    if (!bImageFreed || !bObjectFreed)
    {
        PrintRuntimeError();
        SD_CHECK_MSG(m_pHost, false,
                     !bImageFreed ? "Error: voxclFreeImage() failed.\n"
                                  : "Error: voxclFreeObject() failed.\n");
        UnloadPatchedModule();
        return false;
    }
    if (VoxCall(g_VOXRTDispatchTable.ModuleGetEntry, &m_KernelEntry, m_VoxContext, m_PatchedVoxModule,
                s_szEntryName) != VOX_RESULT_OK)
    {
        PrintRuntimeError();
        SD_CHECK_MSG(m_pHost, false, "Error: voxModuleGetEntry() failed.\n");
        m_KernelEntry = 0;
        UnloadPatchedModule();
        return false;
    }
    return true;
}

void* CShaderDebuggerDeviceVOX::GetShader(ShaderUtils::ShaderType)
{
    SD_CHECK_MSG(m_pHost, false, "Should not be called");
    return nullptr;
}

std::string CShaderDebuggerDeviceVOX::GetShaderFunctionName(ShaderUtils::ShaderType) const
{
    SD_CHECK_MSG(m_pHost, false, "Not implemented");
    return std::string();
}

bool CShaderDebuggerDeviceVOX::DisassembleShader(const void* pShaderData, std::size_t nShaderSize,
                                                 std::string& strShader)
{
    return nebDisassembleIL(pShaderData, nShaderSize, &strShader, std::string());
}

} // namespace NEB_ShaderDebugger
#endif
