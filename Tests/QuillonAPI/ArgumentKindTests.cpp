// Arguments of every kind through the exports: a debug session leaves the application's buffers and images
// as the kernel leaves them run plainly, and shows the values the kernel works on.
#include "ApiSessionFixture.h"

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using namespace ApiTest;

namespace
{

// Runs kernels under the debug API with samplers, buffers and images as arguments and compares
// registers, memory and final contents with figures computed on the host. The sampler test drives
// its session through a FrontEnd, whose lambda receives the events Dispatch passes on. The table
// test has BufferKinds or ImageKinds build a Prepared, then debugs that dispatch once per Drive:
// reset, enqueue with DriveAndCheck, wait, finalCheck. StopCheck carries the expectations into the
// callback and the failures back out, so it has to live until the event completes.
constexpr const char* s_Fallback = "extensions=-cl_neb_object_metadata,-cl_ext_object_metadata";

nebclDebugRegisterLocator Locator(const char* szName)
{
    nebclDebugRegisterLocator locator = 0;
    nebclDebugUtilStringToDebugRegisterLocator(reinterpret_cast<const cl_char*>(szName), &locator);
    return locator;
}

// A front end whose answer to each event is a function of the test's; it records the events.
struct FrontEnd
{
    std::function<nebclDebugCommand(nebclDebugContext, nebclDebugEvent)> onEvent;
    std::vector<nebclDebugEvent> events;
};

// pUserData must point to a FrontEnd that outlives the session. An event for which RecordEvent
// returns true is answered with continue and never reaches onEvent; an empty onEvent is tested for
// first, since calling it would throw.
nebclDebugCommand CL_CALLBACK Dispatch(nebclDebugContext context, nebclDebugEvent debugEvent, void* pUserData)
{
    FrontEnd& frontEnd = *static_cast<FrontEnd*>(pUserData);
    if (RecordEvent(frontEnd.events, context, debugEvent))
    {
        return NEBCLDEBUG_COMMAND_CONTINUE;
    }
    return frontEnd.onEvent ? frontEnd.onEvent(context, debugEvent) : NEBCLDEBUG_COMMAND_CONTINUE;
}

// Register x of every work-item at the stop; empty when it cannot be read.
std::vector<std::uint32_t> RegisterX(nebclDebugContext context, const char* szRegister)
{
    const void* pValues = nullptr;
    size_t nStride = 0;
    size_t nCount = 0;
    if (nebclDebugGetRegisterValues(context, Locator(szRegister), &pValues, &nStride, &nCount) !=
        NEBCLDEBUG_SUCCESS)
    {
        return {};
    }
    std::vector<std::uint32_t> values(nCount);
    // The values lie nStride bytes apart, not packed: with a stride of 16, work-item 2 is read at
    // byte 32. Only the first four bytes of each are taken, which is the x component.
    for (size_t i = 0; i < nCount; ++i)
    {
        std::memcpy(&values[i], static_cast<const unsigned char*>(pValues) + i * nStride, sizeof(values[i]));
    }
    return values;
}

class SamplerArgument : public ApiSession, public ::testing::WithParamInterface<const char*>
{
};

// SamplerThenBuffer.il, lines counted from 0.
constexpr nebclDebugPC s_AddressLine = 12; // r1.x = the element's address
// At this stop the buffer must already hold the results; at the stops before it, the initial
// values.
constexpr nebclDebugPC s_ReturnLine = 17;

} // namespace

