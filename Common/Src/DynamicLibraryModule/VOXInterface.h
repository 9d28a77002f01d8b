#pragma once

// The low-level compute runtime's C interface as this system uses it: its three libraries (the runtime,
// prefix "vox"; its IL compiler, prefix "voxcl"; its driver interface, prefix "voxddi"), their types and
// the prototypes of their entry points, and the runtime's IL conversion extension. The system never links
// against these libraries; it looks each entry up by name and calls it through VOXRTModule, VOXCLModule
// or VOXDDModule.

#include <cstdint>

#if defined(_WIN32)
#define VOX_API_CALL __cdecl
#else
#define VOX_API_CALL
#endif

extern "C"
{

    typedef uint32_t VOXuint;
    typedef int32_t VOXint;
    typedef char VOXchar;
    typedef void VOXvoid;

    // Runtime handles; 0 is none.
    typedef VOXuint VOXdevice;
    typedef VOXuint VOXcontext;
    typedef VOXuint VOXresource;
    typedef VOXuint VOXmem;
    typedef VOXuint VOXfunc;
    typedef VOXuint VOXname;
    typedef VOXuint VOXmodule;
    typedef VOXuint VOXevent;

    // Objects of the IL compiler: a compiled object and a linked image, owned by the compiler library.
    typedef struct VOXobjectRec* VOXobject;
    typedef struct VOXimageRec* VOXimage;

    // An entry point of an extension, as ExtGetProc gives it.
    typedef void* VOXextproc;

    typedef enum VOXresultEnum
    {
        VOX_RESULT_OK = 0,
        VOX_RESULT_ERROR = 1,
        VOX_RESULT_NOT_INITIALIZED = 2,
        VOX_RESULT_INVALID_PARAMETER = 3,
        // Init called again: the runtime is initialised already, which counts as success.
        VOX_RESULT_ALREADY = 4,
        VOX_RESULT_NOT_SUPPORTED = 5,
        VOX_RESULT_BAD_HANDLE = 6,
        VOX_RESULT_BAD_NAME = 7,
        VOX_RESULT_OUT_OF_MEMORY = 8
    } VOXresult;

    typedef enum VOXformatEnum
    {
        VOX_FORMAT_UNORM_INT8_1 = 0,
        VOX_FORMAT_UNORM_INT8_2 = 1,
        VOX_FORMAT_UNORM_INT8_4 = 2,
        VOX_FORMAT_UNORM_INT16_1 = 3,
        VOX_FORMAT_UNORM_INT16_2 = 4,
        VOX_FORMAT_UNORM_INT16_4 = 5,
        VOX_FORMAT_UINT32_1 = 6,
        VOX_FORMAT_UINT32_2 = 7,
        VOX_FORMAT_UINT32_4 = 8,
        VOX_FORMAT_INT32_1 = 9,
        VOX_FORMAT_INT32_2 = 10,
        VOX_FORMAT_FLOAT32_1 = 11,
        VOX_FORMAT_FLOAT32_2 = 12,
        VOX_FORMAT_FLOAT32_4 = 13,
        VOX_FORMAT_FLOAT64_1 = 14,
        VOX_FORMAT_FLOAT64_2 = 15,
        VOX_FORMAT_UNORM_INT32_1 = 16,
        VOX_FORMAT_UNORM_INT32_2 = 17,
        VOX_FORMAT_UNORM_INT32_4 = 18
    } VOXformat;

    // The code generation a device runs.
    typedef enum VOXtargetEnum
    {
        VOX_TARGET_GEN1 = 0,
        VOX_TARGET_GEN2 = 1,
        VOX_TARGET_GEN3 = 2,
        VOX_TARGET_GEN4 = 3,
        VOX_TARGET_UNKNOWN = 0xFFFFFFFF
    } VOXtarget;

    typedef enum VOXlanguageEnum
    {
        VOX_LANGUAGE_UNKNOWN = 0,
        // The maker's intermediate language, as text or binary.
        VOX_LANGUAGE_IL = 1,
        VOX_LANGUAGE_ISA = 2
    } VOXlanguage;

    typedef enum VOXCLprogramTypeEnum
    {
        VOX_PROGRAM_VERTEX = 0,
        VOX_PROGRAM_FRAGMENT = 1,
        VOX_PROGRAM_COMPUTE = 2
    } VOXCLprogramType;

    typedef enum VOXextidEnum
    {
        VOX_EXT_FIRST = 0x8000,
        // IL conversion between text and binary: "voxConvertTextToBinary", "voxConvertBinaryToText",
        // "voxFreeTextBinary".
        VOX_EXT_IL_CONVERSION = 0x8013,
        VOX_EXT_LAST = 0x8FFF
    } VOXextid;

    // A rectangle of work-items.
    typedef struct VOXdomainRec
    {
        VOXuint x;
        VOXuint y;
        VOXuint width;
        VOXuint height;
    } VOXdomain;

    typedef struct VOXprogramGridRec
    {
        VOXfunc func;
        VOXdomain gridBlock;
        VOXdomain gridSize;
        VOXuint flags;
    } VOXprogramGrid;

    typedef struct VOXprogramGridArrayRec
    {
        VOXprogramGrid* gridArray;
        VOXuint num;
        VOXuint flags;
    } VOXprogramGridArray;

    typedef struct VOXdeviceattribsRec
    {
        VOXuint struct_size;
        VOXtarget target;
        VOXuint localRAM;
        VOXuint uncachedRemoteRAM;
        VOXuint cachedRemoteRAM;
        VOXuint engineClock;
        VOXuint memoryClock;
        VOXuint wavefrontSize;
        VOXuint numberOfSIMD;
    } VOXdeviceattribs;

    typedef struct VOXdeviceinfoRec
    {
        VOXtarget target;
        VOXuint maxResource1DWidth;
        VOXuint maxResource2DWidth;
        VOXuint maxResource2DHeight;
    } VOXdeviceinfo;

    typedef struct VOXdevicestatusRec
    {
        VOXuint struct_size;
        VOXuint availLocalRAM;
        VOXuint availUncachedRemoteRAM;
        VOXuint availCachedRemoteRAM;
    } VOXdevicestatus;

    typedef struct VOXfuncInfoRec
    {
        VOXuint maxScratchRegsNeeded;
        VOXuint numSharedGPRUser;
        VOXuint numSharedGPRTotal;
        VOXuint wavefrontSize;
        VOXuint localDataShareSize;
    } VOXfuncInfo;

    // Receives a line of a disassembly.
    typedef void(VOX_API_CALL* VOXLogFunction)(const VOXchar* msg);

    // --- The runtime, prefix "vox"
    // ----------------------------------------------------------------------------

    VOXresult VOX_API_CALL voxCtxCreate(VOXcontext* ctx, VOXdevice device);
    VOXresult VOX_API_CALL voxCtxDestroy(VOXcontext ctx);
    VOXresult VOX_API_CALL voxCtxFlush(VOXcontext ctx);
    VOXresult VOX_API_CALL voxCtxGetMem(VOXmem* mem, VOXcontext ctx, VOXresource res);
    VOXresult VOX_API_CALL voxCtxIsEventDone(VOXcontext ctx, VOXevent event);
    VOXresult VOX_API_CALL voxCtxReleaseMem(VOXcontext ctx, VOXmem mem);
    VOXresult VOX_API_CALL voxCtxRunProgram(VOXevent* event, VOXcontext ctx, VOXfunc func,
                                            const VOXdomain* domain);
    VOXresult VOX_API_CALL voxCtxRunProgramGrid(VOXevent* event, VOXcontext ctx, VOXprogramGrid* grid);
    VOXresult VOX_API_CALL voxCtxRunProgramGridArray(VOXevent* event, VOXcontext ctx,
                                                     VOXprogramGridArray* grids);
    VOXresult VOX_API_CALL voxCtxSetMem(VOXcontext ctx, VOXname name, VOXmem mem);
    VOXresult VOX_API_CALL voxDeviceClose(VOXdevice device);
    VOXresult VOX_API_CALL voxDeviceGetAttribs(VOXdeviceattribs* attribs, VOXuint ordinal);
    VOXresult VOX_API_CALL voxDeviceGetCount(VOXuint* count);
    VOXresult VOX_API_CALL voxDeviceGetInfo(VOXdeviceinfo* info, VOXuint ordinal);
    VOXresult VOX_API_CALL voxDeviceGetStatus(VOXdevicestatus* status, VOXdevice device);
    VOXresult VOX_API_CALL voxDeviceOpen(VOXdevice* device, VOXuint ordinal);
    VOXresult VOX_API_CALL voxExtGetProc(VOXextproc* proc, VOXextid extid, const VOXchar* procname);
    VOXresult VOX_API_CALL voxExtGetVersion(VOXuint* major, VOXuint* minor, VOXextid extid);
    // VOX_RESULT_OK when the extension is offered.
    VOXresult VOX_API_CALL voxExtSupported(VOXextid extid);
    // The text of the last error.
    const VOXchar* VOX_API_CALL voxGetErrorString(void);
    VOXresult VOX_API_CALL voxGetVersion(VOXuint* major, VOXuint* minor, VOXuint* build);
    VOXresult VOX_API_CALL voxImageFree(VOXimage image);
    VOXresult VOX_API_CALL voxImageRead(VOXimage* image, const VOXvoid* buffer, VOXuint size);
    // VOX_RESULT_OK at the first call, VOX_RESULT_ALREADY at every later one.
    VOXresult VOX_API_CALL voxInit(void);
    VOXresult VOX_API_CALL voxMemCopy(VOXevent* event, VOXcontext ctx, VOXmem dst, VOXmem src, VOXuint flags);
    VOXresult VOX_API_CALL voxModuleGetEntry(VOXfunc* func, VOXcontext ctx, VOXmodule module,
                                             const VOXchar* procName);
    VOXresult VOX_API_CALL voxModuleGetFuncInfo(VOXfuncInfo* info, VOXcontext ctx, VOXmodule module,
                                                VOXfunc func);
    VOXresult VOX_API_CALL voxModuleGetName(VOXname* name, VOXcontext ctx, VOXmodule module,
                                            const VOXchar* varName);
    VOXresult VOX_API_CALL voxModuleLoad(VOXmodule* module, VOXcontext ctx, VOXimage image);
    VOXresult VOX_API_CALL voxModuleUnload(VOXcontext ctx, VOXmodule module);
    VOXresult VOX_API_CALL voxResAllocLocal1D(VOXresource* res, VOXdevice device, VOXuint width,
                                              VOXformat format, VOXuint flags);
    VOXresult VOX_API_CALL voxResAllocLocal2D(VOXresource* res, VOXdevice device, VOXuint width,
                                              VOXuint height, VOXformat format, VOXuint flags);
    VOXresult VOX_API_CALL voxResAllocRemote1D(VOXresource* res, VOXdevice* devices, VOXuint deviceCount,
                                               VOXuint width, VOXformat format, VOXuint flags);
    VOXresult VOX_API_CALL voxResAllocRemote2D(VOXresource* res, VOXdevice* devices, VOXuint deviceCount,
                                               VOXuint width, VOXuint height, VOXformat format,
                                               VOXuint flags);
    VOXresult VOX_API_CALL voxResFree(VOXresource res);
    // Maps the resource: the data and its pitch in elements.
    VOXresult VOX_API_CALL voxResMap(VOXvoid** data, VOXuint* pitch, VOXresource res, VOXuint flags);
    VOXresult VOX_API_CALL voxResUnmap(VOXresource res);
    VOXresult VOX_API_CALL voxShutdown(void);

    // --- The IL compiler, prefix "voxcl"
    // ----------------------------------------------------------------------

    VOXresult VOX_API_CALL voxclAssembleObject(VOXobject* obj, VOXCLprogramType type, const VOXchar* source,
                                               VOXtarget target);
    VOXresult VOX_API_CALL voxclCompile(VOXobject* obj, VOXlanguage language, const VOXchar* source,
                                        VOXtarget target);
    void VOX_API_CALL voxclDisassembleImage(VOXimage image, VOXLogFunction logFunction);
    void VOX_API_CALL voxclDisassembleObject(const VOXobject* obj, VOXLogFunction logFunction);
    VOXresult VOX_API_CALL voxclExtGetProc(VOXextproc* proc, VOXextid extid, const VOXchar* procname);
    VOXresult VOX_API_CALL voxclExtSupported(VOXextid extid);
    VOXresult VOX_API_CALL voxclFreeImage(VOXimage image);
    VOXresult VOX_API_CALL voxclFreeObject(VOXobject obj);
    const VOXchar* VOX_API_CALL voxclGetErrorString(void);
    VOXresult VOX_API_CALL voxclGetVersion(VOXuint* major, VOXuint* minor, VOXuint* build);
    VOXresult VOX_API_CALL voxclImageGetSize(VOXuint* size, VOXimage image);
    VOXresult VOX_API_CALL voxclImageWrite(VOXvoid* buffer, VOXuint size, VOXimage image);
    VOXresult VOX_API_CALL voxclLink(VOXimage* image, VOXobject* objects, VOXuint count);

    // --- The driver interface, prefix "voxddi"
    // ----------------------------------------------------------------

    void* VOX_API_CALL voxddiGetExport(VOXuint exportId);
    VOXresult VOX_API_CALL voxddiGetVersion(VOXuint* major, VOXuint* minor, VOXuint* build);
    VOXresult VOX_API_CALL voxddiInit(void);

    // --- The runtime's IL conversion extension (VOX_EXT_IL_CONVERSION), reached through voxExtGetProc
    // ----------

    // Assembles IL text; `*binary` (of `*size` bytes) belongs to the runtime until voxFreeTextBinary.
    typedef VOXresult(VOX_API_CALL* voxConvertTextToBinaryProc)(VOXvoid** binary, VOXuint* size,
                                                                VOXlanguage language, const VOXchar* text);
    // Disassembles binary IL; `*text` is NUL-terminated and belongs to the runtime until voxFreeTextBinary.
    typedef VOXresult(VOX_API_CALL* voxConvertBinaryToTextProc)(const VOXvoid* binary, VOXuint size,
                                                                VOXlanguage language, VOXchar** text);
    // Releases a binary or a text that one of the two conversions gave.
    typedef VOXresult(VOX_API_CALL* voxFreeTextBinaryProc)(VOXvoid* data);

} // extern "C"
