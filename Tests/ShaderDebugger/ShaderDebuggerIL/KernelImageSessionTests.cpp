// A session on a kernel image as the runtime hands it out: binary IL in ".debugilbin", per-kernel metadata,
// and other kernels beside the debugged one. Patched kernels go back into a copy of the image with metadata
// that declares the debugger's three arguments; the stand-in compiler library converts IL text and tokens.
#ifdef QUILLON_STANDIN_COMPILER

#include "ILKernels.h"
#include "ILSession.h"

#include "DynamicLibraryModule/PXCModule.h"
#include "ElfUtils.h"
#include "LibraryDirectory.h"
#include "Machine/ImagePacker.h"

using namespace ILEngineTest;

namespace
{
// Builds one kernel's metadata block. strLocal and strArguments are pasted in as whole lines, so a
// nonempty one must bring its own newline. nUniqueId is written twice, and the ids used here match
// the func numbers in DebugImage's IL.
std::string Metadata(const std::string& strKernel, unsigned nUniqueId, const std::string& strArguments,
                     const std::string& strLocal, bool b64BitABI)
{
    const std::string function = "__OpenCL_" + strKernel + "_kernel";
    return ";ARGSTART:" + function +
           "\n;version:3:1:104\n;device:varnholm\n;uniqueid:" + std::to_string(nUniqueId) +
           "\n;memory:uavprivate:0\n" + strLocal + (b64BitABI ? ";memory:64bitABI\n" : "") + strArguments +
           ";function:1:" + std::to_string(nUniqueId) + "\n;uavid:11\n;ARGEND:" + function + "\n";
}

// Packs an image with IL as text, drops the sections the test does without, then has the binary IL
// section made from the text. An empty result means that last step failed, which the caller
// checks.
std::vector<char> PreparedImage(const std::string& strIL, bool b64BitABI)
{
    StandIn::Machine::KernelImageContents contents;
    contents.bElf64 = b64BitABI;
    contents.debugIL = strIL;
    contents.kernels.push_back(
        {"main", Metadata("main", 1, ";pointer:out:i32:1:1:0:uav:11:4:RW:0:0\n", "", b64BitABI), "", ""});
    // This kernel takes no arguments but asks for local memory, so that DebugImage can check that
    // patching removes the request.
    contents.kernels.push_back(
        {"other", Metadata("other", 2, "", ";memory:hwlocal:256\n", b64BitABI), "", ""});
    std::vector<char> image = StandIn::Machine::PackKernelImage(contents).image;
    for (const char* section : {".nebil", ".llvmir", ".text"})
    {
        NEB_ElfUtils::RemoveElfSection(image, section);
    }
    if (!NEB_ElfUtils::AddILBinarySection(image, "debugil", "debugilbin", false, ""))
    {
        image.clear();
    }
    return image;
}

void DebugImage(bool b64BitABI)
{
    // Under the 64-bit pointer ABI an address is two components and the store says so.
    const std::string store = b64BitABI ? "ishl r8.x, vAbsTid0.x, l0.y\ni64add r8.xy, cb1[0].xy, r8.x000\n"
                                          "uav_raw_store_id(11)_addr64 mem0.x, r8.xy, r9.x\n"
                                        : std::string(g_StoreR9);
    // Literal l0 starts with 5 and 2. Work-item 3 therefore computes 15, and the 64-bit store
    // shifts 3 left by 2 to reach byte 12; x000 widens that offset with zeros before the 64-bit
    // add.
    const std::string il =
        "il_cs_2_0\ndcl_cb cb0[10]\ndcl_cb cb1[1]\ndcl_literal l0, 5, 2, 0, 0\ncall 1\nendmain\n"
        "func 1\ndcl_num_thread_per_group 4, 1, 1\nimul r9.x, vAbsTid0.x, l0.x\n" +
        store + "ret_dyn\nendfunc\nfunc 2\nret_dyn\nendfunc\nend\n";
    const std::vector<char> image = PreparedImage(il, b64BitABI);
    ASSERT_FALSE(image.empty()) << "the stand-in compiler library assembles the kernel's IL";

    Dispatch dispatch;
    dispatch.globalSize = {8, 1, 1};
    dispatch.localSize = {4, 1, 1};
    // The session's own IL is a bare minimum, because the image goes to StartDebugging directly.
    Session session("il_cs_2_0\nend\n", {BufferArgument(std::vector<std::uint32_t>(8, 0))}, dispatch);
    // Repeats dispatch.globalSize: eight work-items in groups of four make two groups, and r9 must
    // have a value for each work-item.
    ShaderUtils::ThreadID dimensions(ShaderUtils::TID_3D, 8, 1, 1, 1);
    ASSERT_TRUE(
        session.Debugger().StartDebugging(image.data(), image.size(), nullptr, &dimensions, DM_Current))
        << session.Log();
    ASSERT_TRUE(session.Debugger().Step()) << session.Log();
    const std::vector<Words4> r9 = session.Values("r9");
    ASSERT_EQ(r9.size(), 8u) << session.Log();
    for (std::uint32_t gid = 0; gid < 8; ++gid)
    {
        EXPECT_EQ(r9[gid][0], 5 * gid);
    }

    // The installed image: the debugged kernel declares the debugger's arguments after its own, the other
    // kernel asks for no local memory.
    const std::vector<char>& patched = session.Device().InstalledImage();
    std::string strMain, strOther;
    ASSERT_TRUE(NEB_ElfUtils::ExtractMetadataFromElf(patched, "main", &strMain));
    ASSERT_TRUE(NEB_ElfUtils::ExtractMetadataFromElf(patched, "other", &strOther));
    // The kernel's own pointer is at offset 0, so the debugger's arguments follow at 16, 32 and
    // 48, the entries LaunchWith fills. UAVs 12 and 13 stay clear of the kernel's 11.
    EXPECT_NE(strMain.find(";pointer:__neb_debug_result:float:1:1:16:uav:12:16:RW:0:0"), std::string::npos)
        << strMain;
    EXPECT_NE(strMain.find(";pointer:__neb_debug_execMask:i32:1:1:32:uav:13:4:RW:0:0"), std::string::npos)
        << strMain;
    EXPECT_NE(strMain.find(";value:__neb_debug_outputSelector:i32:1:1:48"), std::string::npos) << strMain;
    EXPECT_EQ(strOther.find("hwlocal:256"), std::string::npos) << strOther;

    // Step returns false at the kernel's end and also on a failure; LastCommandFailed tells the
    // two apart.
    while (session.Debugger().Step())
    {
    }
    ASSERT_FALSE(session.Debugger().LastCommandFailed()) << session.Log();
    session.Debugger().EndDebugging(true);
    std::vector<std::uint32_t> expected;
    for (std::uint32_t gid = 0; gid < 8; ++gid)
    {
        expected.push_back(5 * gid);
    }
    // Once the session has ended, the application's buffer must hold the kernel's full result: 0,
    // 5, 10 and so on up to 35.
    EXPECT_EQ(WordsOf(*session.Device().GetArguments()[0].memory), expected);
}
} // namespace

TEST(KernelImageSession, AMultiKernelImageIsDebuggedWithPatchedMetadataAndEndsAsUndebugged)
{
    // The library must be in place before DebugImage runs, because PreparedImage already needs it
    // to assemble the IL. The directory object stays in scope through both passes.
    const LibraryDirectory libraries;
    libraries.Place(QUILLON_STANDIN_COMPILER, PXCModule::s_DefaultModuleName);
    for (bool b64BitABI : {false, true})
    {
        SCOPED_TRACE(b64BitABI ? "64-bit pointers" : "32-bit pointers");
        DebugImage(b64BitABI);
    }
}

#endif
