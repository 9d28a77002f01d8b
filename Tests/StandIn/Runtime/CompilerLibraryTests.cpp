#include "RuntimeFixture.h"

#include "DynamicLibraryModule/PXCInterface.h"
#include "DynamicLibraryModule/VOXInterface.h"

#include "Control/StandInLibrary.h"

#include <cstring>

namespace
{

constexpr const char* g_Text = "il_cs_2_0\n"
                               "dcl_cb cb1[1]\n"
                               "mov r0.x, cb1[0].x\n"
                               "ret_dyn\n"
                               "end\n";

} // namespace

class CompilerLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Library.IsOpen());
        m_pCompiler = m_Library.Entry<decltype(pxcCompilerInit)>("pxcCompilerInit")(nullptr, nullptr);
        ASSERT_NE(m_pCompiler, nullptr);
    }
    void TearDown() override { m_Library.Entry<decltype(pxcCompilerFini)>("pxcCompilerFini")(m_pCompiler); }

    pxcBinary* NewContainer(size_t nRecordSize, pxc_error& error)
    {
        pxcTargetInfo target =
            m_Library.Entry<decltype(pxcGetTargetInfo)>("pxcGetTargetInfo")("nebil", "varnholm", &error);
        EXPECT_EQ(error, PXC_SUCCESS);
        return m_Library.Entry<decltype(pxcBinaryInit)>("pxcBinaryInit")(nRecordSize, &target, nullptr,
                                                                         &error);
    }

    StandInLibrary m_Library{STANDIN_COMPILER_PATH};
    pxcCompiler* m_pCompiler = nullptr;
};

TEST_F(CompilerLibrary, AContainerNeedsTheRecordSizeOfThisBuild)
{
    // The record of this build, and the sizes the library's negotiation offers after it.
    const size_t nOwn = sizeof(void*) == 8 ? 120 : 76;
    for (size_t nSize : {size_t(sizeof(void*) == 8 ? 76 : 120), size_t(128), size_t(118), size_t(104)})
    {
        pxc_error error = PXC_SUCCESS;
        EXPECT_EQ(NewContainer(nSize, error), nullptr) << nSize;
        EXPECT_EQ(error, PXC_OUT_OF_MEMORY) << nSize;
    }
    pxc_error error = PXC_ERROR;
    pxcBinary* pBinary = NewContainer(nOwn, error);
    ASSERT_NE(pBinary, nullptr);
    EXPECT_EQ(error, PXC_SUCCESS);
    EXPECT_EQ(m_Library.Entry<decltype(pxcBinaryFini)>("pxcBinaryFini")(pBinary), PXC_SUCCESS);
    EXPECT_EQ(m_Library.Entry<decltype(pxcBinaryFini)>("pxcBinaryFini")(pBinary), PXC_INVALID_ARGUMENT);
}

TEST_F(CompilerLibrary, ATestCanChooseTheRecordSizesItAccepts)
{
    StandInSetEnvironment("STANDIN_PXC_RECORD_SIZES", "128,104");
    pxc_error error = PXC_SUCCESS;
    EXPECT_EQ(NewContainer(sizeof(pxcBinary), error), nullptr);
    EXPECT_EQ(error, PXC_OUT_OF_MEMORY);
    pxcBinary* pBinary = NewContainer(128, error);
    EXPECT_NE(pBinary, nullptr);
    EXPECT_EQ(error, PXC_SUCCESS);
    StandInSetEnvironment("STANDIN_PXC_RECORD_SIZES", nullptr);
    m_Library.Entry<decltype(pxcBinaryFini)>("pxcBinaryFini")(pBinary);
}