// A sampler passed as an argument is one: the buffer after it is the kernel's second argument, which the
// session copies, shows at every stop and leaves as the kernel does.
TEST_P(SamplerArgument, TheBufferAfterASamplerIsTheKernelsSecondArgument)
{
    StartPlatform(GetParam());
    cl_kernel kernel = BuildKernel("SamplerThenBuffer", "scale");
    cl_int error = CL_SUCCESS;
    cl_sampler sampler = clCreateSampler(m_Context, CL_FALSE, CL_ADDRESS_CLAMP, CL_FILTER_NEAREST, &error);
    ASSERT_EQ(error, CL_SUCCESS);
    constexpr std::size_t nItems = 8;
    const std::vector<std::int32_t> initial = Ramp(nItems, -5, 7);
    std::vector<std::int32_t> expected;
    for (std::size_t i = 0; i < nItems; ++i)
    {
        // The kernel's result worked out on the host: an element of 9 at index 2 becomes 3 * 9 + 2
        // = 29. The index term makes a result stored in the wrong element show.
        expected.push_back(3 * initial[i] + static_cast<std::int32_t>(i));
    }
    cl_mem data = Buffer(initial);
    ASSERT_EQ(nebclInterceptSetKernelArg(kernel, 0, sizeof(cl_sampler), &sampler), CL_SUCCESS);
    ASSERT_EQ(nebclInterceptSetKernelArg(kernel, 1, sizeof(cl_mem), &data), CL_SUCCESS);
    std::vector<std::string> failures;
    int nMemoryChecks = 0;
    FrontEnd frontEnd;
    // The lambda captures the test's locals by reference, so they must stay in scope until
    // DebugToTheEnd returns.
    frontEnd.onEvent = [&](nebclDebugContext context, nebclDebugEvent debugEvent)
    {
        if (debugEvent == NEBCLDEBUG_EVENT_STARTED)
        {
            // The two registers that later stops read through RegisterX are named before the first
            // step is taken.
            const nebclDebugRegisterLocator tracked[] = {Locator("r1"), Locator("r2")};
            EXPECT_EQ(nebclDebugSetTrackingRegisters(context, tracked, 2), NEBCLDEBUG_SUCCESS);
            return NEBCLDEBUG_COMMAND_STEP;
        }
        nebclDebugPC pc = 0;
        if (debugEvent != NEBCLDEBUG_EVENT_HALTED || nebclDebugGetProgramCounter(context, &pc) != 0 ||
            pc <= s_AddressLine)
        {
            return NEBCLDEBUG_COMMAND_STEP;
        }
        const std::vector<std::uint32_t> addresses = RegisterX(context, "r1");
        if (addresses.size() != nItems)
        {
            failures.push_back("line " + std::to_string(pc) + ": r1 not readable");
            return NEBCLDEBUG_COMMAND_STEP;
        }
        // The filler pattern makes elements that the call leaves unwritten visible in the
        // comparison and in the failure message.
        std::vector<std::int32_t> memory(nItems, 0x5A5A5A5A);
        size_t nCopied = 0;
        // Work-item 0 works on data[0], so its address is the start of the buffer, and 8 * 4 = 32
        // bytes from there cover all of it.
        const nebclDebugError code =
            nebclDebugGetGlobalMemoryValues(context, 11, addresses[0], nItems * 4, memory.data(), &nCopied);
        // The store is the last step before the return line: stops 13 to 16 still want the initial
        // values, and only stop 17 wants the results.
        const std::vector<std::int32_t>& want = pc == s_ReturnLine ? expected : initial;
        if (code != NEBCLDEBUG_SUCCESS || nCopied != nItems * 4 || memory != want)
        {
            failures.push_back("line " + std::to_string(pc) + ": global memory code " + std::to_string(code) +
                               ", data[2] " + std::to_string(memory[2]) + " wanted " +
                               std::to_string(want[2]));
        }
        if (pc > s_AddressLine + 1)
        {
            const std::vector<std::uint32_t> loaded = RegisterX(context, "r2");
            for (std::size_t i = 0; i < loaded.size() && i < nItems; ++i)
            {
                if (static_cast<std::int32_t>(loaded[i]) != initial[i])
                {
                    failures.push_back("line " + std::to_string(pc) + ": r2 of item " + std::to_string(i) +
                                       " is " + std::to_string(loaded[i]));
                }
            }
        }
        // Only stops where r1 was readable get this far, which lets the count below also catch
        // checks that were skipped.
        ++nMemoryChecks;
        return NEBCLDEBUG_COMMAND_STEP;
    };
    // A fatal failure inside the helper ends only the helper; the macro makes it end this test as
    // well.
    ASSERT_NO_FATAL_FAILURE(DebugToTheEnd(kernel, nItems, &Dispatch, &frontEnd));
    clReleaseSampler(sampler);
    // This has to be a fatal check, because front() on an empty vector is undefined.
    ASSERT_FALSE(frontEnd.events.empty());
    EXPECT_EQ(frontEnd.events.front(), NEBCLDEBUG_EVENT_STARTED) << "the session did not start";
    EXPECT_EQ(nMemoryChecks, int(s_ReturnLine - s_AddressLine));
    for (const std::string& strFailure : failures)
    {
        ADD_FAILURE() << GetParam() << ": " << strFailure;
    }
    EXPECT_EQ(ReadBack(data, nItems), expected);
}

