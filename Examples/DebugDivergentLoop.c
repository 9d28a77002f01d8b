/*
 * A front end in miniature: debugs one dispatch of a kernel whose loop runs a different number of times in
 * each work-item. It stops at a breakpoint inside the loop, steps a few instructions, prints at each stop the
 * IL line, the execution mask and two registers for every work-item, reads the kernel's buffer as it stands
 * at the stop, lets the kernel finish, and checks the buffer against the same computation done here.
 *
 * Usage: DebugDivergentLoop <kernel image>
 */
#define CL_TARGET_OPENCL_VERSION 200
#include "NEBQuillonAPI.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define WORK_ITEMS 8
#define STEPS_AFTER_BREAKPOINT 3
#define LOOP_BODY_LINE 20 /* "iadd r5.x, r3.x, r1.y" in DivergentLoop.il, counting from 0 */

typedef struct
{
    char* ilText; /* the kernel's IL, to print the line of each stop */
    int stepsLeft;
    int stops;
    int ok;
} DemoState;

static int32_t Reference(uint32_t i, int32_t v)
{
    uint32_t sum = 0;
    uint32_t k;
    for (k = 0; k < (i & 7u); ++k)
    {
        sum += (uint32_t)v + k;
    }
    if (i & 1u)
    {
        sum = 0u - sum;
    }
    return (int32_t)((uint32_t)v + sum);
}

/* Prints line `line` of the IL text. */
static void PrintLine(const char* text, nebclDebugPC line)
{
    const char* p = text;
    nebclDebugPC n;
    const char* end;
    for (n = 0; n < line && p != NULL; ++n)
    {
        p = strchr(p, '\n');
        p = p != NULL ? p + 1 : NULL;
    }
    if (p == NULL)
    {
        printf("    (line %u)\n", line);
        return;
    }
    end = strchr(p, '\n');
    printf("    %.*s\n", end != NULL ? (int)(end - p) : (int)strlen(p), p);
}

static void PrintStop(nebclDebugContext context, DemoState* state)
{
    nebclDebugPC pc = 0;
    const cl_bool* mask = NULL;
    size_t numMask = 0;
    const void* r1 = NULL;
    const void* r3 = NULL;
    size_t stride = 0, count = 0;
    nebclDebugRegisterLocator locator = 0;
    size_t w;

    nebclDebugGetProgramCounter(context, &pc);
    printf("stop %d at IL line %u:\n", ++state->stops, pc);
    PrintLine(state->ilText, pc);
    if (nebclDebugGetExecutionMask(context, &mask, &numMask) != NEBCLDEBUG_SUCCESS)
    {
        numMask = 0;
    }
    nebclDebugUtilStringToDebugRegisterLocator((const cl_char*)"r1", &locator);
    if (nebclDebugGetRegisterValues(context, locator, &r1, &stride, &count) != NEBCLDEBUG_SUCCESS)
    {
        r1 = NULL;
    }
    nebclDebugUtilStringToDebugRegisterLocator((const cl_char*)"r3", &locator);
    if (nebclDebugGetRegisterValues(context, locator, &r3, &stride, &count) != NEBCLDEBUG_SUCCESS)
    {
        r3 = NULL;
    }
    printf("    work-item  active  r1.x (sum)  r1.y (k)  r3.x (loaded)\n");
    for (w = 0; w < numMask; ++w)
    {
        int32_t v1x = 0, v1y = 0, v3x = 0;
        if (r1 != NULL)
        {
            memcpy(&v1x, (const char*)r1 + w * stride, 4);
            memcpy(&v1y, (const char*)r1 + w * stride + 4, 4);
        }
        if (r3 != NULL)
        {
            memcpy(&v3x, (const char*)r3 + w * stride, 4);
        }
        printf("    %9u  %6s  %10d  %8d  %13d\n", (unsigned)w, mask[w] ? "yes" : "no", v1x, v1y, v3x);
    }
}

/* Reads the kernel's buffer as it stands at this stop; r2.x of work-item 0 is its device address. */
static void PrintGlobalMemory(nebclDebugContext context)
{
    const void* r2 = NULL;
    size_t stride = 0, count = 0, copied = 0;
    nebclDebugRegisterLocator locator = 0;
    int32_t data[WORK_ITEMS];
    uint32_t address = 0;
    int i;
    nebclDebugUtilStringToDebugRegisterLocator((const cl_char*)"r2", &locator);
    if (nebclDebugGetRegisterValues(context, locator, &r2, &stride, &count) != NEBCLDEBUG_SUCCESS ||
        count == 0)
    {
        printf("    (no address of the buffer at this stop)\n");
        return;
    }
    memcpy(&address, r2, 4);
    if (nebclDebugGetGlobalMemoryValues(context, 11, address, sizeof(data), data, &copied) !=
        NEBCLDEBUG_SUCCESS)
    {
        printf("    (global memory not readable at this stop)\n");
        return;
    }
    printf("    data[] at this stop:");
    for (i = 0; i < (int)(copied / 4); ++i)
    {
        printf(" %d", data[i]);
    }
    printf("\n");
}

