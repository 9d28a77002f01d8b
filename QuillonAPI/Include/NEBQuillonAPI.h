/*
 * Quillon: step through the GPU kernels of an OpenCL application one IL instruction at a time.
 *
 * Plain C99. Include <CL/cl.h> first or let this header include it.
 *
 * HOW A FRONT END USES THIS LIBRARY
 *
 * 1. Route the application's OpenCL calls through the library: create contexts and command queues with
 *    nebclInterceptCreateContext*, nebclInterceptCreateCommandQueue*; create, retain, release kernels and set
 *    their arguments with nebclInterceptCreateKernel*, nebclInterceptRetainKernel,
 * nebclInterceptReleaseKernel and nebclInterceptSetKernelArg. Only kernels made this way can be debugged:
 * OpenCL cannot read an argument back, so the library keeps a copy of every argument the application sets.
 * 2. Where the application enqueues the kernel, call nebclDebugEnqueueNDRangeKernel (or
 * nebclDebugEnqueueTask) with a callback. The library runs one debug session for that dispatch and calls the
 * callback with NEBCLDEBUG_EVENT_STARTED once, NEBCLDEBUG_EVENT_HALTED after each stop and
 * NEBCLDEBUG_EVENT_FINISHED at the end. A session that cannot start reports NEBCLDEBUG_EVENT_ERROR instead
 * (and nothing else).
 * 3. The callback answers STARTED and HALTED with NEBCLDEBUG_COMMAND_CONTINUE (run to the next breakpoint;
 * with no breakpoint set, run the kernel to its end without stopping again) or NEBCLDEBUG_COMMAND_STEP
 * (execute one IL instruction). Any other answer executes nothing and the callback is called again with
 * HALTED. The answers to FINISHED and ERROR are ignored.
 * 4. Inside the callback, use the nebclDebug* functions that take the nebclDebugContext the callback was
 * given. That context is valid only until the FINISHED or ERROR callback returns; afterwards every function
 * gives NEBCLDEBUG_ERROR_INVALID_CONTEXT.
 *
 * Values shown are read from real runs of the kernel, patched to stop at the instruction, on copies of its
 * buffers; the application's buffers end as the kernel alone would leave them.
 *
 * The callback may run on a thread of the OpenCL runtime (when the platform offers command interception) or
 * on the thread that called the enqueue (otherwise: the enqueue returns only after FINISHED). Calls from
 * other threads wait while any session does device work.
 *
 * Three log files are written into the current directory: "NEBQuillonAPIUsage.log" (calls, at levels 6 and 7
 * of the environment variable NEB_CL_DEBUG_LOG_LEVEL; failed checks at level 2), "NEBQuillon.log" (one
 * section per session) and "NEBQuillonAPIConsistency.log" (created at the first failed internal check at any
 * level, so that its presence shows one happened; the checks are written into it at level 2 only).
 */
#ifndef NEB_QUILLON_API_H
#define NEB_QUILLON_API_H

#include <stddef.h>

#include <CL/cl.h>