TEST_F(CompilerLibrary, CompilingTurnsTextIntoTokensAndBackIntoTheSameText)
{
    auto insert = m_Library.Entry<decltype(pxcInsertSymbol)>("pxcInsertSymbol");
    auto extract = m_Library.Entry<decltype(pxcExtractSymbol)>("pxcExtractSymbol");
    auto compile = m_Library.Entry<decltype(pxcCompile)>("pxcCompile");
    pxc_error error = PXC_SUCCESS;
    pxcBinary* pBinary = NewContainer(sizeof(pxcBinary), error);
    ASSERT_NE(pBinary, nullptr);
    ASSERT_EQ(
        insert(m_pCompiler, pBinary, g_Text, std::strlen(g_Text), PXC_SECTION_INTERNAL, "__debugil_text"),
        PXC_SUCCESS);
    ASSERT_EQ(compile(m_pCompiler, pBinary, "", PXC_TYPE_IL_TEXT, PXC_TYPE_IL_BINARY, nullptr), PXC_SUCCESS);
    size_t nSize = 0;
    const void* pTokens =
        extract(m_pCompiler, pBinary, &nSize, PXC_SECTION_INTERNAL, "__debugil_binary", &error);
    ASSERT_NE(pTokens, nullptr);
    // Header, cb declaration (2 tokens), mov (opcode, destination, source), ret_dyn, end.
    EXPECT_EQ(nSize % 4, 0u);
    EXPECT_GE(nSize / 4, 7u);
    std::vector<std::uint8_t> tokens(static_cast<const std::uint8_t*>(pTokens),
                                     static_cast<const std::uint8_t*>(pTokens) + nSize);
    m_Library.Entry<decltype(pxcRemoveSymbol)>("pxcRemoveSymbol")(m_pCompiler, pBinary, PXC_SECTION_INTERNAL,
                                                                  "__debugil_text");
    ASSERT_EQ(compile(m_pCompiler, pBinary, "", PXC_TYPE_IL_BINARY, PXC_TYPE_IL_TEXT, nullptr), PXC_SUCCESS);
    const char* pText = static_cast<const char*>(
        extract(m_pCompiler, pBinary, &nSize, PXC_SECTION_INTERNAL, "__debugil_text", &error));
    ASSERT_NE(pText, nullptr);
    EXPECT_EQ(std::string(pText, nSize), g_Text);
    m_Library.Entry<decltype(pxcBinaryFini)>("pxcBinaryFini")(pBinary);
}

namespace
{
std::string* g_pLog = nullptr;
void CollectLog(const char* pMessage, size_t nSize)
{
    g_pLog->append(pMessage, nSize);
}
} // namespace

TEST_F(CompilerLibrary, BadTextFailsWithItsLineInTheLog)
{
    std::string log;
    g_pLog = &log;
    const char* pBad = "il_cs_2_0\nmov r0.x, cb1[0].x\nfrobnicate r1\nend\n";
    pxc_error error = PXC_SUCCESS;
    pxcBinary* pBinary = NewContainer(sizeof(pxcBinary), error);
    m_Library.Entry<decltype(pxcInsertSymbol)>("pxcInsertSymbol")(
        m_pCompiler, pBinary, pBad, std::strlen(pBad), PXC_SECTION_INTERNAL, "__debugil_text");
    EXPECT_EQ(m_Library.Entry<decltype(pxcCompile)>("pxcCompile")(m_pCompiler, pBinary, "", PXC_TYPE_IL_TEXT,
                                                                  PXC_TYPE_IL_BINARY, &CollectLog),
              PXC_ERROR);
    EXPECT_NE(log.find("line 3"), std::string::npos) << log;
    m_Library.Entry<decltype(pxcBinaryFini)>("pxcBinaryFini")(pBinary);
    g_pLog = nullptr;
}