static nebclDebugCommand CL_CALLBACK OnDebugEvent(nebclDebugContext context, nebclDebugEvent debugEvent,
                                                  void* userData)
{
    DemoState* state = (DemoState*)userData;
    if (debugEvent == NEBCLDEBUG_EVENT_STARTED)
    {
        const char* names[] = {"r1", "r2", "r3"};
        nebclDebugRegisterLocator tracked[3];
        nebclDebugPC actual = 0;
        int i;
        for (i = 0; i < 3; ++i)
        {
            nebclDebugUtilStringToDebugRegisterLocator((const cl_char*)names[i], &tracked[i]);
        }
        if (nebclDebugSetTrackingRegisters(context, tracked, 3) != NEBCLDEBUG_SUCCESS ||
            nebclDebugSetBreakpoint(context, LOOP_BODY_LINE, 0, &actual) != NEBCLDEBUG_SUCCESS)
        {
            printf("could not set up tracking and the breakpoint\n");
            state->ok = 0;
        }
        printf("breakpoint set at IL line %u\n", actual);
        return NEBCLDEBUG_COMMAND_CONTINUE;
    }
    if (debugEvent == NEBCLDEBUG_EVENT_HALTED)
    {
        PrintStop(context, state);
        PrintGlobalMemory(context);
        if (state->stepsLeft > 0)
        {
            --state->stepsLeft;
            return NEBCLDEBUG_COMMAND_STEP;
        }
        /* No breakpoint left: the kernel runs to its end without stopping again. */
        nebclDebugClearAllBreakpoints(context);
        return NEBCLDEBUG_COMMAND_CONTINUE;
    }
    if (debugEvent == NEBCLDEBUG_EVENT_ERROR)
    {
        char text[512] = "";
        size_t size = 0;
        nebclDebugUtilGetLastError(context, sizeof(text), text, &size);
        printf("the session could not start: %s\n", text);
        state->ok = 0;
    }
    if (debugEvent == NEBCLDEBUG_EVENT_FINISHED)
    {
        printf("finished after %d stops\n", state->stops);
    }
    return NEBCLDEBUG_COMMAND_CONTINUE;
}

static unsigned char* ReadFile(const char* path, size_t* size)
{
    FILE* file = fopen(path, "rb");
    unsigned char* bytes;
    long length;
    if (file == NULL)
    {
        return NULL;
    }
    fseek(file, 0, SEEK_END);
    length = ftell(file);
    fseek(file, 0, SEEK_SET);
    bytes = (unsigned char*)malloc((size_t)length + 1);
    if (bytes != NULL && fread(bytes, 1, (size_t)length, file) != (size_t)length)
    {
        free(bytes);
        bytes = NULL;
    }
    if (bytes != NULL)
    {
        bytes[length] = 0;
    }
    fclose(file);
    *size = (size_t)length;
    return bytes;
}

int main(int argc, char** argv)
{
    DemoState state = {NULL, STEPS_AFTER_BREAKPOINT, 0, 1};
    cl_platform_id platform;
    cl_device_id device;
    cl_context context;
    cl_command_queue queue;
    cl_program program;
    cl_kernel kernel;
    cl_mem buffer;
    cl_event event = NULL;
    cl_int error = CL_SUCCESS;
    int32_t data[WORK_ITEMS], result[WORK_ITEMS];
    const size_t global = WORK_ITEMS;
    size_t imageSize = 0, ilSize = 0;
    unsigned char* image;
    const unsigned char* imageBytes;
    int i, failures = 0;

    if (argc != 3)
    {
        fprintf(stderr, "usage: %s <kernel image> <IL text>\n", argv[0]);
        return 2;
    }
    image = ReadFile(argv[1], &imageSize);
    state.ilText = (char*)ReadFile(argv[2], &ilSize);
    if (image == NULL || state.ilText == NULL || clGetPlatformIDs(1, &platform, NULL) != CL_SUCCESS ||
        clGetDeviceIDs(platform, CL_DEVICE_TYPE_GPU, 1, &device, NULL) != CL_SUCCESS)
    {
        fprintf(stderr, "no kernel image, or no GPU\n");
        return 1;
    }

    /* The application's objects, made through the library so that the dispatch can be debugged. */
    context = nebclInterceptCreateContext(NULL, 1, &device, NULL, NULL, &error);
    queue = nebclInterceptCreateCommandQueue(context, device, 0, &error);
    imageBytes = image;
    program = clCreateProgramWithBinary(context, 1, &device, &imageSize, &imageBytes, NULL, &error);
    clBuildProgram(program, 1, &device, "", NULL, NULL);
    kernel = nebclInterceptCreateKernel(program, "inplace", &error);
    for (i = 0; i < WORK_ITEMS; ++i)
    {
        data[i] = 10 * i + 1;
    }
    buffer = clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, sizeof(data), data, &error);
    nebclInterceptSetKernelArg(kernel, 0, sizeof(cl_mem), &buffer);

    error = nebclDebugEnqueueNDRangeKernel(queue, kernel, 1, NULL, &global, NULL, 0, NULL, &event,
                                           OnDebugEvent, &state);
    if (error != CL_SUCCESS)
    {
        fprintf(stderr, "the debug enqueue failed: %d\n", error);
        return 1;
    }
    clWaitForEvents(1, &event);
    clReleaseEvent(event);
    clEnqueueReadBuffer(queue, buffer, CL_TRUE, 0, sizeof(result), result, 0, NULL, NULL);
    for (i = 0; i < WORK_ITEMS; ++i)
    {
        const int32_t expected = Reference((uint32_t)i, data[i]);
        printf("data[%d] = %d (expected %d)\n", i, result[i], expected);
        failures += result[i] != expected;
    }

    clReleaseMemObject(buffer);
    nebclInterceptReleaseKernel(kernel);
    clReleaseProgram(program);
    clReleaseCommandQueue(queue);
    clReleaseContext(context);
    free(image);
    free(state.ilText);
    if (failures != 0 || !state.ok || state.stops == 0)
    {
        printf("FAILED\n");
        return 1;
    }
    printf("OK\n");
    return 0;
}