// Runs the test once for each of the two option strings that StartPlatform receives.
INSTANTIATE_TEST_SUITE_P(BothPaths, SamplerArgument, ::testing::Values("", s_Fallback));

namespace
{

// How the front end drives one session.
enum class Drive
{
    Step,         // one instruction at a time to the end
    Breakpoint,   // continue to a breakpoint, then to the end
    FastContinue, // continue with no breakpoint: the kernel runs unpatched
};

// The order in which one Prepared is driven; its buffers and images are reused, so the reset
// before each drive is what keeps the drives independent.
constexpr Drive s_Drives[] = {Drive::Step, Drive::Breakpoint, Drive::FastContinue};

// FastContinue is what remains after the two comparisons, so a new enumerator would be printed as
// "fast continue" until it gets a branch of its own.
const char* DriveName(Drive drive)
{
    return drive == Drive::Step ? "step" : drive == Drive::Breakpoint ? "breakpoint" : "fast continue";
}

using Words4 = std::array<std::uint32_t, 4>;

// One row's dispatch as the rows make it on the test's objects.
struct Prepared
{
    cl_kernel kernel = nullptr;
    // The number of entries is also the dispatch's number of dimensions: one for the buffer rows,
    // two for a 2D image and three for an image array.
    std::vector<size_t> global;
    std::vector<size_t> local; // empty: none given
    // First line of the kernel function. CheckRegister skips stops from here up to
    // registerFromLine, but does check those on lower line numbers.
    nebclDebugPC functionLine = 0;
    // Used by Drive::Breakpoint alone. It must be a line at which the register already holds its
    // value, or that drive ends with no checked stop.
    nebclDebugPC breakpointLine = 0;
    const char* szRegister = "r0";
    nebclDebugPC registerFromLine = 0;  // the register holds its value at stops from this line on
    std::vector<Words4> registerValues; // per work-item, in the dispatch's order
    // True compares all four components of the register, false only x.
    bool bFloatRegister = false;
    // Both closures run after the builder has returned, so they must hold copies of its locals
    // rather than references to them.
    std::function<void()> reset;             // the arguments' contents before the dispatch
    std::function<std::string()> finalCheck; // "" when every argument ends as the kernel leaves it
};

// Declared ahead because KindCase names the fixture in a signature, while the fixture's own
// parameter type needs KindCase complete.
class ArgumentKinds;
struct KindCase
{
    const char* szName;
    // A plain function pointer, so the table's lambdas must capture nothing.
    Prepared (*make)(ArgumentKinds& test);
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name for a parameter
// instead of its raw bytes, so it must stay in KindCase's namespace.
void PrintTo(const KindCase& c, std::ostream* pStream)
{
    *pStream << c.szName;
}

// Gives the float's bit pattern, 0x3F800000 for 1.0f, so that registers can be compared exactly as
// integers. Copying the bytes avoids the undefined behaviour of a pointer cast.
std::uint32_t FloatBits(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The parameter pairs a table row with an option string for StartPlatform. The public members open
// the fixture's context, queue and helpers to the free functions that build a Prepared, which are
// not members themselves.
class ArgumentKinds : public ApiSession,
                      public ::testing::WithParamInterface<std::tuple<KindCase, const char*>>
{
public:
    cl_context Context() const { return m_Context; }
    cl_command_queue Queue() const { return m_Queue; }

    using Application::KeepMem;

    cl_kernel Kernel(const std::string& strFile, const std::string& strKernel)
    {
        return BuildKernel(strFile, strKernel);
    }

    std::vector<std::int32_t> Read(cl_mem mem, std::size_t nCount) { return ReadBack(mem, nCount); }
};

// ArgumentKinds.il: data[i] = 2 * (data[i] + add) through local memory; `unused` is never read.
enum class BufferVariant
{
    // The argument's value points to a cl_mem that is null.
    NullHandle,
    // The pointer to the argument's value is itself null, which OpenCL also takes as a null
    // buffer.
    NullValuePointer,
    // The data buffer is created with CL_MEM_HOST_NO_ACCESS; the second argument is a null handle
    // as in NullHandle.
    HostInaccessible,
    // The data buffer is bound to both buffer arguments. As the kernel does not read the second,
    // the expected results stay the same.
    OneBufferTwice,
};

// Builds a dispatch of 16 work-items in groups of 8. Only the binding of argument 1 and the data
// buffer's flags depend on the variant; add differs from row to row and shifts the wanted values.
Prepared BufferKinds(ArgumentKinds& test, BufferVariant variant, std::int32_t add)
{
    constexpr std::size_t nItems = 16;
    constexpr std::size_t nGroup = 8;
    const std::vector<std::int32_t> initial = Ramp(nItems, -30, 11);
    Prepared p;
    p.kernel = test.Kernel("ArgumentKinds", "kinds");
    p.global = {nItems};
    p.local = {nGroup};
    p.functionLine = 10;
    p.breakpointLine = 19;
    p.szRegister = "r3";
    p.registerFromLine = 19;
    std::vector<std::int32_t> expected;
    for (std::size_t i = 0; i < nItems; ++i)
    {
        // r3.x holds the sum before the doubling: an element of 3 with an add of 7 gives 10 in the
        // register and 20 in the buffer. The three zeros only fill the entry up and are not
        // compared.
        p.registerValues.push_back({std::uint32_t(initial[i] + add), 0, 0, 0});
        expected.push_back(2 * (initial[i] + add));
    }
    cl_int error = CL_SUCCESS;
    const cl_mem_flags dataFlags =
        CL_MEM_READ_WRITE | (variant == BufferVariant::HostInaccessible ? CL_MEM_HOST_NO_ACCESS : 0);
    cl_mem data = test.KeepMem(
        clCreateBuffer(test.Context(), dataFlags, nItems * sizeof(std::int32_t), nullptr, &error));
    // The host reaches a host-inaccessible buffer only through copies on the device.
    cl_mem staging = test.KeepMem(clCreateBuffer(test.Context(), CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                                 nItems * sizeof(std::int32_t),
                                                 const_cast<std::int32_t*>(initial.data()), &error));
    // The results are copied here before the host reads them, since OpenCL refuses a host read of
    // a buffer made with CL_MEM_HOST_NO_ACCESS. The other variants take the same route.
    cl_mem readable = test.KeepMem(
        clCreateBuffer(test.Context(), CL_MEM_READ_WRITE, nItems * sizeof(std::int32_t), nullptr, &error));
    EXPECT_EQ(nebclInterceptSetKernelArg(p.kernel, 0, sizeof(cl_mem), &data), CL_SUCCESS);
    const cl_mem nullMem = nullptr;
    switch (variant)
    {
    case BufferVariant::NullHandle:
    case BufferVariant::HostInaccessible:
        EXPECT_EQ(nebclInterceptSetKernelArg(p.kernel, 1, sizeof(cl_mem), &nullMem), CL_SUCCESS);
        break;
    case BufferVariant::NullValuePointer:
        EXPECT_EQ(nebclInterceptSetKernelArg(p.kernel, 1, sizeof(cl_mem), nullptr), CL_SUCCESS);
        break;
    case BufferVariant::OneBufferTwice:
        EXPECT_EQ(nebclInterceptSetKernelArg(p.kernel, 1, sizeof(cl_mem), &data), CL_SUCCESS);
        break;
    }
    EXPECT_EQ(nebclInterceptSetKernelArg(p.kernel, 2, sizeof(add), &add), CL_SUCCESS);
    // A size with a null value asks for local memory: 8 * 4 = 32 bytes, one int for each work-item
    // of a group.
    EXPECT_EQ(nebclInterceptSetKernelArg(p.kernel, 3, nGroup * sizeof(std::int32_t), nullptr), CL_SUCCESS);
    cl_command_queue queue = test.Queue();
    const std::size_t nBytes = nItems * sizeof(std::int32_t);
    // The copy is neither blocking nor tied to an event, so it comes before the dispatch only on a
    // queue that runs its commands in order.
    p.reset = [=]
    { EXPECT_EQ(clEnqueueCopyBuffer(queue, staging, data, 0, 0, nBytes, 0, nullptr, nullptr), CL_SUCCESS); };
    // The fixture is captured by reference explicitly, as a plain [=] would try to copy it, and
    // GoogleTest fixtures cannot be copied. Only the first wrong element is reported.
    p.finalCheck = [=, &test]() -> std::string
    {
        EXPECT_EQ(clEnqueueCopyBuffer(queue, data, readable, 0, 0, nBytes, 0, nullptr, nullptr), CL_SUCCESS);
        const std::vector<std::int32_t> result = test.Read(readable, nItems);
        for (std::size_t i = 0; i < nItems; ++i)
        {
            if (result[i] != expected[i])
            {
                return "data[" + std::to_string(i) + "] = " + std::to_string(result[i]) + ", wanted " +
                       std::to_string(expected[i]);
            }
        }
        return "";
    };
    return p;
}

// ImagePlaneCopy.il and ImageArrayCopy.il: dst = src, texel for texel, through the format's conversion.
struct ImageShape
{
    // Anything other than CL_BGRA is treated as RGBA by LoadedTexel.
    cl_channel_order order;
    // CL_FLOAT means four 32-bit channels; any other value is treated as four 8-bit unorm
    // channels.
    cl_channel_type type;
    std::size_t nWidth;
    std::size_t nHeight;
    std::size_t nLayers; // 0: a 2D image, else a 2D image array of that many layers
    std::size_t nRowPad; // bytes added to every row of the application's images
};

// Four channels of four bytes or four of one. A format of another size needs a branch here,
// because the pitches, the packed data and the texel count are derived from this.
std::size_t TexelBytes(const ImageShape& shape)
{
    return shape.type == CL_FLOAT ? 16 : 4;
}

// What load_resource gives for texel bytes `pTexel`: the channels in RGBA order as floats.
Words4 LoadedTexel(const ImageShape& shape, const std::uint8_t* pTexel)
{
    // Float texels reach the register unconverted, so their bits are taken as they are. The
    // channel order is not consulted, which is right for RGBA only.
    if (shape.type == CL_FLOAT)
    {
        Words4 words;
        std::memcpy(words.data(), pTexel, sizeof(words));
        return words;
    }
    const bool bBgra = shape.order == CL_BGRA;
    // BGRA keeps blue first in memory: bytes 10, 20, 30, 40 become red 30, green 20, blue 10,
    // alpha 40.
    const std::uint8_t rgba[4] = {pTexel[bBgra ? 2 : 0], pTexel[1], pTexel[bBgra ? 0 : 2], pTexel[3]};
    Words4 words;
    for (int c = 0; c < 4; ++c)
    {
        // Unorm8 maps 0 to 0.0 and 255 to 1.0. The result is later compared bit for bit, with no
        // tolerance.
        words[c] = FloatBits(static_cast<float>(rgba[c]) / 255.0f);
    }
    return words;
}

// Builds a copy of src to dst with one work-item per texel. Padded shapes live in the test's own
// host memory; the others leave the storage to the runtime.
Prepared ImageKinds(ArgumentKinds& test, const ImageShape& shape)
{
    const std::size_t nTexel = TexelBytes(shape);
    const std::size_t nSlices = shape.nLayers == 0 ? 1 : shape.nLayers;
    // A 5 x 3 image of 4-byte texels with 12 bytes of padding has a row pitch of 5 * 4 + 12 = 32
    // and a slice pitch of 96. OpenCL wants the row pitch to be a multiple of the texel size, so
    // the padding has to be one too.
    const std::size_t nRowPitch = shape.nWidth * nTexel + shape.nRowPad;
    const std::size_t nSlicePitch = nRowPitch * shape.nHeight;
    // The texels, packed, and the application's bytes with their row pitch.
    std::vector<std::uint8_t> packed(shape.nWidth * shape.nHeight * nSlices * nTexel);
    for (std::size_t i = 0; i < packed.size(); ++i)
    {
        // The cast keeps the low byte: index 0 gives 11, index 1 gives 48, index 7 gives 270 - 256
        // = 14. As 37 is odd, no value repeats within 256 bytes, so a shifted texel or row shows.
        packed[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    // Arbitrary bytes could form NaNs, whose bits need not survive a copy. These values, -3.5,
    // -2.75, -2.0 and so on, are finite and exact in a float.
    if (shape.type == CL_FLOAT)
    {
        for (std::size_t i = 0; i < packed.size() / 4; ++i)
        {
            const float value = static_cast<float>(i) * 0.75f - 3.5f;
            std::memcpy(&packed[i * 4], &value, 4);
        }
    }
    Prepared p;
    p.kernel = shape.nLayers == 0 ? test.Kernel("ImagePlaneCopy", "copy_plane")
                                  : test.Kernel("ImageArrayCopy", "copy_layers");
    p.global = {shape.nWidth, shape.nHeight};
    if (shape.nLayers != 0)
    {
        p.global.push_back(shape.nLayers);
    }
    p.functionLine = 10;
    p.breakpointLine = 12;
    p.szRegister = "r1";
    p.registerFromLine = 12;
    p.bFloatRegister = true;
    for (std::size_t t = 0; t < packed.size() / nTexel; ++t)
    {
        // Packed order runs along x, then y, then layers, the same as the work-items' order with
        // dimension 0 fastest, so texel t belongs to work-item t.
        p.registerValues.push_back(LoadedTexel(shape, &packed[t * nTexel]));
    }
    // Both images keep the application's pitch in host memory of the test's own.
    auto pSource = std::make_shared<std::vector<std::uint8_t>>(nSlicePitch * nSlices, 0xEE);
    // Shared pointers, because the memory must outlive this function: finalCheck keeps copies of
    // both. The 0xEE filling is what it later looks for in the padding.
    auto pDest = std::make_shared<std::vector<std::uint8_t>>(nSlicePitch * nSlices, 0xEE);
    cl_image_format format = {shape.order, shape.type};
    cl_image_desc desc = {};
    desc.image_type = shape.nLayers == 0 ? CL_MEM_OBJECT_IMAGE2D : CL_MEM_OBJECT_IMAGE2D_ARRAY;
    desc.image_width = shape.nWidth;
    desc.image_height = shape.nHeight;
    desc.image_array_size = nSlices;
    // OpenCL requires both pitches to be 0 when no host pointer is given, and the slice pitch has
    // a meaning here only for an array.
    desc.image_row_pitch = shape.nRowPad != 0 ? nRowPitch : 0;
    desc.image_slice_pitch = shape.nRowPad != 0 && shape.nLayers != 0 ? nSlicePitch : 0;
    const cl_mem_flags hostFlags = shape.nRowPad != 0 ? CL_MEM_USE_HOST_PTR : 0;
    cl_int error = CL_SUCCESS;
    // The read-only and write-only flags limit kernels, not the host, so the host may still fill
    // and read back both images.
    cl_mem src = test.KeepMem(clCreateImage(test.Context(), CL_MEM_READ_ONLY | hostFlags, &format, &desc,
                                            shape.nRowPad != 0 ? pSource->data() : nullptr, &error));
    EXPECT_EQ(error, CL_SUCCESS);
    cl_mem dst = test.KeepMem(clCreateImage(test.Context(), CL_MEM_WRITE_ONLY | hostFlags, &format, &desc,
                                            shape.nRowPad != 0 ? pDest->data() : nullptr, &error));
    EXPECT_EQ(error, CL_SUCCESS);
    EXPECT_EQ(nebclInterceptSetKernelArg(p.kernel, 0, sizeof(cl_mem), &src), CL_SUCCESS);
    EXPECT_EQ(nebclInterceptSetKernelArg(p.kernel, 1, sizeof(cl_mem), &dst), CL_SUCCESS);
    cl_command_queue queue = test.Queue();
    // The third extent counts layers for an array and must be 1 for a 2D image, which is why
    // nSlices is never 0.
    const size_t region[3] = {shape.nWidth, shape.nHeight, nSlices};
    const size_t origin[3] = {0, 0, 0};
    const std::vector<std::uint8_t> zeros(packed.size(), 0);
    // The writes are blocking, so both images are ready on return; the zero pitches say that the
    // host data is packed.
    p.reset = [=]
    {
        EXPECT_EQ(clEnqueueWriteImage(queue, src, CL_TRUE, origin, region, 0, 0, packed.data(), 0, nullptr,
                                      nullptr),
                  CL_SUCCESS);
        // Clearing dst keeps the copy left by the previous drive from passing as the result of the
        // next one.
        EXPECT_EQ(
            clEnqueueWriteImage(queue, dst, CL_TRUE, origin, region, 0, 0, zeros.data(), 0, nullptr, nullptr),
            CL_SUCCESS);
    };
    p.finalCheck = [=]() -> std::string
    {
        // src is compared as well, since a session must leave the image that the kernel only reads
        // unchanged.
        for (cl_mem image : {src, dst})
        {
            std::vector<std::uint8_t> result(packed.size(), 0xCC);
            EXPECT_EQ(clEnqueueReadImage(queue, image, CL_TRUE, origin, region, 0, 0, result.data(), 0,
                                         nullptr, nullptr),
                      CL_SUCCESS);
            for (std::size_t i = 0; i < packed.size(); ++i)
            {
                if (result[i] != packed[i])
                {
                    return std::string(image == src ? "src" : "dst") + " byte " + std::to_string(i) + " = " +
                           std::to_string(result[i]) + ", wanted " + std::to_string(packed[i]);
                }
            }
        }
        // The application's padding is the application's: no write may reach it.
        for (const auto* pHost : {pSource.get(), pDest.get()})
        {
            // Without padding the condition is false at once and nothing is scanned. Rows are
            // counted through all slices, as the slice pitch is exactly nHeight rows.
            for (std::size_t row = 0; shape.nRowPad != 0 && row < shape.nHeight * nSlices; ++row)
            {
                // For 5 texels of 4 bytes and a pitch of 32, this covers bytes 20 to 31 of the
                // row.
                for (std::size_t b = shape.nWidth * nTexel; b < nRowPitch; ++b)
                {
                    if ((*pHost)[row * nRowPitch + b] != 0xEE)
                    {
                        return "padding of row " + std::to_string(row) + " written";
                    }
                }
            }
        }
        return "";
    };
    return p;
}

// In the image rows the braces give order, type, width, height, layers and row padding, following
// the member order of ImageShape.
const KindCase s_KindCases[] = {
    {"null buffer by its handle",
     [](ArgumentKinds& t) { return BufferKinds(t, BufferVariant::NullHandle, 7); }},
    {"null buffer by a null value",
     [](ArgumentKinds& t) { return BufferKinds(t, BufferVariant::NullValuePointer, -3); }},
    {"host-inaccessible buffer",
     [](ArgumentKinds& t) { return BufferKinds(t, BufferVariant::HostInaccessible, 100); }},
    {"one buffer as two arguments",
     [](ArgumentKinds& t) { return BufferKinds(t, BufferVariant::OneBufferTwice, 1); }},
    {"RGBA unorm8 image",
     [](ArgumentKinds& t) {
         return ImageKinds(t, {CL_RGBA, CL_UNORM_INT8, 5, 3, 0, 0});
     }},
    {"RGBA unorm8 image with padded rows",
     [](ArgumentKinds& t) {
         return ImageKinds(t, {CL_RGBA, CL_UNORM_INT8, 5, 3, 0, 12});
     }},
    {"BGRA unorm8 image",
     [](ArgumentKinds& t) {
         return ImageKinds(t, {CL_BGRA, CL_UNORM_INT8, 4, 4, 0, 0});
     }},
    {"RGBA float image with padded rows",
     [](ArgumentKinds& t) {
         // Texels of 16 bytes: the row pitch is 3 * 16 + 16 = 64.
         return ImageKinds(t, {CL_RGBA, CL_FLOAT, 3, 2, 0, 16});
     }},
    {"RGBA unorm8 image array",
     [](ArgumentKinds& t) {
         // Three layers of 3 x 2 texels make a three-dimensional dispatch of 18 work-items.
         return ImageKinds(t, {CL_RGBA, CL_UNORM_INT8, 3, 2, 3, 0});
     }},
};

// The callback's state for one drive. The Prepared is only pointed to and has to outlive the
// session.
struct StopCheck
{
    const Prepared* pPrepared = nullptr;
    Drive drive = Drive::Step;
    int nChecked = 0;
    std::vector<std::string> failures;
};

// Compares the register of every work-item with the prepared values at one stop, and records
// problems as text for the test body to report.
void CheckRegister(nebclDebugContext context, StopCheck& check)
{
    const Prepared& p = *check.pPrepared;
    nebclDebugPC pc = 0;
    if (nebclDebugGetProgramCounter(context, &pc) != NEBCLDEBUG_SUCCESS)
    {
        check.failures.push_back("no program counter");
        return;
    }
    // The stop after the kernel function has returned lies in the main program.
    if (pc >= p.functionLine && pc < p.registerFromLine)
    {
        return;
    }
    const void* pValues = nullptr;
    size_t nStride = 0;
    size_t nCount = 0;
    if (nebclDebugGetRegisterValues(context, Locator(p.szRegister), &pValues, &nStride, &nCount) !=
            NEBCLDEBUG_SUCCESS ||
        nCount != p.registerValues.size())
    {
        check.failures.push_back("line " + std::to_string(pc) + ": " + p.szRegister + " not readable");
        return;
    }
    // Counted before the comparison, so a stop with wrong values still counts as one that showed
    // the register.
    ++check.nChecked;
    for (std::size_t i = 0; i < nCount; ++i)
    {
        Words4 words;
        std::memcpy(words.data(), static_cast<const unsigned char*>(pValues) + i * nStride, sizeof(words));
        const Words4& want = p.registerValues[i];
        const std::size_t nComponents = p.bFloatRegister ? 4 : 1;
        for (std::size_t c = 0; c < nComponents; ++c)
        {
            if (words[c] != want[c])
            {
                check.failures.push_back("line " + std::to_string(pc) + ": work-item " + std::to_string(i) +
                                         " " + p.szRegister + "[" + std::to_string(c) + "] bits " +
                                         std::to_string(words[c]) + ", wanted " + std::to_string(want[c]));
                // One message per stop is enough; the remaining work-items are not compared.
                return;
            }
        }
    }
}

// Serves the three drives: it names the register to track at the start, checks at each halt and
// answers with the command that the drive calls for.
nebclDebugCommand CL_CALLBACK DriveAndCheck(nebclDebugContext context, nebclDebugEvent debugEvent,
                                            void* pUserData)
{
    StopCheck& check = *static_cast<StopCheck*>(pUserData);
    if (debugEvent == NEBCLDEBUG_EVENT_STARTED)
    {
        const nebclDebugRegisterLocator tracked[] = {Locator(check.pPrepared->szRegister)};
        EXPECT_EQ(nebclDebugSetTrackingRegisters(context, tracked, 1), NEBCLDEBUG_SUCCESS);
        // The breakpoint has to be placed now, before the first command lets the kernel run on.
        if (check.drive == Drive::Breakpoint)
        {
            nebclDebugPC placed = 0;
            EXPECT_EQ(nebclDebugSetBreakpoint(context, check.pPrepared->breakpointLine, 0, &placed),
                      NEBCLDEBUG_SUCCESS);
        }
    }
    else if (debugEvent == NEBCLDEBUG_EVENT_HALTED)
    {
        CheckRegister(context, check);
    }
    // A bound against sessions that never end: from the 101st checked stop on, breakpoints are
    // cleared and the kernel runs on, even when stepping.
    if (check.nChecked > 100)
    {
        nebclDebugClearAllBreakpoints(context);
        return NEBCLDEBUG_COMMAND_CONTINUE;
    }
    // Breakpoint and FastContinue give the same answer; they differ only in whether a breakpoint
    // was set at the start.
    return check.drive == Drive::Step ? NEBCLDEBUG_COMMAND_STEP : NEBCLDEBUG_COMMAND_CONTINUE;
}

} // namespace

// Whatever its arguments' kinds, a dispatch debugged by stepping, by a breakpoint or by a fast continue ends
// with every argument as the kernel run plainly leaves it, and shows at each stop the values that the kernel
// computes from them.
TEST_P(ArgumentKinds, EveryDriveLeavesTheArgumentsAsThePlainKernelAndShowsTheirValues)
{
    const auto& [kind, szPath] = GetParam();
    StartPlatform(szPath);
    // The platform must be started first, as the builder creates its objects in the fixture's
    // context.
    const Prepared prepared = kind.make(*this);
    ASSERT_NE(prepared.kernel, nullptr);
    for (Drive drive : s_Drives)
    {
        prepared.reset();
        StopCheck check;
        check.pPrepared = &prepared;
        check.drive = drive;
        cl_event event = nullptr;
        ASSERT_EQ(nebclDebugEnqueueNDRangeKernel(m_Queue, prepared.kernel, cl_uint(prepared.global.size()),
                                                 nullptr, prepared.global.data(),
                                                 prepared.local.empty() ? nullptr : prepared.local.data(), 0,
                                                 nullptr, &event, &DriveAndCheck, &check),
                  CL_SUCCESS)
            << DriveName(drive);
        // The callback writes to check, a local of this iteration, so the loop must not move on
        // before the dispatch has completed.
        ASSERT_EQ(clWaitForEvents(1, &event), CL_SUCCESS) << DriveName(drive);
        clReleaseEvent(event);
        // A fast continue has no breakpoint to halt at, so no checked stop is demanded of it; its
        // final contents are still compared.
        if (drive != Drive::FastContinue)
        {
            EXPECT_GT(check.nChecked, 0) << DriveName(drive) << ": no stop showed the register";
        }
        for (std::size_t i = 0; i < check.failures.size() && i < 10; ++i)
        {
            ADD_FAILURE() << DriveName(drive) << ": " << check.failures[i];
        }
        EXPECT_EQ(prepared.finalCheck(), "") << DriveName(drive);
    }
}

// Nine rows with two option strings make 18 tests, each running the three drives.
INSTANTIATE_TEST_SUITE_P(Table, ArgumentKinds,
                         ::testing::Combine(::testing::ValuesIn(s_KindCases),
                                            ::testing::Values("", s_Fallback)));