TEST_F(CompilerLibrary, QueriesAnswerFromTheKernelsMetadata)
{
    std::vector<std::uint8_t> image = RuntimeTest::PackKernel("LocalReduction", "reduce");
    pxc_error error = PXC_SUCCESS;
    pxcBinary* pBinary =
        m_Library.Entry<decltype(pxcReadFromMem)>("pxcReadFromMem")(image.data(), image.size(), &error);
    ASSERT_NE(pBinary, nullptr);
    auto query = m_Library.Entry<decltype(pxcQueryInfo)>("pxcQueryInfo");
    std::uint32_t nFunction = 0;
    size_t nSize = 0;
    ASSERT_EQ(query(m_pCompiler, pBinary, PXC_QUERY_FUNCTION_NUMBER, "reduce", nullptr, &nSize), PXC_SUCCESS);
    EXPECT_EQ(nSize, 4u);
    ASSERT_EQ(query(m_pCompiler, pBinary, PXC_QUERY_FUNCTION_NUMBER, "reduce", &nFunction, &nSize),
              PXC_SUCCESS);
    EXPECT_EQ(nFunction, 3u);
    ASSERT_EQ(query(m_pCompiler, pBinary, PXC_QUERY_ARGUMENTS, "reduce", nullptr, &nSize), PXC_SUCCESS);
    std::vector<std::uint8_t> records(nSize);
    ASSERT_EQ(query(m_pCompiler, pBinary, PXC_QUERY_ARGUMENTS, "reduce", records.data(), &nSize),
              PXC_SUCCESS);
    std::vector<std::string> names;
    for (const auto* p = reinterpret_cast<const pxcArgData*>(records.data()); p->struct_size != 0; ++p)
    {
        names.emplace_back(p->arg_name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"in", "partial", "scratch"}));
    EXPECT_EQ(query(m_pCompiler, pBinary, PXC_QUERY_FUNCTION_NUMBER, "nosuch", nullptr, &nSize),
              PXC_NOT_FOUND);
    // The debug IL of the image is the internal text symbol, placeholder and all.
    const char* pText = static_cast<const char*>(m_Library.Entry<decltype(pxcExtractSymbol)>(
        "pxcExtractSymbol")(m_pCompiler, pBinary, &nSize, PXC_SECTION_INTERNAL, "__debugil_text", &error));
    ASSERT_NE(pText, nullptr);
    EXPECT_EQ(std::string(pText, nSize), RuntimeTest::ReadKernelFile("LocalReduction.il"));
    m_Library.Entry<decltype(pxcBinaryFini)>("pxcBinaryFini")(pBinary);
}

TEST(LowLevelRuntime, OffersTheConversionExtensionAndPaddedResources)
{
    StandInLibrary runtime(STANDIN_VOX_RUNTIME_PATH);
    ASSERT_TRUE(runtime.IsOpen());
    auto init = runtime.Entry<decltype(voxInit)>("voxInit");
    VOXresult first = init();
    EXPECT_TRUE(first == VOX_RESULT_OK || first == VOX_RESULT_ALREADY);
    EXPECT_EQ(init(), VOX_RESULT_ALREADY);
    EXPECT_EQ(runtime.Entry<decltype(voxExtSupported)>("voxExtSupported")(VOX_EXT_IL_CONVERSION),
              VOX_RESULT_OK);
    auto getProc = runtime.Entry<decltype(voxExtGetProc)>("voxExtGetProc");
    VOXextproc toBinary = nullptr, toText = nullptr, release = nullptr, none = nullptr;
    ASSERT_EQ(getProc(&toBinary, VOX_EXT_IL_CONVERSION, "voxConvertTextToBinary"), VOX_RESULT_OK);
    ASSERT_EQ(getProc(&toText, VOX_EXT_IL_CONVERSION, "voxConvertBinaryToText"), VOX_RESULT_OK);
    ASSERT_EQ(getProc(&release, VOX_EXT_IL_CONVERSION, "voxFreeTextBinary"), VOX_RESULT_OK);
    EXPECT_NE(getProc(&none, VOX_EXT_IL_CONVERSION, "voxConvertNothing"), VOX_RESULT_OK);
    VOXvoid* pBinary = nullptr;
    VOXuint nSize = 0;
    ASSERT_EQ(
        reinterpret_cast<voxConvertTextToBinaryProc>(toBinary)(&pBinary, &nSize, VOX_LANGUAGE_IL, g_Text),
        VOX_RESULT_OK);
    VOXchar* pText = nullptr;
    ASSERT_EQ(reinterpret_cast<voxConvertBinaryToTextProc>(toText)(pBinary, nSize, VOX_LANGUAGE_IL, &pText),
              VOX_RESULT_OK);
    EXPECT_STREQ(pText, g_Text);
    auto free = reinterpret_cast<voxFreeTextBinaryProc>(release);
    EXPECT_EQ(free(pBinary), VOX_RESULT_OK);
    EXPECT_EQ(free(pText), VOX_RESULT_OK);
    EXPECT_NE(free(pText), VOX_RESULT_OK) << "freed twice";

    VOXdevice device = 0;
    ASSERT_EQ(runtime.Entry<decltype(voxDeviceOpen)>("voxDeviceOpen")(&device, 0), VOX_RESULT_OK);
    VOXresource resource = 0;
    ASSERT_EQ(runtime.Entry<decltype(voxResAllocLocal2D)>("voxResAllocLocal2D")(&resource, device, 8, 4,
                                                                                VOX_FORMAT_UNORM_INT32_1, 0),
              VOX_RESULT_OK);
    VOXvoid* pData = nullptr;
    VOXuint nPitch = 0;
    ASSERT_EQ(runtime.Entry<decltype(voxResMap)>("voxResMap")(&pData, &nPitch, resource, 0), VOX_RESULT_OK);
    EXPECT_GT(nPitch, 8u);
    EXPECT_NE(runtime.Entry<decltype(voxResMap)>("voxResMap")(&pData, &nPitch, resource, 0), VOX_RESULT_OK);
    EXPECT_EQ(runtime.Entry<decltype(voxResUnmap)>("voxResUnmap")(resource), VOX_RESULT_OK);
    EXPECT_EQ(runtime.Entry<decltype(voxResFree)>("voxResFree")(resource), VOX_RESULT_OK);
}

