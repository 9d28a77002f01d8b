// The low-level runtime: one device, contexts on it, local resources with their memory handles, modules
// loaded from the IL compiler's images with the names of their resources, and the IL conversion extension.
// Kernels of this runtime are not run: nothing of the platform dispatches through it, so the run entries
// refuse.
#include "VoxObjects.h"
#include "VoxEntry.h"

#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>

using namespace StandIn;

namespace
{

// The handle of the one device. It differs from the device's ordinal, which is 0, so an ordinal or
// a zeroed variable passed as a handle is refused.
constexpr VOXdevice g_Device = 1;
// Limit for the width and the height of a resource, counted in elements. voxDeviceGetInfo reports
// the same constant, so what it promises and what Allocate accepts stay equal.
constexpr VOXuint g_MaxWidth = 16384;
// Rows of a 2D resource are padded to this many elements, so that a reader must use the pitch.
constexpr VOXuint g_PitchAlignment = 64;

// Ties a format to the size of its element; Allocate needs nothing else about a format.
struct FormatInfo
{
    VOXformat format;
    // Bytes of a whole element with all its components: VOX_FORMAT_UINT32_4 has 4 components of 4
    // bytes, so 16.
    VOXuint nBytes;
};

// The formats that can be allocated; one without a row is refused. The array length must equal the
// number of rows: a larger one would add zeroed entries, which match format value 0 with an
// element size of 0.
constexpr std::array<FormatInfo, 19> g_Formats = {{{VOX_FORMAT_UNORM_INT8_1, 1},
                                                   {VOX_FORMAT_UNORM_INT8_2, 2},
                                                   {VOX_FORMAT_UNORM_INT8_4, 4},
                                                   {VOX_FORMAT_UNORM_INT16_1, 2},
                                                   {VOX_FORMAT_UNORM_INT16_2, 4},
                                                   {VOX_FORMAT_UNORM_INT16_4, 8},
                                                   {VOX_FORMAT_UINT32_1, 4},
                                                   {VOX_FORMAT_UINT32_2, 8},
                                                   {VOX_FORMAT_UINT32_4, 16},
                                                   {VOX_FORMAT_INT32_1, 4},
                                                   {VOX_FORMAT_INT32_2, 8},
                                                   {VOX_FORMAT_FLOAT32_1, 4},
                                                   {VOX_FORMAT_FLOAT32_2, 8},
                                                   {VOX_FORMAT_FLOAT32_4, 16},
                                                   {VOX_FORMAT_FLOAT64_1, 8},
                                                   {VOX_FORMAT_FLOAT64_2, 16},
                                                   {VOX_FORMAT_UNORM_INT32_1, 4},
                                                   {VOX_FORMAT_UNORM_INT32_2, 8},
                                                   {VOX_FORMAT_UNORM_INT32_4, 16}}};

// One allocation. Width, height and pitch are set once by Allocate, and bytes then always holds
// pitch * height * nElementBytes bytes.
struct Resource
{
    // Width and pitch count elements, not bytes, and pitch is never less than width.
    VOXuint width = 0, height = 1, pitch = 0, nElementBytes = 0;
    // voxResMap hands out the address of this storage, so the vector must not be resized or
    // replaced while bMapped is set.
    std::vector<std::uint8_t> bytes;
    // A flag and not a count: there is at most one mapping at a time, and voxResFree refuses while
    // it lasts.
    bool bMapped = false;
};

// A context's view of a resource. It holds the resource's handle, not a pointer, and owns none of
// the bytes. The member must be called context, because OfContext reads it by that name.
struct Memory
{
    VOXcontext context;
    VOXresource resource;
};

// A program loaded into one context, with the names by which its resources are found. Like Memory,
// it needs the member context for OfContext.
struct Module
{
    VOXcontext context;
    // A copy of the image's tokens, so the image can be freed once the module is loaded.
    std::vector<Machine::Token> tokens;
    // Filled once at load, so asking twice for the same name gives the same handle.
    std::map<std::string, VOXname> names;
};

// Everything the runtime remembers between calls. The entries reach it through Entry, which holds
// the mutex while their body runs; code that touches a member without that lock races with other
// threads.
struct State
{
    std::mutex mutex;
    // Set by voxInit, cleared by voxShutdown and required by voxExtGetProc. Contexts and resources
    // depend on bDeviceOpen instead.
    bool bInitialized = false;
    // Not a count: after two calls of voxDeviceOpen a single voxDeviceClose closes the device.
    bool bDeviceOpen = false;
    // One counter serves every kind of handle, so a context and a resource do not get the same
    // number. It starts at 1, which leaves 0 free to mean "no name" in voxCtxSetMem.
    VOXuint nNext = 1;
    std::set<VOXcontext> contexts;
    std::map<VOXresource, Resource> resources;
    std::map<VOXmem, Memory> memories;
    // Keyed by context and name together, so the same name can be bound differently in two
    // contexts.
    std::map<std::pair<VOXcontext, VOXname>, VOXmem> bindings;
    std::map<VOXmodule, Module> modules;
    // Leads from an entry handle to the module it was asked from; voxModuleGetFuncInfo compares
    // against it.
    std::map<VOXfunc, VOXmodule> functions;
    std::set<void*> conversions; // texts and binaries the conversion extension handed out

