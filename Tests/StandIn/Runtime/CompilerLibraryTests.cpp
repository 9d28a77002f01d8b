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
    std::vector<std::uint8_t> image = PackKernel("LocalReduction", "reduce");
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
    EXPECT_EQ(std::string(pText, nSize), ReadKernelFile("LocalReduction.il"));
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
    // Handles of the context only: another context's view of them, or a second release, is refused.
    const VOXcontext otherContext = context + 1000;
    EXPECT_EQ(getName(&other, otherContext, module, "uav11"), VOX_RESULT_BAD_HANDLE);
    auto releaseMem = runtime.Entry<decltype(voxCtxReleaseMem)>("voxCtxReleaseMem");
    auto unload = runtime.Entry<decltype(voxModuleUnload)>("voxModuleUnload");
    EXPECT_EQ(releaseMem(otherContext, mem), VOX_RESULT_BAD_HANDLE);
    EXPECT_EQ(releaseMem(context, mem), VOX_RESULT_OK);
    EXPECT_EQ(releaseMem(context, mem), VOX_RESULT_BAD_HANDLE);
    EXPECT_EQ(unload(otherContext, module), VOX_RESULT_BAD_HANDLE);
    EXPECT_EQ(unload(context, module), VOX_RESULT_OK);
    EXPECT_EQ(getName(&other, context, module, "uav11"), VOX_RESULT_BAD_HANDLE);
    EXPECT_EQ(runtime.Entry<decltype(voxResFree)>("voxResFree")(resource), VOX_RESULT_OK);
}

TEST_F(CompilerLibrary, AWrittenContainerReadsBackWithItsTextAndMetadata)
{
    std::vector<std::uint8_t> image = PackKernel("Histogram", "histogram");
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
    EXPECT_EQ(std::string(pText, nSize), ReadKernelFile("Histogram.il"));
    fini(pSecond);
    fini(pFirst);
}

TEST_F(CompilerLibrary, ATestCanFailTheNthCallOfAnyEntry)
{
    StandInControlClient control(STANDIN_COMPILER_PATH);
    control.Reset();
    auto readFromMem = m_Library.Entry<decltype(pxcReadFromMem)>("pxcReadFromMem");
    auto fini = m_Library.Entry<decltype(pxcBinaryFini)>("pxcBinaryFini");
    const std::vector<std::uint8_t> image = PackKernel("VectorAdd", "vadd");
    EXPECT_FALSE(control.Configure("fail=pxcReadFromMem:x")) << "a count that is no number";
    EXPECT_FALSE(control.Configure("version=2.0")) << "a key the compiler library does not have";
    EXPECT_FALSE(control.Configure("fail=pxcCompile:1:-7")) << "a code that is no result of the library";
    ASSERT_TRUE(control.Configure("fail=pxcReadFromMem:2;fail=pxcBinaryFini:1:4"));
    const unsigned long long nCallsBefore = control.Count("calls.pxcReadFromMem");

    // The first call runs, the second fails with the default code and no binary, the third runs again.
    std::vector<pxcBinary*> binaries;
    std::vector<pxc_error> errors;
    for (int call = 0; call < 3; ++call)
    {
        pxc_error error = PXC_SUCCESS;
        binaries.push_back(readFromMem(image.data(), image.size(), &error));
        errors.push_back(error);
    }
    EXPECT_EQ(errors, (std::vector<pxc_error>{PXC_SUCCESS, PXC_ERROR, PXC_SUCCESS}));
    EXPECT_NE(binaries[0], nullptr);
    EXPECT_EQ(binaries[1], nullptr);
    EXPECT_NE(binaries[2], nullptr);
    EXPECT_EQ(control.Count("calls.pxcReadFromMem"), nCallsBefore + 3);

    // A failed release keeps the binary, which the next release frees.
    EXPECT_EQ(fini(binaries[0]), PXC_NOT_FOUND);
    EXPECT_EQ(fini(binaries[0]), PXC_SUCCESS);
    EXPECT_EQ(fini(binaries[2]), PXC_SUCCESS);

    ASSERT_TRUE(control.Configure("fail=pxcReadFromMem:1"));
    control.Reset();
    pxc_error error = PXC_ERROR;
    pxcBinary* pBinary = readFromMem(image.data(), image.size(), &error);
    EXPECT_EQ(error, PXC_SUCCESS) << "a reset forgets pending failures";
    fini(pBinary);
}