#ifdef __cplusplus
extern "C"
{
#endif

#if defined(_WIN32)
#define NEBCLDEBUG_API
#else
#define NEBCLDEBUG_API __attribute__((visibility("default")))
#endif

    /* ---------------------------------------------------------------------------------------------------------
     * Types
     * ---------------------------------------------------------------------------------------------------------
     */

    /* One debug session, handed to the callback. Opaque; compare it, never dereference it. */
    typedef struct _nebclDebugContext* nebclDebugContext;

    /* Results of the nebclDebug* functions that take a context, and of the utility functions. */
    typedef cl_int nebclDebugError;
    enum
    {
        NEBCLDEBUG_SUCCESS = 0,
        /* The debugger could not complete the operation (private memory could not be assembled; the tracking
           set was refused when private-memory tracking was switched). */
        NEBCLDEBUG_ERROR_OPERATION_FAILED = 1,
        /* The context is not a live session (never handed out, or its session has ended). */
        NEBCLDEBUG_ERROR_INVALID_CONTEXT = 2,
        /* The session's current event does not admit this call (see each function), or there is no execution
           mask at this stop. */
        NEBCLDEBUG_ERROR_INVALID_EVENT = 3,
        /* A breakpoint was refused (no instruction line within reach, not an instruction line), or the active
           registers could not be listed. */
        NEBCLDEBUG_ERROR_REFUSED = 4,
        /* A locator names no register, the register has no captured value at this stop, the tracking set was
           refused, or no global buffer holds the address. */
        NEBCLDEBUG_ERROR_NOT_FOUND = 5,
        /* The caller's buffer or list is too small. Where a size out-parameter exists it has been written. */
        NEBCLDEBUG_ERROR_BUFFER_TOO_SMALL = 6,
        /* Memory ran out inside the library. */
        NEBCLDEBUG_ERROR_OUT_OF_MEMORY = 7,
        /* A required pointer is null. */
        NEBCLDEBUG_ERROR_NULL_POINTER = 9,
        /* nebclDebugClearAllBreakpoints only: the debugger refused to clear. */
        NEBCLDEBUG_ERROR_CLEAR_REFUSED = -1
    };

    /* The library's own results of nebclDebugEnqueueNDRangeKernel and nebclDebugEnqueueTask, beside
       CL_SUCCESS and the OpenCL codes (CL_INVALID_VALUE, CL_INVALID_COMMAND_QUEUE,
       CL_INVALID_EVENT_WAIT_LIST, CL_OUT_OF_HOST_MEMORY and whatever the runtime answered). */
    enum
    {
        /* A query, a set-up step or the debugging failed (no OpenCL library, a refused dispatch, a failed
           session). */
        NEBCLDEBUG_ENQUEUE_FAILED = -5000,
        /* The queue's platform is not the maker's. */
        NEBCLDEBUG_ENQUEUE_NOT_NEB_PLATFORM = -5001,
        /* The queue's device is not of type CL_DEVICE_TYPE_GPU alone. */
        NEBCLDEBUG_ENQUEUE_NOT_GPU = -5002,
        /* The kernel's binary for the device carries no debug IL. */
        NEBCLDEBUG_ENQUEUE_NOT_DEBUGGABLE = -5003,
        /* The queue was not created through nebclInterceptCreateCommandQueue*. */
        NEBCLDEBUG_ENQUEUE_NO_INTERCEPT_QUEUE = -5004
    };

    typedef cl_int nebclDebugEvent;
    enum
    {
        NEBCLDEBUG_EVENT_UNINITIALIZED = 0,
        NEBCLDEBUG_EVENT_STARTED = 1,  /* before anything ran: set breakpoints and the registers to track */
        NEBCLDEBUG_EVENT_HALTED = 2,   /* stopped: read the program counter, mask, registers, memory */
        NEBCLDEBUG_EVENT_FINISHED = 3, /* the kernel has ended; the answer is ignored */
        NEBCLDEBUG_EVENT_ERROR = 4     /* the session could not start; the answer is ignored */
    };

    typedef cl_int nebclDebugCommand;
    enum
    {
        NEBCLDEBUG_COMMAND_UNINITIALIZED = 0,
        NEBCLDEBUG_COMMAND_CONTINUE = 1,
        NEBCLDEBUG_COMMAND_STEP = 2
    };

    /* The front end's callback: the session, the event being reported, and the user data given to the
     * enqueue. */
    typedef nebclDebugCommand(CL_CALLBACK* nebclDebugCallback)(nebclDebugContext debugContext,
                                                               nebclDebugEvent debugEvent, void* user_data);

    /* A program counter: the number of an item of the kernel's IL, counting from 0, where every item (the
       header, each declaration, instruction, comment and macro bracket) counts one and blank lines count
       none. It is the item's line number in the ".debugil" text of the kernel binary, which a compiler
       writes one item per line. */
    typedef cl_uint nebclDebugPC;

    /* An IL register as 64 bits (see nebclDebugUtilStringToDebugRegisterLocator). All bits set: no register.
     */
    typedef cl_ulong nebclDebugRegisterLocator;
#define NEBCLDEBUG_NO_REGISTER ((nebclDebugRegisterLocator)0xFFFFFFFFFFFFFFFFull)

    /* The resource (UAV) number that the kernel's metadata gives a global buffer argument. */
    typedef cl_uint nebclDebugMemoryResource;
    /* A device address. */
    typedef cl_ulong nebclDebugMemoryAddress;

    /* A readable range of global memory; both ends inclusive. */
    typedef struct
    {
        nebclDebugMemoryResource resource;
        nebclDebugMemoryAddress first;
        nebclDebugMemoryAddress last;
    } nebclDebugMemoryRegion;

    /* The OpenCL ICD dispatch table: 138 pointer-sized entries in the order of the Khronos ICD loader's table
       (the OpenCL 1.0 entries from clGetPlatformIDs on, up to clTerminateContextKHR). */
    typedef struct _cl_icd_dispatch_table cl_icd_dispatch_table;

    /* ---------------------------------------------------------------------------------------------------------
     * Interception: each takes and returns what the OpenCL function of the same name does, and passes the
     * call on to the runtime. They may be called from any thread, at any time.
     * ---------------------------------------------------------------------------------------------------------
     */

    /* As clCreateContext. When the first device's platform offers command interception, the library adds its
       own context property. A null device array, or a device that no platform lists, gives null and
       CL_INVALID_DEVICE without calling the runtime; a device count of 0 is left to the runtime to refuse.
       CL_INVALID_OPERATION when no OpenCL library is loaded.
     */
    NEBCLDEBUG_API cl_context nebclInterceptCreateContext(
        const cl_context_properties* properties, cl_uint num_devices, const cl_device_id* devices,
        void(CL_CALLBACK* pfn_notify)(const char*, const void*, size_t, void*), void* user_data,
        cl_int* errcode_ret);
    /* As clCreateContextFromType, with the same addition (the type's first device decides). */
    NEBCLDEBUG_API cl_context nebclInterceptCreateContextFromType(
        const cl_context_properties* properties, cl_device_type device_type,
        void(CL_CALLBACK* pfn_notify)(const char*, const void*, size_t, void*), void* user_data,
        cl_int* errcode_ret);
    /* As clCreateCommandQueue; the library sets its interception flag (bit 63) where the platform offers it.
     */
    NEBCLDEBUG_API cl_command_queue nebclInterceptCreateCommandQueue(cl_context context, cl_device_id device,
                                                                     cl_command_queue_properties properties,
                                                                     cl_int* errcode_ret);
    /* As clCreateCommandQueueWithProperties, with the same flag in CL_QUEUE_PROPERTIES. */
    NEBCLDEBUG_API cl_command_queue nebclInterceptCreateCommandQueueWithProperties(
        cl_context context, cl_device_id device, const cl_queue_properties* properties, cl_int* errcode_ret);
    /* As clCreateKernel; the library starts a record of the kernel's arguments. */
    NEBCLDEBUG_API cl_kernel nebclInterceptCreateKernel(cl_program program, const char* kernel_name,
                                                        cl_int* errcode_ret);
    /* As clCreateKernelsInProgram; every kernel returned gets a record. */
    NEBCLDEBUG_API cl_int nebclInterceptCreateKernelsInProgram(cl_program program, cl_uint num_kernels,
                                                               cl_kernel* kernels, cl_uint* num_kernels_ret);
    /* As clRetainKernel. */
    NEBCLDEBUG_API cl_int nebclInterceptRetainKernel(cl_kernel kernel);
    /* As clReleaseKernel; the release of the last reference drops the kernel's record. */
    NEBCLDEBUG_API cl_int nebclInterceptReleaseKernel(cl_kernel kernel);
    /* As clSetKernelArg; what the runtime accepts is copied into the kernel's record. */
    NEBCLDEBUG_API cl_int nebclInterceptSetKernelArg(cl_kernel kernel, cl_uint arg_index, size_t arg_size,
                                                     const void* arg_value);

    /* ---------------------------------------------------------------------------------------------------------
     * Dispatch tables: exchange OpenCL entry points with the library. Call them before any other thread uses
     * the library. Result: 0, or CL_INVALID_VALUE for a null table.
     * ---------------------------------------------------------------------------------------------------------
     */

    /* Fills 116 entries of the caller's table (every OpenCL 1.0 to 2.0 entry, the GL sharing and
       device-fission entries; not the Direct3D, DX9-media-surface and EGL ones) with the runtime's entry
       points that the library loaded (null where the runtime lacks one). The other entries keep their values.
     */
    NEBCLDEBUG_API cl_int nebclDebugGetDispatchTable(cl_icd_dispatch_table* table);
    /* Makes the library call the caller's entry points (the same 116, nulls included) from now on, in every
       session. The table is copied; the caller may free it. */
    NEBCLDEBUG_API cl_int nebclDebugSetDispatchTable(const cl_icd_dispatch_table* table);

    /* ---------------------------------------------------------------------------------------------------------
     * Debugging a dispatch
     * ---------------------------------------------------------------------------------------------------------
     */

    /* In place of clEnqueueNDRangeKernel: debugs this dispatch, calling `callback` with `user_data`. The
       queue must come from nebclInterceptCreateCommandQueue* and the kernel from nebclInterceptCreateKernel*;
       the arguments are those set when this function is called (later sets do not change this dispatch).
       `event` (may be null) receives the dispatch's event, which completes after the session has ended.
       When the application's buffers cannot be given the kernel's result at the end (the unpatched run or
       the write-back of the copies fails), a failure before anything reached them leaves the dispatch to the
       runtime, which runs it as usual; a later one completes the event with an error status, so that the
       kernel never runs twice. Without command interception both give NEBCLDEBUG_ENQUEUE_FAILED.
       Results: CL_SUCCESS; CL_INVALID_VALUE (null callback or global size); CL_INVALID_COMMAND_QUEUE (null
       queue); CL_INVALID_EVENT_WAIT_LIST; CL_OUT_OF_HOST_MEMORY; a code of the runtime; or one of
       NEBCLDEBUG_ENQUEUE_*. When the platform offers command interception, the function returns before any
       callback and the session runs on the runtime's thread. Otherwise the whole session has run (callback
       included) when it returns, and a wait list that holds a user event is refused with
       NEBCLDEBUG_ENQUEUE_FAILED. */
    NEBCLDEBUG_API cl_int nebclDebugEnqueueNDRangeKernel(
        cl_command_queue command_queue, cl_kernel kernel, cl_uint work_dim, const size_t* global_work_offset,
        const size_t* global_work_size, const size_t* local_work_size, cl_uint num_events_in_wait_list,
        const cl_event* event_wait_list, cl_event* event, nebclDebugCallback callback, void* user_data);
    /* nebclDebugEnqueueNDRangeKernel with one dimension, global and local size 1. */
    NEBCLDEBUG_API cl_int nebclDebugEnqueueTask(cl_command_queue command_queue, cl_kernel kernel,
                                                cl_uint num_events_in_wait_list,
                                                const cl_event* event_wait_list, cl_event* event,
                                                nebclDebugCallback callback, void* user_data);

    /* ---------------------------------------------------------------------------------------------------------
     * Session functions. Each takes the context its callback was given and returns a nebclDebugError, checked
     * in this order: NEBCLDEBUG_ERROR_INVALID_CONTEXT, NEBCLDEBUG_ERROR_INVALID_EVENT (the events are named
     * with each function), NEBCLDEBUG_ERROR_NULL_POINTER, then the function's own results;
     * NEBCLDEBUG_ERROR_OUT_OF_MEMORY anywhere. "Breakpoint events" are UNINITIALIZED, STARTED and HALTED.
     * ---------------------------------------------------------------------------------------------------------
     */

    /* Breakpoint events. Sets a breakpoint on the first IL line at or after `programCounter` that holds an
       instruction, when that is at most `lookAhead` lines on (0: exactly that line; 0xFFFFFFFF: any
       distance). The line set is stored in `*actualPC` (may be null). NEBCLDEBUG_ERROR_REFUSED when no line
       qualifies. */
    NEBCLDEBUG_API nebclDebugError nebclDebugSetBreakpoint(nebclDebugContext debugContext,
                                                           nebclDebugPC programCounter, cl_uint lookAhead,
                                                           nebclDebugPC* actualPC);
    /* Breakpoint events. Clears the breakpoint of an instruction line (success also when none was set there);
       NEBCLDEBUG_ERROR_REFUSED for a line that holds no instruction. */
    NEBCLDEBUG_API nebclDebugError nebclDebugClearBreakpoint(nebclDebugContext debugContext,
                                                             nebclDebugPC programCounter);
    /* Breakpoint events. Clears every breakpoint. */
    NEBCLDEBUG_API nebclDebugError nebclDebugClearAllBreakpoints(nebclDebugContext debugContext);
    /* Breakpoint events. The number of breakpoints, into `*numBreakpoints` (required). */
    NEBCLDEBUG_API nebclDebugError nebclDebugGetNumBreakpoints(nebclDebugContext debugContext,
                                                               size_t* numBreakpoints);
    /* Breakpoint events. Writes the breakpoints ascending into `breakpointList` (required), at most
       `listLength`; NEBCLDEBUG_ERROR_BUFFER_TOO_SMALL when there are more (the list then holds the lowest
       `listLength`). */
    NEBCLDEBUG_API nebclDebugError nebclDebugGetAllBreakpoints(nebclDebugContext debugContext,
                                                               nebclDebugPC* breakpointList,
                                                               size_t listLength);

    /* HALTED. The IL line of the instruction that executes next, into `*programCounter` (required). */
    NEBCLDEBUG_API nebclDebugError nebclDebugGetProgramCounter(nebclDebugContext debugContext,
                                                               nebclDebugPC* programCounter);
    /* HALTED. One cl_bool per work-item (in the order x fastest, then y, then z): whether it reached this
       stop.
       `*executionMask` points into memory the library owns, valid until this callback returns; do not write
       or free it. NEBCLDEBUG_ERROR_INVALID_EVENT when the stop has no mask. Both pointers required. */
    NEBCLDEBUG_API nebclDebugError nebclDebugGetExecutionMask(nebclDebugContext debugContext,
                                                              const cl_bool** executionMask,
                                                              size_t* numElements);
    /* STARTED. The registers to capture at every stop, replacing any earlier choice. While private memory is
       tracked (the default) its register is added. A locator of an indexed register also tracks the whole
       array. A null array with count 0 switches tracking off. NEBCLDEBUG_ERROR_NOT_FOUND for a locator that
       names no register (nothing changes) or a refused set. Registers are captured only once this has been
       called. */
    NEBCLDEBUG_API nebclDebugError nebclDebugSetTrackingRegisters(
        nebclDebugContext debugContext, const nebclDebugRegisterLocator* debugRegisterLocators,
        size_t numDebugRegisterLocators);
    /* STARTED. Whether private memory is captured (CL_TRUE, the default) so that
       nebclDebugGetPrivateMemoryValues can answer. NEBCLDEBUG_ERROR_OPERATION_FAILED when the debugger
       refuses the changed set. */
    NEBCLDEBUG_API nebclDebugError nebclDebugSetTrackPrivateMemory(nebclDebugContext debugContext,
                                                                   cl_bool track);
    /* HALTED. The number of registers that hold values at this stop, into `*numActiveRegisters` (required).
     */
    NEBCLDEBUG_API nebclDebugError nebclDebugGetNumberOfActiveRegisters(nebclDebugContext debugContext,
                                                                        size_t* numActiveRegisters);
    /* HALTED. Their locators, into `debugRegisterLocators` (room for `numActiveRegisters`); nothing is
       written and NEBCLDEBUG_ERROR_BUFFER_TOO_SMALL is returned when there are more. */
    NEBCLDEBUG_API nebclDebugError
    nebclDebugGetActiveRegisters(nebclDebugContext debugContext,
                                 nebclDebugRegisterLocator* debugRegisterLocators, size_t numActiveRegisters);
    /* HALTED. The register's captured value for every work-item: `*outputBuffer` points at `*numElements`
       elements of `*outputStride` (16) bytes, four 32-bit components each, in work-item order. The memory is
       the library's, valid until this callback returns. NEBCLDEBUG_ERROR_NOT_FOUND when the register was not
       captured. All three pointers required. */
    NEBCLDEBUG_API nebclDebugError nebclDebugGetRegisterValues(nebclDebugContext debugContext,
                                                               nebclDebugRegisterLocator debugRegisterLocator,
                                                               const void** outputBuffer,
                                                               size_t* outputStride, size_t* numElements);
    /* HALTED. Private memory [address, address + count) of every work-item, copied into `buffer`, which must
       hold count x (number of work-items) bytes: work-item after work-item. Bytes never captured read as
       zero. The bytes written go to `*outputSize` (may be null). `buffer` is required when `count` is not 0.
       NEBCLDEBUG_ERROR_OPERATION_FAILED when the range wraps past the end of the address space. */
    NEBCLDEBUG_API nebclDebugError nebclDebugGetPrivateMemoryValues(nebclDebugContext debugContext,
                                                                    nebclDebugMemoryAddress address,
                                                                    size_t count, void* buffer,
                                                                    size_t* outputSize);
    /* HALTED. Global memory of the buffer argument with resource `resource` that holds device address
       `address`, as it stands at this stop: up to `count` bytes (never past the buffer's end) into `buffer`;
       the bytes copied go to `*outputSize` (may be null). With a null buffer and count 0, `*outputSize`
       receives the whole buffer's size. NEBCLDEBUG_ERROR_NOT_FOUND when no buffer holds the address. */
    NEBCLDEBUG_API nebclDebugError nebclDebugGetGlobalMemoryValues(nebclDebugContext debugContext,
                                                                   nebclDebugMemoryResource resource,
                                                                   nebclDebugMemoryAddress address,
                                                                   size_t count, void* buffer,
                                                                   size_t* outputSize);
#if defined(_WIN32)
    /* HALTED, Windows only. The readable global regions, at most `numRegions` into `regions`; the total into
       `*numRegionsRet` (may be null). NEBCLDEBUG_ERROR_BUFFER_TOO_SMALL when there are more. */
    NEBCLDEBUG_API nebclDebugError nebclDebugGetValidGlobalMemoryRegions(nebclDebugContext debugContext,
                                                                         size_t numRegions,
                                                                         nebclDebugMemoryRegion* regions,
                                                                         size_t* numRegionsRet);
#endif
    /* Every event. The size in bytes of the kernel binary being debugged (an ELF image whose ".debugil"
       section holds the IL text whose lines are the program counters), into `*debugBinarySize` (required). */
    NEBCLDEBUG_API nebclDebugError nebclDebugGetKernelBinarySize(nebclDebugContext debugContext,
                                                                 size_t* debugBinarySize);
    /* Every event. Copies that binary into `debugBinary` (required, `debugBinarySize` bytes);
       NEBCLDEBUG_ERROR_BUFFER_TOO_SMALL, writing nothing, when it does not fit. */
    NEBCLDEBUG_API nebclDebugError nebclDebugGetKernelBinary(nebclDebugContext debugContext,
                                                             void* debugBinary, size_t debugBinarySize);

    /* ---------------------------------------------------------------------------------------------------------
     * Utilities
     * ---------------------------------------------------------------------------------------------------------
     */

    /* Every event. The debugger's last error text, NUL-terminated, into `buffer` (may be null for a size
       query); its size with the NUL (0 when there is none) into `*bufferSizeRet` (may be null).
       NEBCLDEBUG_ERROR_NULL_POINTER for a null context, or a null buffer with a non-zero size;
       NEBCLDEBUG_ERROR_BUFFER_TOO_SMALL when the text does not fit. */
    NEBCLDEBUG_API nebclDebugError nebclDebugUtilGetLastError(nebclDebugContext debugContext,
                                                              size_t bufferSize, char* buffer,
                                                              size_t* bufferSizeRet);

    /* No session needed. The locator of an IL register name: "r5" (5), "cb2[5]" (0x12005: bit 16, bank in
       bits 12-15, element in 0-11), or any other type, such as "x1[3]", "v0", "o0", "PrivateUAVAccess8[0]",
       as bit 63 with the type in bits 0-7, the number in 8-23 and, for an indexed type, the index in 24-55.
       Numbers are cut to their fields. A name that does not parse gives NEBCLDEBUG_NO_REGISTER and still
       returns NEBCLDEBUG_SUCCESS. NEBCLDEBUG_ERROR_NULL_POINTER when either pointer is null. */
    NEBCLDEBUG_API nebclDebugError nebclDebugUtilStringToDebugRegisterLocator(
        const cl_char* registerName, nebclDebugRegisterLocator* debugRegisterLocator);
    /* No session needed. The name of a locator, NUL-terminated, into `registerNameBuffer` (`bufferSize`
       bytes; may be null for a size query with size 0). The size with the NUL goes to `*bufferSizeRet` (may
       be null) also when the buffer is too small (NEBCLDEBUG_ERROR_BUFFER_TOO_SMALL, buffer untouched). A
       value that is no register names as the empty text. */
    NEBCLDEBUG_API nebclDebugError nebclDebugUtilDebugRegisterLocatorToString(
        nebclDebugRegisterLocator debugRegisterLocator, size_t bufferSize, cl_char* registerNameBuffer,
        size_t* bufferSizeRet);

#ifdef __cplusplus
}
#endif

#endif /* NEB_QUILLON_API_H */