    // Numbers are handed out in order, 1, 2, 3, and a released one is not put back, so an old
    // handle does not come to mean a newer object. Call it only with the lock held, as the
    // increment is not atomic.
    VOXuint NewHandle() { return nNext++; }
};

// Created at first use and never deleted, so the mutex and the maps still exist for calls that
// come while statics are destroyed at exit.
State& TheState()
{
    static auto* pState = new State;
    return *pState;
}

// Kept apart from State, so that voxGetErrorString can read it without taking the runtime's lock.
VOX::LastErrors& TheLastErrors()
{
    static auto* pLastErrors = new VOX::LastErrors;
    return *pLastErrors;
}

// Stores the text for voxGetErrorString and returns the code, for use in a return statement. The
// State argument is not read; whoever can pass one is already running inside Entry.
VOXresult Fail(State&, VOXresult result, std::string strMessage)
{
    TheLastErrors().Set(std::move(strMessage));
    return result;
}

// The protocol of an entry named `pEntry`: give a failure that a test asked for, else run the body under the
// runtime's lock. Memory that runs out is reported, never thrown through.
template <class Body>
VOXresult Entry(const char* pEntry, Body&& body) noexcept
{
    // RunEntry is the outer layer and the lock the inner one, so the lock is released, also when
    // the body throws, before RunEntry turns the outcome into a result.
    return VOX::RunEntry(pEntry,
                         [&]
                         {
                             State& state = TheState();
                             // The mutex is not recursive. A body that called another entry built
                             // on Entry would wait for itself forever, so shared work belongs in
                             // helpers that take the State, such as Allocate.
                             std::lock_guard<std::mutex> lock(state.mutex);
                             return body(state);
                         });
}

// The object behind `handle` in `objects` when it belongs to the context `ctx`; nullptr for no object and
// for another context's.
template <class Objects>
typename Objects::mapped_type* OfContext(Objects& objects, typename Objects::key_type handle, VOXcontext ctx)
{
    auto found = objects.find(handle);
    // The pointer stays good until that element is erased, because a std::map does not move its
    // elements when others come or go. Use it only under the lock.
    return found != objects.end() && found->second.context == ctx ? &found->second : nullptr;
}

// Returns the row from the static table, so the pointer never goes stale, or nullptr for a format
// without a row.
const FormatInfo* FindFormat(VOXformat format)
{
    for (const FormatInfo& info : g_Formats)
    {
        if (info.format == format)
        {
            return &info;
        }
    }
    return nullptr;
}

// Common part of the four allocation entries. It checks the arguments, builds the resource aside
// and registers it last; *res is written only when all that can be refused has been accepted.
VOXresult Allocate(State& state, VOXresource* res, VOXdevice device, VOXuint width, VOXuint height,
                   VOXformat format, bool b2D)
{
    const FormatInfo* pFormat = FindFormat(format);
    // The pointer and the device are judged before format and size, so a call that is wrong in
    // both respects reports the bad handle.
    if (res == nullptr || device != g_Device || !state.bDeviceOpen)
    {
        return Fail(state, VOX_RESULT_BAD_HANDLE, "no resource pointer or no open device");
    }
    // With zero sizes refused, the storage is never empty, and voxResMap therefore always has a
    // real address to give.
    if (pFormat == nullptr || width == 0 || height == 0 || width > g_MaxWidth || height > g_MaxWidth)
    {
        return Fail(state, VOX_RESULT_INVALID_PARAMETER, "unknown format or size out of range");
    }
    Resource resource;
    resource.width = width;
    resource.height = height;
    // Rounds the width up to the next multiple of 64: 100 gives (100 + 63) / 64 = 2, times 64 =
    // 128, while 64 stays 64. The division has to come before the multiplication. A 1D resource
    // has a single row and needs no padding.
    resource.pitch = b2D ? (width + g_PitchAlignment - 1) / g_PitchAlignment * g_PitchAlignment : width;
    resource.nElementBytes = pFormat->nBytes;
    // The cast makes the product run in size_t. The largest request, 16384 * 16384 elements of 16
    // bytes, is 2^32 bytes and would wrap to 0 in 32 bits. The new storage is zeroed.
    resource.bytes.assign(static_cast<size_t>(resource.pitch) * height * pFormat->nBytes, 0);
    *res = state.NewHandle();
    // The storage was allocated before the handle was taken, so running out of memory there leaves
    // no half-made resource in the map. The move passes the buffer on without copying it.
    state.resources[*res] = std::move(resource);
    return VOX_RESULT_OK;
}

// The names a module offers: one per resource its IL declares, "uav", "cb" or "i" and the number.
std::map<std::string, VOXname> NamesOf(State& state, const Machine::ProgramInfo& info)
{
    // Each name gets a handle from the common counter, so names of different modules have
    // different numbers. A program with uav 0 and constant buffer 1 offers "uav0" and "cb1".
    std::map<std::string, VOXname> names;
    for (const auto& uav : info.uavs)
    {
        names["uav" + std::to_string(uav.id)] = state.NewHandle();
    }
    for (const auto& cb : info.constantBuffers)
    {
        // This container's elements are pairs, and the first part is the buffer's number.
        names["cb" + std::to_string(cb.first)] = state.NewHandle();
    }
    for (const auto& resource : info.resources)
    {
        names["i" + std::to_string(resource.id)] = state.NewHandle();
    }
    return names;
}

// Assembles IL text into a buffer that the caller must return through voxFreeTextBinary, not
// through its own free or delete. Both outputs are written only on success.
VOXresult VOX_API_CALL ConvertTextToBinary(VOXvoid** binary, VOXuint* size, VOXlanguage language,
                                           const VOXchar* text)
{
    // The public name is written out because __func__ would give the name of this internal
    // function.
    return Entry(
        "voxConvertTextToBinary",
        [&](State& state)
        {
            if (binary == nullptr || size == nullptr || text == nullptr || language != VOX_LANGUAGE_IL)
            {
                return Fail(state, VOX_RESULT_INVALID_PARAMETER, "bad arguments to the text conversion");
            }
            Machine::AssembleResult assembled = Machine::Assemble(text);
            if (!assembled.ok())
            {
                // The text names the source line first, in the same form as the compiler's
                // messages.
                return Fail(state, VOX_RESULT_ERROR,
                            "line " + std::to_string(assembled.error->line) + ": " +
                                assembled.error->message);
            }
            size_t nBytes = assembled.tokens.size() * sizeof(Machine::Token);
            // A program without tokens still gets a buffer of one byte, while the reported size is
            // 0, so the caller can treat every result alike.
            auto* pBytes = new std::uint8_t[nBytes == 0 ? 1 : nBytes];
            std::memcpy(pBytes, assembled.tokens.data(), nBytes);
            // Only addresses in this set are accepted by FreeTextBinary, so a buffer has to be
            // entered before it is handed out.
            state.conversions.insert(pBytes);
            *binary = pBytes;
            *size = static_cast<VOXuint>(nBytes);
            return VOX_RESULT_OK;
        });
}

// The reverse of ConvertTextToBinary: tokens to a terminated text, which also has to go back
// through voxFreeTextBinary.
VOXresult VOX_API_CALL ConvertBinaryToText(const VOXvoid* binary, VOXuint size, VOXlanguage language,
                                           VOXchar** text)
{
    return Entry("voxConvertBinaryToText",
                 [&](State& state)
                 {
                     // The size is in bytes and must be a whole number of tokens, or the last one
                     // would be read in part.
                     if (binary == nullptr || text == nullptr || language != VOX_LANGUAGE_IL ||
                         size % sizeof(Machine::Token) != 0)
                     {
                         return Fail(state, VOX_RESULT_INVALID_PARAMETER,
                                     "bad arguments to the binary conversion");
                     }
                     // The tokens are copied into a vector because the caller's buffer need not be
                     // aligned for Token.
                     std::vector<Machine::Token> tokens(size / sizeof(Machine::Token));
                     std::memcpy(tokens.data(), binary, size);
                     Machine::DisassembleResult disassembled = Machine::Disassemble(tokens);
                     if (!disassembled.ok())
                     {
                         // Binary input has no lines, so the message gives the number of the item
                         // that could not be disassembled.
                         return Fail(state, VOX_RESULT_ERROR,
                                     "item " + std::to_string(disassembled.item) + ": " + disassembled.error);
                     }
                     // One more byte for the terminating zero, which c_str() supplies to the copy.
                     // The array is of uint8_t, not of characters, because FreeTextBinary deletes
                     // texts and binaries alike as uint8_t arrays.
                     auto* pText = new std::uint8_t[disassembled.text.size() + 1];
                     std::memcpy(pText, disassembled.text.c_str(), disassembled.text.size() + 1);
                     state.conversions.insert(pText);
                     *text = reinterpret_cast<VOXchar*>(pText);
                     return VOX_RESULT_OK;
                 });
}

VOXresult VOX_API_CALL FreeTextBinary(VOXvoid* data)
{
    return Entry("voxFreeTextBinary",
                 [&](State& state)
                 {
                     // Erasing is test and removal in one step. Null, a foreign pointer and a
                     // buffer already given back are not in the set, so they are refused before
                     // anything is deleted.
                     if (state.conversions.erase(data) == 0)
                     {
                         return Fail(state, VOX_RESULT_BAD_HANDLE,
                                     "not a text or binary of the conversion extension");
                     }
                     delete[] static_cast<std::uint8_t*>(data);
                     return VOX_RESULT_OK;
                 });
}

// A row of the extension's table: the name a caller asks for and the function it gets.
struct ExtensionEntry
{
    const char* pName;
    // Stored under one general function type; the caller must cast it back to the function's real
    // signature before calling it.
    VOXextproc pEntry;
};

// voxExtGetProc runs over the whole array, so a further conversion entry needs only its function
// and a row here.
const ExtensionEntry g_Conversions[] = {
    {"voxConvertTextToBinary", reinterpret_cast<VOXextproc>(&ConvertTextToBinary)},
    {"voxConvertBinaryToText", reinterpret_cast<VOXextproc>(&ConvertBinaryToText)},
    {"voxFreeTextBinary", reinterpret_cast<VOXextproc>(&FreeTextBinary)},
};

// Body of the entries that would run or copy something. It still goes through Entry, so a test can
// ask for another failure. pWhat begins the message: "copying memory is not offered by this
// runtime".
VOXresult NotOffered(const char* pEntry, const char* pWhat)
{
    return Entry(pEntry,
                 [&](State& state) {
                     return Fail(state, VOX_RESULT_NOT_SUPPORTED,
                                 std::string(pWhat) + " is not offered by this runtime");
                 });
}

} // namespace