TEST(LowLevelRuntime, ModulesFromTheCompilerNameTheirResources)
{
    StandInLibrary runtime(STANDIN_VOX_RUNTIME_PATH);
    StandInLibrary compiler(STANDIN_VOX_COMPILER_PATH);
    ASSERT_TRUE(runtime.IsOpen() && compiler.IsOpen());
    runtime.Entry<decltype(voxInit)>("voxInit")();
    VOXdevice device = 0;
    VOXcontext context = 0;
    ASSERT_EQ(runtime.Entry<decltype(voxDeviceOpen)>("voxDeviceOpen")(&device, 0), VOX_RESULT_OK);
    ASSERT_EQ(runtime.Entry<decltype(voxCtxCreate)>("voxCtxCreate")(&context, device), VOX_RESULT_OK);
    VOXobject object = nullptr;
    VOXimage image = nullptr;
    const char* pText = "il_cs_2_0\ndcl_cb cb1[1]\ndcl_raw_uav_id(11)\nret_dyn\nend\n";
    ASSERT_EQ(compiler.Entry<decltype(voxclCompile)>("voxclCompile")(&object, VOX_LANGUAGE_IL, pText,
                                                                     VOX_TARGET_GEN4),
              VOX_RESULT_OK);
    ASSERT_EQ(compiler.Entry<decltype(voxclLink)>("voxclLink")(&image, &object, 1), VOX_RESULT_OK);
    VOXmodule module = 0;
    ASSERT_EQ(runtime.Entry<decltype(voxModuleLoad)>("voxModuleLoad")(&module, context, image),
              VOX_RESULT_OK);
    EXPECT_EQ(compiler.Entry<decltype(voxclFreeImage)>("voxclFreeImage")(image), VOX_RESULT_OK);
    EXPECT_EQ(compiler.Entry<decltype(voxclFreeObject)>("voxclFreeObject")(object), VOX_RESULT_OK);
    auto getName = runtime.Entry<decltype(voxModuleGetName)>("voxModuleGetName");
    VOXname uav = 0, cb = 0, other = 0;
    EXPECT_EQ(getName(&uav, context, module, "uav11"), VOX_RESULT_OK);
    EXPECT_EQ(getName(&cb, context, module, "cb1"), VOX_RESULT_OK);
    EXPECT_NE(uav, cb);
    EXPECT_EQ(getName(&other, context, module, "uav12"), VOX_RESULT_BAD_NAME);
    VOXfunc entry = 0;
    EXPECT_EQ(
        runtime.Entry<decltype(voxModuleGetEntry)>("voxModuleGetEntry")(&entry, context, module, "main"),
        VOX_RESULT_OK);
    VOXresource resource = 0;
    VOXmem mem = 0;
    ASSERT_EQ(runtime.Entry<decltype(voxResAllocLocal1D)>("voxResAllocLocal1D")(&resource, device, 64,
                                                                                VOX_FORMAT_FLOAT32_4, 0),
              VOX_RESULT_OK);
    ASSERT_EQ(runtime.Entry<decltype(voxCtxGetMem)>("voxCtxGetMem")(&mem, context, resource), VOX_RESULT_OK);
    EXPECT_EQ(runtime.Entry<decltype(voxCtxSetMem)>("voxCtxSetMem")(context, uav, mem), VOX_RESULT_OK);
    EXPECT_EQ(runtime.Entry<decltype(voxCtxReleaseMem)>("voxCtxReleaseMem")(context, mem), VOX_RESULT_OK);
    EXPECT_EQ(runtime.Entry<decltype(voxModuleUnload)>("voxModuleUnload")(context, module), VOX_RESULT_OK);
    EXPECT_EQ(runtime.Entry<decltype(voxResFree)>("voxResFree")(resource), VOX_RESULT_OK);
}

