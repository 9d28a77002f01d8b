/*
 * Turns an enqueue call for a kernel into a queued command that runs it on the Machine. Both entry
 * points lead to EnqueueKernel, which checks the handles, has CheckDispatch settle the work sizes,
 * captures the arguments and has PlanLaunch build a LaunchPlan from them. The plan holds a copy of
 * the argument bytes and keeps the memory objects alive, so the command depends on nothing that
 * belongs to the caller's stack. Errors found up to that point are returned by the enqueue call
 * itself, while a launch that fails later gives the command its error status and a context
 * notification.
 */
#include "Command.h"
#include "Kernel.h"
#include "Platform.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

using namespace StandIn;
using namespace StandIn::CL;
using KernelImage::KernelArgument;

namespace
{

// WriteImageSlot fills the first 24 of these bytes; the last 8 stay zero.
constexpr size_t g_ImageArgumentBytes = 32;
// A pointer takes a whole 16-byte slot although just 4 or 8 bytes of it are written.
constexpr size_t g_PointerSlotBytes = 16;
constexpr std::uint32_t g_LocalAlignment = 16;
// The largest work-group the runtime picks by itself; a kernel and its patched forms get the same one.
constexpr size_t g_ChosenGroupLimit = 64;

// Sampler bits as OpenCL C writes them into a kernel's sampler value.
constexpr std::uint32_t g_SamplerNormalized = 0x1;
constexpr std::uint32_t g_SamplerAddressMask = 0xE;
constexpr std::uint32_t g_SamplerLinear = 0x20;

// The checked work sizes, narrowed to 32 bits. CheckDispatch writes the dimensions in use; the
// others keep size 1 and offset 0, so that they have no effect on the number of work-items.
struct Dispatch
{
    cl_uint dimensions = 1;
    std::array<std::uint32_t, 3> global{1, 1, 1};
    std::array<std::uint32_t, 3> local{1, 1, 1};
    std::array<std::uint32_t, 3> offset{0, 0, 0};
};

// Tries candidates downwards from the smaller of the two numbers, so the first hit is the largest.
// 1000 with a limit of 64 gives 50; the prime 97 with the same limit finds nothing and gives 1.
size_t LargestDivisorUpTo(size_t nValue, size_t nLimit)
{
    for (size_t candidate = std::min(nValue, nLimit); candidate > 1; --candidate)
    {
        if (nValue % candidate == 0)
        {
            return candidate;
        }
    }
    return 1;
}

// Fills the dispatch from the caller's sizes or picks a work-group size when pLocal is null. The
// dispatch may be partly written when an error comes back, so it must be used after CL_SUCCESS
// alone.
cl_int CheckDispatch(const Kernel& kernel, cl_uint dims, const size_t* pOffset, const size_t* pGlobal,
                     const size_t* pLocal, Dispatch& dispatch)
{
    if (dims < 1 || dims > 3)
    {
        return CL_INVALID_WORK_DIMENSION;
    }
    if (pGlobal == nullptr)
    {
        return CL_INVALID_GLOBAL_WORK_SIZE;
    }
    dispatch.dimensions = dims;
    for (cl_uint d = 0; d < dims; ++d)
    {
        size_t nOffset = pOffset ? pOffset[d] : 0;
        // Offset plus global size must fit in 32 bits: a global size of 0xFFFFFFFF passes with
        // offset 0 and fails with offset 1. The size is tested first, so the subtraction cannot
        // wrap, and a bad size is reported ahead of a bad offset.
        if (pGlobal[d] == 0 || pGlobal[d] > 0xFFFFFFFFu || nOffset > 0xFFFFFFFFu - pGlobal[d])
        {
            return pGlobal[d] == 0 || pGlobal[d] > 0xFFFFFFFFu ? CL_INVALID_GLOBAL_WORK_SIZE
                                                               : CL_INVALID_GLOBAL_OFFSET;
        }
        dispatch.global[d] = static_cast<std::uint32_t>(pGlobal[d]);
        dispatch.offset[d] = static_cast<std::uint32_t>(nOffset);
    }
    std::array<size_t, 3> compiled = kernel.CompiledWorkGroupSize();
    // A zero first entry means that the kernel was compiled without a fixed work-group size.
    bool bCompiled = compiled[0] != 0;
    size_t nProduct = 1;
    if (pLocal != nullptr)
    {
        bool bAllZero = true;
        for (cl_uint d = 0; d < dims; ++d)
        {
            bAllZero = bAllZero && pLocal[d] == 0;
        }
        if (bAllZero)
        {
            return CL_INVALID_WORK_GROUP_SIZE;
        }
        for (cl_uint d = 0; d < dims; ++d)
        {
            if (pLocal[d] == 0 || pLocal[d] > Device::s_nMaxWorkGroupSize)
            {
                return pLocal[d] == 0 ? CL_INVALID_WORK_GROUP_SIZE : CL_INVALID_WORK_ITEM_SIZE;
            }
            // Work-groups have to divide the global size evenly, and a size fixed at compile time
            // must be matched exactly in the dimensions in use.
            if (pGlobal[d] % pLocal[d] != 0 || (bCompiled && pLocal[d] != compiled[d]))
            {
                return CL_INVALID_WORK_GROUP_SIZE;
            }
            dispatch.local[d] = static_cast<std::uint32_t>(pLocal[d]);
            nProduct *= pLocal[d];
        }
    }
    else
    {
        // The room is the number of work-items still free in the group, used up from the first
        // dimension on. A 16 by 16 by 16 range with room 64 picks 16, leaving 4, then picks 4,
        // leaving 1, and ends as 16 by 4 by 1.
        size_t nRoom = std::min(g_ChosenGroupLimit, kernel.MaxWorkGroupSize());
        for (cl_uint d = 0; d < dims; ++d)
        {
            size_t nChosen = bCompiled ? compiled[d] : LargestDivisorUpTo(pGlobal[d], nRoom);
            // This can fail just for a compiled size, since a size picked by LargestDivisorUpTo
            // divides the range by construction.
            if (pGlobal[d] % nChosen != 0)
            {
                return CL_INVALID_WORK_GROUP_SIZE;
            }
            dispatch.local[d] = static_cast<std::uint32_t>(nChosen);
            // A compiled size may exceed the room, which would make the quotient 0; the room is
            // kept at 1 or more.
            nRoom = std::max<size_t>(nRoom / nChosen, 1);
            nProduct *= nChosen;
        }
    }
    // Sizes that pass one by one can still multiply to too many work-items: 16 by 16 by 16 makes
    // 4096.
    return nProduct > kernel.MaxWorkGroupSize() ? CL_INVALID_WORK_GROUP_SIZE : CL_SUCCESS;
}

// Writes the low nWidth bytes of the value, lowest first, whatever the host's byte order: 0x1234
// with width 4 becomes 34 12 00 00. Higher bytes are dropped. The vector is not grown, so it must
// already reach nOffset + nWidth.
void WriteLittleEndian(std::vector<std::uint8_t>& bytes, size_t nOffset, std::uint64_t value, size_t nWidth)
{
    for (size_t i = 0; i < nWidth; ++i)
    {
        bytes[nOffset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The room an argument takes in cb1, used to size the buffer before anything is written. Values
// are rounded up to whole 16-byte registers, so 20 bytes take 32. Global, local and counter
// pointers share the default case.
size_t SlotBytes(const KernelArgument& argument, const ArgumentValue& value)
{
    switch (argument.kind)
    {
    case KernelArgument::Kind::Value:
        return (value.bytes.size() + 15) / 16 * 16;
    case KernelArgument::Kind::Image:
        return g_ImageArgumentBytes;
    case KernelArgument::Kind::Sampler:
        return 0;
    default:
        return g_PointerSlotBytes;
    }
}

// Everything one launch needs, made from the arguments captured at the enqueue.
struct LaunchPlan
{
    // setup.arguments is a span over this vector, so it must not be resized or replaced once
    // PlanArguments has set that span.
    std::vector<std::uint8_t> cb1;
    Machine::LaunchSetup setup;
    // The buffer and image spans in setup do not own their bytes. These references keep the memory
    // objects, and with them their storage, alive until the queued command is done with the plan.
    std::vector<std::shared_ptr<Mem>> held;
};

// Looks at the three addressing bits and ignores the rest: 0x25 masked with 0xE is 0x4, which
// gives Clamp. Zero and the patterns without a case of their own give None.
Machine::Sampler::Addressing ToAddressing(std::uint32_t value)
{
    switch (value & g_SamplerAddressMask)
    {
    case 0x2:
        return Machine::Sampler::Addressing::ClampToEdge;
    case 0x4:
        return Machine::Sampler::Addressing::Clamp;
    case 0x6:
        return Machine::Sampler::Addressing::Repeat;
    case 0x8:
        return Machine::Sampler::Addressing::MirroredRepeat;
    default:
        return Machine::Sampler::Addressing::None;
    }
}

// Describes the image to the machine without copying its pixels. The span points at the memory
// object's bytes, so the caller must hold a reference to it for as long as the description is
// used.
Machine::Image DescribeImage(const KernelArgument& argument, Mem& mem)
{
    const ImageLayout& layout = mem.Layout();
    Machine::Image image;
    image.binding =
        argument.bWritableImage ? Machine::Image::Binding::Uav : Machine::Image::Binding::Resource;
    image.id = argument.nResourceId;
    image.format = {layout.format.image_channel_order, layout.format.image_channel_data_type};
    image.width = static_cast<std::uint32_t>(layout.width);
    image.height = static_cast<std::uint32_t>(layout.Rows());
    image.depth = static_cast<std::uint32_t>(layout.Slices());
    image.rowPitch = layout.rowPitch;
    image.slicePitch = layout.slicePitch;
    image.bytes = std::span<std::byte>(reinterpret_cast<std::byte*>(mem.Bytes()), mem.Size());
    return image;
}

// The image's slot in cb1: its width, height, depth or array size, then its channel type and order.
void WriteImageSlot(std::vector<std::uint8_t>& cb1, size_t nOffset, const Mem& mem)
{
    const ImageLayout& layout = mem.Layout();
    const std::uint64_t fields[6] = {layout.width,
                                     layout.Rows(),
                                     layout.Slices(),
                                     0,
                                     layout.format.image_channel_data_type,
                                     layout.format.image_channel_order};
    // Six fields of 4 bytes, the fourth a zero filler that puts the channel type at byte 16, the
    // start of the second register.
    for (size_t i = 0; i < 6; ++i)
    {
        WriteLittleEndian(cb1, nOffset + 4 * i, fields[i], 4);
    }
}

// cb1 from the captured arguments, with the buffers and images they name and the local memory they take.
cl_int PlanArguments(const KernelDefinition& definition, const std::vector<ArgumentValue>& values,
                     LaunchPlan& plan)
{
    const KernelImage::KernelMetadata& metadata = definition.metadata;
    // The buffer has at least one 16-byte register, even for a kernel without arguments. Otherwise
    // it reaches the furthest slot end: a pointer at 0 and an int at 16 need 32 bytes.
    size_t nCbSize = 16;
    for (size_t i = 0; i < values.size(); ++i)
    {
        nCbSize =
            std::max(nCbSize, metadata.arguments[i].nCbOffset + SlotBytes(metadata.arguments[i], values[i]));
    }
    // Zero filling matters beyond padding: the slot of a buffer argument set to null is not
    // written below and has to read as address 0.
    plan.cb1.assign((nCbSize + 15) / 16 * 16, 0);
    // Local arguments are laid out behind the local memory that the kernel declares itself; the
    // larger of the program's and the metadata's figure is taken.
    std::uint32_t nLocal =
        std::max(Machine::InfoOf(*definition.program).localMemoryBytes, metadata.localMemoryBytes);
    // One buffer per storage: sub-buffers lie inside their parent, and the machine takes no overlapping ones.
    std::map<const Storage*, Machine::Buffer> buffers;
    size_t nPointer = metadata.b64BitPointers ? 8 : 4;
    for (size_t i = 0; i < values.size(); ++i)
    {
        const KernelArgument& argument = metadata.arguments[i];
        const ArgumentValue& value = values[i];
        size_t at = argument.nCbOffset;
        switch (argument.kind)
        {
        case KernelArgument::Kind::Value:
            std::memcpy(plan.cb1.data() + at, value.bytes.data(), value.bytes.size());
            break;
        case KernelArgument::Kind::LocalPointer:
            // Each local argument starts on a 16-byte boundary, and its slot receives that offset.
            // With 20 bytes declared and arguments of 100 and 8 bytes, the first starts at 32 and
            // ends at 132, the second starts at 144, and the total is 152.
            nLocal = (nLocal + g_LocalAlignment - 1) / g_LocalAlignment * g_LocalAlignment;
            WriteLittleEndian(plan.cb1, at, nLocal, nPointer);
            nLocal += static_cast<std::uint32_t>(value.nLocalSize);
            break;
        case KernelArgument::Kind::Sampler:
            // Nothing goes into cb1 for a sampler; SamplersOf passes its settings on.
            break;
        case KernelArgument::Kind::Image:
            WriteImageSlot(plan.cb1, at, *value.pMem);
            plan.setup.images.push_back(DescribeImage(argument, *value.pMem));
            plan.held.push_back(value.pMem);
            break;
        default:
            if (value.pMem == nullptr)
            {
                break;
            }
            WriteLittleEndian(plan.cb1, at, value.pMem->DeviceAddress(), nPointer);
            Storage& storage = *value.pMem->GetStorage();
            // Two arguments on the same storage meet in one map entry, while each slot keeps the
            // address of its own memory object.
            buffers[&storage] = Machine::Buffer{
                storage.DeviceAddress(),
                std::span<std::byte>(reinterpret_cast<std::byte*>(storage.Bytes()), storage.Size())};
            plan.held.push_back(value.pMem);
            break;
        }
    }
    // Declared local memory and local arguments count together, so this has to wait until the loop
    // has added them up.
    if (nLocal > Device::s_nLocalMemorySize)
    {
        return CL_OUT_OF_RESOURCES;
    }
    for (const auto& buffer : buffers)
    {
        plan.setup.buffers.push_back(buffer.second);
    }
    plan.setup.localMemoryBytes = nLocal;
    // Set last, when cb1 has its final size, because the span keeps a raw pointer into it.
    plan.setup.arguments =
        std::span<const std::byte>(reinterpret_cast<const std::byte*>(plan.cb1.data()), plan.cb1.size());
    return CL_SUCCESS;
}

// Private memory per work-item, from the metadata, for every private UAV whose size the IL leaves open and
// for the metadata's private UAV when the IL does not declare it.
std::vector<Machine::PrivateMemory> PrivateMemoryOf(const KernelDefinition& definition)
{
    const KernelImage::KernelMetadata& metadata = definition.metadata;
    std::vector<Machine::PrivateMemory> memory;
    if (metadata.privateMemoryBytes == 0)
    {
        return memory;
    }
    bool bMetadataUavDeclared = false;
    for (const Machine::UavDeclaration& uav : Machine::InfoOf(*definition.program).uavs)
    {
        // A declaration counts whatever its access or size, so the metadata's UAV is not added a
        // second time below. One that is declared with a size of its own keeps that size.
        bMetadataUavDeclared =
            bMetadataUavDeclared || (metadata.privateUavId && uav.id == *metadata.privateUavId);
        if (uav.access == Machine::UavAccess::Private && uav.size == 0)
        {
            memory.push_back({uav.id, metadata.privateMemoryBytes});
        }
    }
    if (metadata.privateUavId && !bMetadataUavDeclared)
    {
        memory.push_back({*metadata.privateUavId, metadata.privateMemoryBytes});
    }
    return memory;
}

// For example, 0x23 reads as normalized coordinates, ClampToEdge and linear filtering.
Machine::Sampler SamplerOf(std::uint32_t nId, std::uint32_t value)
{
    return {nId, (value & g_SamplerNormalized) != 0, ToAddressing(value), (value & g_SamplerLinear) != 0};
}

// The kernel's own samplers, and those passed as arguments with the settings captured at the enqueue.
std::vector<Machine::Sampler> SamplersOf(const KernelDefinition& definition,
                                         const std::vector<ArgumentValue>& values)
{
    std::vector<Machine::Sampler> samplers;
    for (const KernelImage::KernelSampler& sampler : definition.metadata.samplers)
    {
        samplers.push_back(SamplerOf(sampler.id, sampler.value));
    }
    for (size_t i = 0; i < values.size(); ++i)
    {
        const KernelArgument& argument = definition.metadata.arguments[i];
        // A captured value of another size than 4 bytes is passed over, so the memcpy below reads
        // exactly what is there.
        if (argument.kind == KernelArgument::Kind::Sampler && values[i].bytes.size() == sizeof(std::uint32_t))
        {
            std::uint32_t value = 0;
            std::memcpy(&value, values[i].bytes.data(), sizeof(value));
            samplers.push_back(SamplerOf(argument.nResourceId, value));
        }
    }
    return samplers;
}

// Arguments come first because they are the one step that can fail; after an error the plan is
// incomplete and has to be dropped. The instruction budget is read here, so a later change of the
// settings does not reach a launch already queued.
cl_int PlanLaunch(const KernelDefinition& definition, const std::vector<ArgumentValue>& values,
                  const Dispatch& dispatch, LaunchPlan& plan)
{
    cl_int error = PlanArguments(definition, values, plan);
    if (error != CL_SUCCESS)
    {
        return error;
    }
    plan.setup.privateMemory = PrivateMemoryOf(definition);
    plan.setup.samplers = SamplersOf(definition, values);
    plan.setup.dimensions = dispatch.dimensions;
    plan.setup.globalSize = dispatch.global;
    plan.setup.localSize = dispatch.local;
    plan.setup.globalOffset = dispatch.offset;
    plan.setup.instructionBudget = CurrentSettings().instructionBudget;
    return CL_SUCCESS;
}

// Runs the checks in a fixed order, so the first problem decides the error code: queue and wait
// list, kernel handle, context, device, work sizes, arguments. Nothing is submitted unless all of
// them and the plan succeed.
cl_int EnqueueKernel(const char* pEntry, cl_command_queue command_queue, cl_kernel kernel, cl_uint work_dim,
                     const size_t* global_work_offset, const size_t* global_work_size,
                     const size_t* local_work_size, cl_uint num_events, const cl_event* wait_list,
                     cl_event* event)
{
    return RunEntry(
        pEntry,
        [&]
        {
            CommandSetup setup;
            cl_int error = setup.Prepare(command_queue, num_events, wait_list);
            if (error != CL_SUCCESS)
            {
                return error;
            }
            auto pKernel = Registry::Find<Kernel>(kernel);
            if (pKernel == nullptr)
            {
                return CL_INVALID_KERNEL;
            }
            if (pKernel->GetProgram()->GetContext() != setup.GetQueue()->GetContext())
            {
                return CL_INVALID_CONTEXT;
            }
            if (!pKernel->GetProgram()->HasDevice(setup.GetQueue()->GetDevice().get()))
            {
                return CL_INVALID_PROGRAM_EXECUTABLE;
            }
            Dispatch dispatch;
            if ((error = CheckDispatch(*pKernel, work_dim, global_work_offset, global_work_size,
                                       local_work_size, dispatch)) != CL_SUCCESS)
            {
                return error;
            }
            // The arguments are taken now and built into the plan before the call returns, so that
            // the application can set other ones for its next launch while this one is still
            // waiting.
            std::vector<ArgumentValue> values;
            if ((error = pKernel->CaptureArguments(values)) != CL_SUCCESS)
            {
                return error;
            }
            auto pPlan = std::make_shared<LaunchPlan>();
            if ((error = PlanLaunch(pKernel->Definition(), values, dispatch, *pPlan)) != CL_SUCCESS)
            {
                return error;
            }
            // Points at the definition but shares ownership of the kernel, so the definition stays
            // valid even if the application releases the kernel before the command runs.
            std::shared_ptr<const KernelDefinition> pDefinition(pKernel, &pKernel->Definition());
            std::shared_ptr<Context> pContext = setup.GetQueue()->GetContext();
            return setup.Submit(
                CL_COMMAND_NDRANGE_KERNEL,
                [pDefinition, pPlan, pContext]
                {
                    // Counted before the launch, so failed launches are included.
                    CountEvent(Counter::Launches);
                    Machine::LaunchResult result = Machine::Launch(*pDefinition->program, pPlan->setup);
                    // The status carries no detail, so the machine's message goes to the context's
                    // notification together with the kernel's name.
                    if (!result.ok())
                    {
                        pContext->Notify("kernel " + pDefinition->name + " failed: " + result.message);
                    }
                    return result.ok() ? CL_SUCCESS : CL_OUT_OF_RESOURCES;
                },
                false, event);
        });
}

} // namespace

extern "C"
{

    CL_API_ENTRY cl_int CL_API_CALL clEnqueueNDRangeKernel(cl_command_queue command_queue, cl_kernel kernel,
                                                           cl_uint work_dim, const size_t* global_work_offset,
                                                           const size_t* global_work_size,
                                                           const size_t* local_work_size,
                                                           cl_uint num_events_in_wait_list,
                                                           const cl_event* event_wait_list, cl_event* event)
    {
        return EnqueueKernel("clEnqueueNDRangeKernel", command_queue, kernel, work_dim, global_work_offset,
                             global_work_size, local_work_size, num_events_in_wait_list, event_wait_list,
                             event);
    }

    // Runs a single work-item as a one-dimensional range of 1 with a group of 1. The group size is
    // given explicitly, so a kernel compiled for a larger first dimension is refused with
    // CL_INVALID_WORK_GROUP_SIZE.
    CL_API_ENTRY cl_int CL_API_CALL clEnqueueTask(cl_command_queue command_queue, cl_kernel kernel,
                                                  cl_uint num_events_in_wait_list,
                                                  const cl_event* event_wait_list, cl_event* event)
    {
        const size_t one = 1;
        return EnqueueKernel("clEnqueueTask", command_queue, kernel, 1, nullptr, &one, &one,
                             num_events_in_wait_list, event_wait_list, event);
    }

} // extern "C"