// Gives the shared control code the result codes of this runtime. The definition must be unique
// within a library, and Compiler.cpp and Driver.cpp have their own.
const StandIn::Control::ResultCodes StandIn::Control::g_ResultCodes = StandIn::VOX::g_VoxResultCodes;

extern "C"
{

    // A repeated call changes nothing and reports VOX_RESULT_ALREADY. Calls are not counted, so
    // one voxShutdown undoes any number of them.
    VOXresult VOX_API_CALL voxInit(void)
    {
        // __func__ is evaluated here, in the entry itself; inside the lambda it would name the
        // lambda's call operator.
        return Entry(__func__,
                     [](State& state)
                     {
                         // The old value must be read before the flag is set, or the first call
                         // would also report VOX_RESULT_ALREADY.
                         bool bAgain = state.bInitialized;
                         state.bInitialized = true;
                         return bAgain ? VOX_RESULT_ALREADY : VOX_RESULT_OK;
                     });
    }

    // Clears only the flag. Contexts, resources and modules remain in State and keep their
    // handles, so a caller frees them itself.
    VOXresult VOX_API_CALL voxShutdown(void)
    {
        return Entry(__func__,
                     [](State& state)
                     {
                         if (!state.bInitialized)
                         {
                             return VOX_RESULT_NOT_INITIALIZED;
                         }
                         state.bInitialized = false;
                         return VOX_RESULT_OK;
                     });
    }

    VOXresult VOX_API_CALL voxGetVersion(VOXuint* major, VOXuint* minor, VOXuint* build)
    {
        // No State is needed here, so the entry uses RunEntry directly and does not wait for the
        // lock. The other entries that answer from constants do the same.
        return VOX::RunEntry(__func__,
                             [&]() -> VOXresult { return VOX::ReportVersion(major, minor, build); });
    }

    const VOXchar* VOX_API_CALL voxGetErrorString(void)
    {
        return TheLastErrors().Get();
    }

    // Can be asked before voxInit, whereas voxExtGetProc insists on it.
    VOXresult VOX_API_CALL voxExtSupported(VOXextid extid)
    {
        return VOX::RunEntry(__func__,
                             [&]() -> VOXresult {
                                 return extid == VOX_EXT_IL_CONVERSION ? VOX_RESULT_OK
                                                                       : VOX_RESULT_NOT_SUPPORTED;
                             });
    }

    VOXresult VOX_API_CALL voxExtGetVersion(VOXuint* major, VOXuint* minor, VOXextid extid)
    {
        return VOX::RunEntry(__func__,
                             [&]() -> VOXresult
                             {
                                 // Both pointers are checked before either is written, so a
                                 // refused call changes neither number.
                                 if (major == nullptr || minor == nullptr)
                                 {
                                     return VOX_RESULT_INVALID_PARAMETER;
                                 }
                                 if (extid != VOX_EXT_IL_CONVERSION)
                                 {
                                     return VOX_RESULT_NOT_SUPPORTED;
                                 }
                                 *major = 1;
                                 *minor = 0;
                                 return VOX_RESULT_OK;
                             });
    }

    // The checks go from the arguments to the runtime's state, then the extension, then the name,
    // and the first one that fails decides the code. *proc is written only when a row matches.
    VOXresult VOX_API_CALL voxExtGetProc(VOXextproc* proc, VOXextid extid, const VOXchar* procname)
    {
        return Entry(__func__,
                     [&](State& state)
                     {
                         if (proc == nullptr || procname == nullptr)
                         {
                             return Fail(state, VOX_RESULT_INVALID_PARAMETER, "no entry pointer or no name");
                         }
                         if (!state.bInitialized)
                         {
                             return Fail(state, VOX_RESULT_NOT_INITIALIZED, "the runtime is not initialised");
                         }
                         if (extid != VOX_EXT_IL_CONVERSION)
                         {
                             return Fail(state, VOX_RESULT_NOT_SUPPORTED, "unknown extension");
                         }
                         for (const ExtensionEntry& entry : g_Conversions)
                         {
                             // An exact comparison with the full public name, such as
                             // "voxFreeTextBinary".
                             if (std::strcmp(entry.pName, procname) == 0)
                             {
                                 *proc = entry.pEntry;
                                 return VOX_RESULT_OK;
                             }
                         }
                         // Reached when no row matched. procname was checked for null above, so it
                         // can go into the message.
                         return Fail(state, VOX_RESULT_BAD_NAME, std::string("no entry ") + procname);
                     });
    }

    VOXresult VOX_API_CALL voxDeviceGetCount(VOXuint* count)
    {
        return VOX::RunEntry(__func__,
                             [&]() -> VOXresult
                             {
                                 if (count == nullptr)
                                 {
                                     return VOX_RESULT_INVALID_PARAMETER;
                                 }
                                 *count = 1;
                                 return VOX_RESULT_OK;
                             });
    }

    // Opening again succeeds and gives the same handle, because there is only one device to hand
    // out.
    VOXresult VOX_API_CALL voxDeviceOpen(VOXdevice* device, VOXuint ordinal)
    {
        return Entry(__func__,
                     [&](State& state)
                     {
                         if (device == nullptr || ordinal != 0)
                         {
                             return Fail(state, VOX_RESULT_INVALID_PARAMETER,
                                         "the runtime has one device, ordinal 0");
                         }
                         state.bDeviceOpen = true;
                         *device = g_Device;
                         return VOX_RESULT_OK;
                     });
    }

    // Closing a device that is not open is refused. After a close, voxCtxCreate and the allocation
    // entries refuse until the device is opened again.
    VOXresult VOX_API_CALL voxDeviceClose(VOXdevice device)
    {
        return Entry(__func__,
                     [&](State& state)
                     {
                         if (device != g_Device || !state.bDeviceOpen)
                         {
                             return Fail(state, VOX_RESULT_BAD_HANDLE, "not an open device");
                         }
                         state.bDeviceOpen = false;
                         return VOX_RESULT_OK;
                     });
    }

    // Goes by ordinal, so the device can be asked about before it is opened.
    VOXresult VOX_API_CALL voxDeviceGetInfo(VOXdeviceinfo* info, VOXuint ordinal)
    {
        return VOX::RunEntry(__func__,
                             [&]() -> VOXresult
                             {
                                 if (info == nullptr || ordinal != 0)
                                 {
                                     return VOX_RESULT_INVALID_PARAMETER;
                                 }
                                 *info = {VOX_TARGET_GEN4, g_MaxWidth, g_MaxWidth, g_MaxWidth};
                                 return VOX_RESULT_OK;
                             });
    }

    VOXresult VOX_API_CALL voxDeviceGetAttribs(VOXdeviceattribs* attribs, VOXuint ordinal)
    {
        return VOX::RunEntry(
            __func__,
            [&]() -> VOXresult
            {
                // The caller must fill in struct_size before the call. A smaller value means a
                // structure that the assignment below would overrun. A larger one is accepted, and
                // struct_size then comes back as the size really written.
                if (attribs == nullptr || ordinal != 0 || attribs->struct_size < sizeof(VOXdeviceattribs))
                {
                    return VOX_RESULT_INVALID_PARAMETER;
                }
                *attribs = {sizeof(VOXdeviceattribs), VOX_TARGET_GEN4, 1024, 256, 256, 1000, 1000, 64, 8};
                return VOX_RESULT_OK;
            });
    }

    VOXresult VOX_API_CALL voxDeviceGetStatus(VOXdevicestatus* status, VOXdevice device)
    {
        return VOX::RunEntry(__func__,
                             [&]() -> VOXresult
                             {
                                 // Takes the handle from voxDeviceOpen where voxDeviceGetAttribs
                                 // takes the ordinal, but has the same rule for struct_size. Null
                                 // is tested first, as the size is read through the pointer.
                                 if (status == nullptr || device != g_Device ||
                                     status->struct_size < sizeof(VOXdevicestatus))
                                 {
                                     return VOX_RESULT_INVALID_PARAMETER;
                                 }
                                 *status = {sizeof(VOXdevicestatus), 1024, 256, 256};
                                 return VOX_RESULT_OK;
                             });
    }

    VOXresult VOX_API_CALL voxCtxCreate(VOXcontext* ctx, VOXdevice device)
    {
        return Entry(__func__,
                     [&](State& state)
                     {
                         if (ctx == nullptr || device != g_Device || !state.bDeviceOpen)
                         {
                             return Fail(state, VOX_RESULT_BAD_HANDLE,
                                         "no context pointer or no open device");
                         }
                         *ctx = state.NewHandle();
                         // From here on the handle counts as a context; the entries that take one
                         // look it up in this set.
                         state.contexts.insert(*ctx);
                         return VOX_RESULT_OK;
                     });
    }

    VOXresult VOX_API_CALL voxCtxDestroy(VOXcontext ctx)
    {
        return Entry(__func__,
                     [&](State& state)
                     {
                         // erase returns how many elements it removed, 1 for a live context and 0
                         // otherwise, so a second destroy of the same handle is refused.
                         return state.contexts.erase(ctx) != 0
                                    ? VOX_RESULT_OK
                                    : Fail(state, VOX_RESULT_BAD_HANDLE, "not a context");
                     });
    }

    // Nothing is ever queued, because the run entries refuse, so only the handle has to be
    // checked.
    VOXresult VOX_API_CALL voxCtxFlush(VOXcontext ctx)
    {
        return Entry(__func__,
                     [&](State& state)
                     {
                         return state.contexts.count(ctx) != 0
                                    ? VOX_RESULT_OK
                                    : Fail(state, VOX_RESULT_BAD_HANDLE, "not a context");
                     });
    }

    VOXresult VOX_API_CALL voxCtxIsEventDone(VOXcontext ctx, VOXevent event)
    {
        return Entry(__func__,
                     [&](State& state)
                     {
                         // No program ever runs, so no event is ever pending.
                         return state.contexts.count(ctx) != 0
                                    ? VOX_RESULT_OK
                                    : Fail(state, VOX_RESULT_BAD_HANDLE, "not a context");
                     });
    }

    // Makes a handle through which a context can use a resource. Resources belong to no context,
    // so several contexts can each have a handle to the same one, and a repeated call gives a
    // further handle.
    VOXresult VOX_API_CALL voxCtxGetMem(VOXmem* mem, VOXcontext ctx, VOXresource res)
    {
        return Entry(__func__,
                     [&](State& state)
                     {
                         if (mem == nullptr || state.contexts.count(ctx) == 0 ||
                             state.resources.count(res) == 0)
                         {
                             return Fail(state, VOX_RESULT_BAD_HANDLE,
                                         "no memory pointer, not a context or not a resource");
                         }
                         *mem = state.NewHandle();
                         state.memories[*mem] = {ctx, res};
                         return VOX_RESULT_OK;
                     });
    }

    VOXresult VOX_API_CALL voxCtxReleaseMem(VOXcontext ctx, VOXmem mem)
    {
        return Entry(__func__,
                     [&](State& state)
                     {
                         // A handle of another context is treated like one that does not exist, so
                         // one context cannot release another's.
                         if (OfContext(state.memories, mem, ctx) == nullptr)
                         {
                             return Fail(state, VOX_RESULT_BAD_HANDLE, "not a memory handle of the context");
                         }
                         // Only the handle goes; the resource and its bytes stay until voxResFree.
                         state.memories.erase(mem);
                         return VOX_RESULT_OK;
                     });
    }

    VOXresult VOX_API_CALL voxCtxSetMem(VOXcontext ctx, VOXname name, VOXmem mem)
    {
        return Entry(__func__,
                     [&](State& state)
                     {
                         // The name comes from voxModuleGetName, which never yields 0 for a
                         // declared resource, so 0 is refused. A memory handle of 0 is refused
                         // too, as none is registered under it.
                         if (OfContext(state.memories, mem, ctx) == nullptr || name == 0)
                         {
                             return Fail(state, VOX_RESULT_BAD_HANDLE,
                                         "not a memory handle of the context, or no name");
                         }
                         // Setting the same name again in the same context replaces the earlier
                         // handle.
                         state.bindings[{ctx, name}] = mem;
                         return VOX_RESULT_OK;
                     });
    }

    // No event is written, so after the refusal there is none to pass to voxCtxIsEventDone.
    VOXresult VOX_API_CALL voxCtxRunProgram(VOXevent* event, VOXcontext ctx, VOXfunc func,
                                            const VOXdomain* domain)
    {
        return NotOffered(__func__, "running a program");
    }

    VOXresult VOX_API_CALL voxCtxRunProgramGrid(VOXevent* event, VOXcontext ctx, VOXprogramGrid* grid)
    {
        return NotOffered(__func__, "running a program grid");
    }

    VOXresult VOX_API_CALL voxCtxRunProgramGridArray(VOXevent* event, VOXcontext ctx,
                                                     VOXprogramGridArray* grids)
    {
        return NotOffered(__func__, "running program grids");
    }

    VOXresult VOX_API_CALL voxMemCopy(VOXevent* event, VOXcontext ctx, VOXmem dst, VOXmem src, VOXuint flags)
    {
        return NotOffered(__func__, "copying memory");
    }

    // Makes an image from bytes such as voxclImageWrite produces. Only the length is checked here;
    // whether the tokens form a program shows when voxModuleLoad builds them.
    VOXresult VOX_API_CALL voxImageRead(VOXimage* image, const VOXvoid* buffer, VOXuint size)
    {
        return Entry(
            __func__,
            [&](State& state)
            {
                // With tokens of 4 bytes, 40 bytes are accepted as 10 tokens, while 0 and 42 are
                // refused.
                if (image == nullptr || buffer == nullptr || size == 0 || size % sizeof(Machine::Token) != 0)
                {
                    return Fail(state, VOX_RESULT_INVALID_PARAMETER, "no image pointer, or no whole tokens");
                }
                auto* pImage = new VOXimageRec;
                pImage->tokens.resize(size / sizeof(Machine::Token));
                // The image keeps its own copy, so the caller can reuse the buffer at once, and
                // the buffer's alignment does not matter.
                std::memcpy(pImage->tokens.data(), buffer, size);
                *image = pImage;
                return VOX_RESULT_OK;
            });
    }

    VOXresult VOX_API_CALL voxImageFree(VOXimage image)
    {
        return Entry(__func__,
                     [&](State& state)
                     {
                         if (!VOX::IsImage(image))
                         {
                             return Fail(state, VOX_RESULT_BAD_HANDLE, "not an image");
                         }
                         // Cleared before the delete, while the record may still be written; the
                         // compiler library's voxclFreeImage does the same.
                         image->nMark = 0;
                         delete image;
                         return VOX_RESULT_OK;
                     });
    }

    // Checks the handles, builds the program to prove that the tokens are valid and to learn its
    // resources, then registers the module. *module is written only after the build has succeeded.
    VOXresult VOX_API_CALL voxModuleLoad(VOXmodule* module, VOXcontext ctx, VOXimage image)
    {
        return Entry(__func__,
                     [&](State& state)
                     {
                         if (module == nullptr || state.contexts.count(ctx) == 0 || !VOX::IsImage(image))
                         {
                             return Fail(state, VOX_RESULT_BAD_HANDLE,
                                         "no module pointer, not a context or not an image");
                         }
                         Machine::BuildResult built = Machine::Build(image->tokens);
                         if (!built.ok())
                         {
                             // The whole build log becomes the error text, so a caller can read
                             // the reason with voxGetErrorString.
                             return Fail(state, VOX_RESULT_ERROR, built.log);
                         }
                         // The built program serves only to list the resources; the module keeps
                         // the tokens. The names take their handles first: with the counter at 5,
                         // two names get 5 and 6 and the module gets 7.
                         Module loaded{ctx, image->tokens, NamesOf(state, Machine::InfoOf(*built.program))};
                         *module = state.NewHandle();
                         state.modules[*module] = std::move(loaded);
                         return VOX_RESULT_OK;
                     });
    }

    VOXresult VOX_API_CALL voxModuleUnload(VOXcontext ctx, VOXmodule module)
    {
        return Entry(__func__,
                     [&](State& state)
                     {
                         if (OfContext(state.modules, module, ctx) == nullptr)
                         {
                             return Fail(state, VOX_RESULT_BAD_HANDLE, "not a module of the context");
                         }
                         // The module's names go with it, so voxModuleGetName no longer finds
                         // anything under this handle.
                         state.modules.erase(module);
                         return VOX_RESULT_OK;
                     });
    }

    // Every successful call gives a new entry handle, also for a module that was asked before;
    // each of them leads back to the same module.
    VOXresult VOX_API_CALL voxModuleGetEntry(VOXfunc* func, VOXcontext ctx, VOXmodule module,
                                             const VOXchar* procName)
    {
        return Entry(__func__,
                     [&](State& state)
                     {
                         if (func == nullptr || procName == nullptr ||
                             OfContext(state.modules, module, ctx) == nullptr)
                         {
                             return Fail(state, VOX_RESULT_BAD_HANDLE, "not a module of the context");
                         }
                         // A module is one program, entered at its main program.
                         if (std::strcmp(procName, "main") != 0)
                         {
                             return Fail(state, VOX_RESULT_BAD_NAME, std::string("no entry ") + procName);
                         }
                         *func = state.NewHandle();
                         state.functions[*func] = module;
                         return VOX_RESULT_OK;
                     });
    }

    VOXresult VOX_API_CALL voxModuleGetFuncInfo(VOXfuncInfo* info, VOXcontext ctx, VOXmodule module,
                                                VOXfunc func)
    {
        return Entry(__func__,
                     [&](State& state)
                     {
                         auto found = state.functions.find(func);
                         // The end of the map is tested before the found element is read. An entry
                         // handle is accepted only together with the module it came from.
                         if (info == nullptr || found == state.functions.end() || found->second != module)
                         {
                             return Fail(state, VOX_RESULT_BAD_HANDLE, "not an entry of the module");
                         }
                         *info = {0, 0, 0, 64, 32768};
                         return VOX_RESULT_OK;
                     });
    }

    // Looks up the handle that NamesOf gave the resource at load. The result is what voxCtxSetMem
    // takes as its name.
    VOXresult VOX_API_CALL voxModuleGetName(VOXname* name, VOXcontext ctx, VOXmodule module,
                                            const VOXchar* varName)
    {
        return Entry(__func__,
                     [&](State& state)
                     {
                         const Module* pModule = OfContext(state.modules, module, ctx);
                         if (name == nullptr || varName == nullptr || pModule == nullptr)
                         {
                             return Fail(state, VOX_RESULT_BAD_HANDLE, "not a module of the context");
                         }
                         // The name must match exactly, as in "cb0" or "uav0"; "CB0" or a number
                         // alone is not found.
                         auto named = pModule->names.find(varName);
                         if (named == pModule->names.end())
                         {
                             return Fail(state, VOX_RESULT_BAD_NAME,
                                         std::string("the module declares no ") + varName);
                         }
                         *name = named->second;
                         return VOX_RESULT_OK;
                     });
    }

    // A 1D resource is one row without padding, so the pitch that voxResMap reports equals the
    // width.
    VOXresult VOX_API_CALL voxResAllocLocal1D(VOXresource* res, VOXdevice device, VOXuint width,
                                              VOXformat format, VOXuint flags)
    {
        return Entry(__func__,
                     [&](State& state) { return Allocate(state, res, device, width, 1, format, false); });
    }

    VOXresult VOX_API_CALL voxResAllocLocal2D(VOXresource* res, VOXdevice device, VOXuint width,
                                              VOXuint height, VOXformat format, VOXuint flags)
    {
        return Entry(__func__,
                     [&](State& state) { return Allocate(state, res, device, width, height, format, true); });
    }

    // Remote resources are stored just like local ones. The difference lies in the arguments: a
    // list of devices, which must hold exactly one.
    VOXresult VOX_API_CALL voxResAllocRemote1D(VOXresource* res, VOXdevice* devices, VOXuint deviceCount,
                                               VOXuint width, VOXformat format, VOXuint flags)
    {
        return Entry(__func__,
                     [&](State& state)
                     {
                         if (devices == nullptr || deviceCount != 1)
                         {
                             return Fail(state, VOX_RESULT_INVALID_PARAMETER, "the runtime has one device");
                         }
                         // devices[0] may be read because the list is known to hold one element;
                         // Allocate checks whether it is the open device.
                         return Allocate(state, res, devices[0], width, 1, format, false);
                     });
    }

    VOXresult VOX_API_CALL voxResAllocRemote2D(VOXresource* res, VOXdevice* devices, VOXuint deviceCount,
                                               VOXuint width, VOXuint height, VOXformat format, VOXuint flags)
    {
        return Entry(__func__,
                     [&](State& state)
                     {
                         // The same device-list check as in the 1D entry, again before the first
                         // element is read.
                         if (devices == nullptr || deviceCount != 1)
                         {
                             return Fail(state, VOX_RESULT_INVALID_PARAMETER, "the runtime has one device");
                         }
                         return Allocate(state, res, devices[0], width, height, format, true);
                     });
    }

    VOXresult VOX_API_CALL voxResFree(VOXresource res)
    {
        return Entry(__func__,
                     [&](State& state)
                     {
                         auto found = state.resources.find(res);
                         // While a resource is mapped, the caller holds a pointer into its bytes,
                         // and erasing it would leave that pointer dangling. It has to be unmapped
                         // first.
                         if (found == state.resources.end() || found->second.bMapped)
                         {
                             return Fail(state, VOX_RESULT_BAD_HANDLE, "not a resource, or one still mapped");
                         }
                         state.resources.erase(found);
                         return VOX_RESULT_OK;
                     });
    }

    // Gives direct access to the bytes. The pitch is in elements, so row y starts at y * pitch *
    // element size: with width 100 in FLOAT32_4 the pitch is 128, and row 1 begins at byte 2048.
    VOXresult VOX_API_CALL voxResMap(VOXvoid** data, VOXuint* pitch, VOXresource res, VOXuint flags)
    {
        return Entry(__func__,
                     [&](State& state)
                     {
                         auto found = state.resources.find(res);
                         if (data == nullptr || pitch == nullptr || found == state.resources.end() ||
                             found->second.bMapped)
                         {
                             return Fail(state, VOX_RESULT_BAD_HANDLE,
                                         "no data or pitch pointer, not a resource, or mapped");
                         }
                         // The pointer outlives the lock. It stays good because the map does not
                         // move its elements and voxResFree refuses a mapped resource.
                         found->second.bMapped = true;
                         *data = found->second.bytes.data();
                         *pitch = found->second.pitch;
                         return VOX_RESULT_OK;
                     });
    }

    // The caller wrote straight into the resource's own storage, so there is nothing to copy back.
    // Only the flag changes, which permits freeing or mapping again; the old pointer should no
    // longer be used.
    VOXresult VOX_API_CALL voxResUnmap(VOXresource res)
    {
        return Entry(__func__,
                     [&](State& state)
                     {
                         auto found = state.resources.find(res);
                         if (found == state.resources.end() || !found->second.bMapped)
                         {
                             return Fail(state, VOX_RESULT_BAD_HANDLE, "not a mapped resource");
                         }
                         found->second.bMapped = false;
                         return VOX_RESULT_OK;
                     });
    }

} // extern "C"