TEST_F(CompilerLibrary, AWrittenContainerReadsBackWithItsTextAndMetadata)
{
    std::vector<std::uint8_t> image = RuntimeTest::PackKernel("Histogram", "histogram");
    pxc_error error = PXC_SUCCESS;
    auto read = m_Library.Entry<decltype(pxcReadFromMem)>("pxcReadFromMem");
    auto fini = m_Library.Entry<decltype(pxcBinaryFini)>("pxcBinaryFini");
    pxcBinary* pFirst = read(image.data(), image.size(), &error);
    ASSERT_NE(pFirst, nullptr);
    ASSERT_EQ(m_Library.Entry<decltype(pxcDbgAddArgument)>("pxcDbgAddArgument")(m_pCompiler, pFirst,
                                                                                "histogram", "extra", true),
              PXC_SUCCESS);
    void* pWritten = nullptr;
    size_t nWritten = 0;
    ASSERT_EQ(m_Library.Entry<decltype(pxcWriteToMem)>("pxcWriteToMem")(pFirst, &pWritten, &nWritten),
              PXC_SUCCESS);
    pxcBinary* pSecond = read(pWritten, nWritten, &error);
    ASSERT_NE(pSecond, nullptr);
    auto query = m_Library.Entry<decltype(pxcQueryInfo)>("pxcQueryInfo");
    size_t nSize = 0;
    ASSERT_EQ(query(m_pCompiler, pSecond, PXC_QUERY_ARGUMENTS, "histogram", nullptr, &nSize), PXC_SUCCESS);
    std::vector<std::uint8_t> records(nSize);
    ASSERT_EQ(query(m_pCompiler, pSecond, PXC_QUERY_ARGUMENTS, "histogram", records.data(), &nSize),
              PXC_SUCCESS);
    std::vector<std::string> names;
    for (const auto* p = reinterpret_cast<const pxcArgData*>(records.data()); p->struct_size != 0; ++p)
    {
        names.emplace_back(p->arg_name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"values", "bins", "extra"}));
    const char* pText = static_cast<const char*>(m_Library.Entry<decltype(pxcExtractSymbol)>(
        "pxcExtractSymbol")(m_pCompiler, pSecond, &nSize, PXC_SECTION_INTERNAL, "__debugil_text", &error));
    ASSERT_NE(pText, nullptr);
    EXPECT_EQ(std::string(pText, nSize), RuntimeTest::ReadKernelFile("Histogram.il"));
    fini(pSecond);
    fini(pFirst);
}