TEST(LowLevelRuntime, ATestCanFailTheNthCallOfAnyEntryOfItsLibraries)
{
    StandInLibrary runtime(STANDIN_VOX_RUNTIME_PATH);
    StandInLibrary compiler(STANDIN_VOX_COMPILER_PATH);
    ASSERT_TRUE(runtime.IsOpen());
    ASSERT_TRUE(compiler.IsOpen());
    StandInControlClient runtimeControl(STANDIN_VOX_RUNTIME_PATH);
    StandInControlClient compilerControl(STANDIN_VOX_COMPILER_PATH);
    auto init = runtime.Entry<decltype(voxInit)>("voxInit");
    const VOXresult first = init();
    ASSERT_TRUE(first == VOX_RESULT_OK || first == VOX_RESULT_ALREADY);
    auto getCount = runtime.Entry<decltype(voxDeviceGetCount)>("voxDeviceGetCount");
    auto getProc = runtime.Entry<decltype(voxExtGetProc)>("voxExtGetProc");
    auto assemble = compiler.Entry<decltype(voxclAssembleObject)>("voxclAssembleObject");
    auto freeObject = compiler.Entry<decltype(voxclFreeObject)>("voxclFreeObject");

    // Each library keeps its own rules: a rule for one names no entry of the other.
    ASSERT_TRUE(runtimeControl.Configure("fail=voxDeviceGetCount:2:" + std::to_string(VOX_RESULT_BAD_HANDLE) +
                                         ";fail=voxConvertTextToBinary:1"));
    ASSERT_TRUE(compilerControl.Configure("fail=voxclAssembleObject:1"));
    VOXuint nDevices = 0;
    EXPECT_EQ(getCount(&nDevices), VOX_RESULT_OK);
    EXPECT_EQ(nDevices, 1u);
    nDevices = 0;
    EXPECT_EQ(getCount(&nDevices), VOX_RESULT_BAD_HANDLE);
    EXPECT_EQ(nDevices, 0u) << "a failed call writes nothing";
    EXPECT_EQ(getCount(&nDevices), VOX_RESULT_OK);
    EXPECT_GE(runtimeControl.Count("calls.voxDeviceGetCount"), 3u);
    EXPECT_EQ(compilerControl.Count("calls.voxDeviceGetCount"), 0u);

    // The conversion extension's entries count under their published names.
    VOXextproc toBinary = nullptr;
    ASSERT_EQ(getProc(&toBinary, VOX_EXT_IL_CONVERSION, "voxConvertTextToBinary"), VOX_RESULT_OK);
    VOXvoid* pBinary = nullptr;
    VOXuint nSize = 0;
    EXPECT_EQ(
        reinterpret_cast<voxConvertTextToBinaryProc>(toBinary)(&pBinary, &nSize, VOX_LANGUAGE_IL, g_Text),
        VOX_RESULT_ERROR);
    EXPECT_EQ(pBinary, nullptr);

    VOXobject object = nullptr;
    EXPECT_EQ(assemble(&object, VOX_PROGRAM_COMPUTE, g_Text, VOXtarget{}), VOX_RESULT_ERROR);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(assemble(&object, VOX_PROGRAM_COMPUTE, g_Text, VOXtarget{}), VOX_RESULT_OK);
    EXPECT_EQ(freeObject(object), VOX_RESULT_OK);
    runtimeControl.Reset();
    compilerControl.Reset();
}
