#include "CLDispatchTable.h"
#include "SessionObjects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace NEB_ShaderDebugger;
using namespace ShaderUtils;

namespace
{

constexpr cl_uint s_nBufferArg = 0, s_nImageArg = 3;

// The stand-in makes neither pipes, nor images over buffers, nor 24-bit channels: the device layer's table
// answers for one memory object as the runtime would answer for such an object, and passes everything else
// on to the runtime.
struct Disguise
{
    cl_mem mem = nullptr;
    cl_mem_object_type type = 0;     // the type CL_MEM_TYPE reports; 0 keeps the true one
    cl_image_format format = {0, 0}; // the format CL_IMAGE_FORMAT reports; order 0 keeps the true one
    clGetMemObjectInfo_fn pMemObjectInfo = nullptr;
    clGetImageInfo_fn pImageInfo = nullptr;
};
Disguise s_Disguise;

cl_int CL_API_CALL DisguisedMemObjectInfo(cl_mem mem, cl_mem_info param, size_t nSize, void* pValue,
                                          size_t* pSizeRet)
{
    if (mem == s_Disguise.mem && param == CL_MEM_TYPE && s_Disguise.type != 0 &&
        nSize >= sizeof(cl_mem_object_type) && pValue != nullptr)
    {
        std::memcpy(pValue, &s_Disguise.type, sizeof(cl_mem_object_type));
        return CL_SUCCESS;
    }
    return s_Disguise.pMemObjectInfo(mem, param, nSize, pValue, pSizeRet);
}

cl_int CL_API_CALL DisguisedImageInfo(cl_mem mem, cl_image_info param, size_t nSize, void* pValue,
                                      size_t* pSizeRet)
{
    if (mem == s_Disguise.mem && param == CL_IMAGE_FORMAT && s_Disguise.format.image_channel_order != 0 &&
        nSize >= sizeof(cl_image_format) && pValue != nullptr)
    {
        std::memcpy(pValue, &s_Disguise.format, sizeof(cl_image_format));
        return CL_SUCCESS;
    }
    return s_Disguise.pImageInfo(mem, param, nSize, pValue, pSizeRet);
}

// Puts the disguise into the device layer's table for one scope.
class DisguisedObject
{
public:
    DisguisedObject(cl_mem mem, cl_mem_object_type type, cl_image_format format)
    {
        s_Disguise = {mem, type, format, g_CLDispatchTable.GetMemObjectInfo, g_CLDispatchTable.GetImageInfo};
        g_CLDispatchTable.GetMemObjectInfo = DisguisedMemObjectInfo;
        g_CLDispatchTable.GetImageInfo = DisguisedImageInfo;
    }
    ~DisguisedObject()
    {
        g_CLDispatchTable.GetMemObjectInfo = s_Disguise.pMemObjectInfo;
        g_CLDispatchTable.GetImageInfo = s_Disguise.pImageInfo;
        s_Disguise = {};
    }
    DisguisedObject(const DisguisedObject&) = delete;
    DisguisedObject& operator=(const DisguisedObject&) = delete;
};

} // namespace

// A session whose host writes its log to a file of the test's own, so that a refusal's reason can be read.
class UncopyableArguments : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        m_strLog = testing::TempDir() + "quillon-uncopyable-" + std::to_string(::getpid()) + ".log";
        std::remove(m_strLog.c_str());
    }

    void TearDown() override
    {
        SessionTest::TearDown();
        std::remove(m_strLog.c_str());
    }

    void MakeLoggedSession(cl_kernel kernel)
    {
        m_pDevice = new CShaderDebuggerDeviceCL(kernel, m_Queue);
        m_pHost = std::make_unique<CShaderDebuggerHostCL>(kernel, m_Queue, m_pDevice, m_strLog);
    }

    // What the log gained since the last call.
    std::string NewLogText()
    {
        const std::string strText = ReadFile(m_strLog);
        std::string strNew = strText.substr(std::min(m_nLogRead, strText.size()));
        m_nLogRead = strText.size();
        return strNew;
    }

    std::string m_strLog;
    std::size_t m_nLogRead = 0;
};

// Objects that the debugger cannot copy: it must refuse them, so that a session never starts on a copy that
// is not the application's object, and it must not fail on anything else.
TEST_F(UncopyableArguments, PipesImagesOverBuffersAndImagesOfUnknownChannelsAreRefused)
{
    cl_kernel kernel = InterceptedKernel("ArgumentKinds", "kinds");
    ASSERT_NE(kernel, nullptr);
    cl_mem buffer = Buffer(CL_MEM_READ_WRITE, 64);
    const cl_image_format format = {CL_RGBA, CL_UNORM_INT8};
    cl_image_desc imageDesc{};
    imageDesc.image_type = CL_MEM_OBJECT_IMAGE2D;
    imageDesc.image_width = 4;
    imageDesc.image_height = 2;
    cl_mem image = Image(CL_MEM_READ_WRITE, format, imageDesc);
    ASSERT_EQ(NEB_KernelArgs::InterceptSetKernelArg(kernel, s_nBufferArg, sizeof(cl_mem), &buffer),
              CL_SUCCESS);
    ASSERT_EQ(NEB_KernelArgs::InterceptSetKernelArg(kernel, s_nImageArg, sizeof(cl_mem), &image), CL_SUCCESS);
    MakeLoggedSession(kernel);
    NewLogText();

    // Each object as the runtime would report it, and the reason the log must give.
    struct Row
    {
        cl_uint nArg;
        cl_mem mem;
        cl_mem_object_type type;
        cl_image_format format;
        bool bReadable; // the argument itself reads; only its description fails
        const char* pReason;
    };
    const Row rows[] = {
        {s_nBufferArg, buffer, CL_MEM_OBJECT_PIPE, {0, 0}, true, "Pipe Objects are not supported."},
        {s_nImageArg, image, CL_MEM_OBJECT_IMAGE1D_BUFFER, {0, 0}, false, "Error: unknown image type."},
        {s_nImageArg, image, 0, {CL_DEPTH_STENCIL, CL_UNORM_INT24}, true, "Error: Image format unknown"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pReason);
        DisguisedObject disguise(row.mem, row.type, row.format);
        EXPECT_EQ(m_pDevice->GetArgumentValueAndTypeFromOriginalKernel(row.nArg, nullptr, nullptr, nullptr,
                                                                       nullptr),
                  row.bReadable);
        BufferDesc desc;
        EXPECT_FALSE(m_pDevice->GetDeviceBufferDesc(ST_Compute, int(row.nArg), desc));
        std::unique_ptr<CShaderDebuggerDeviceBuffer> pWrapper(
            m_pDevice->GetDeviceBuffer(ST_Compute, row.nArg));
        EXPECT_EQ(pWrapper, nullptr);
        EXPECT_NE(NewLogText().find(row.pReason), std::string::npos) << "the log says why";
    }

    // Undisguised, the same arguments are described and wrapped.
    for (cl_uint nArg : {s_nBufferArg, s_nImageArg})
    {
        BufferDesc desc;
        EXPECT_TRUE(m_pDevice->GetDeviceBufferDesc(ST_Compute, int(nArg), desc)) << nArg;
        EXPECT_NE(std::unique_ptr<CShaderDebuggerDeviceBuffer>(m_pDevice->GetDeviceBuffer(ST_Compute, nArg)),
                  nullptr)
            << nArg;
    }
}
