#pragma once

// The application side of a debug session, as a front end sets it up: the stand-in's GPU, a context and
// queue made through the library, kernels packed from IL text into kernel images, buffers, and a session
// whose callback is a C++ function.

#define CL_TARGET_OPENCL_VERSION 200
#include "NEBQuillonAPI.h"

#include <CL/cl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace QuillonBench
{

// One kernel of an image: its name, its function's number and the IL of that function (from "func" to
// "endfunc").
struct KernelText
{
    std::string name;
    unsigned function = 1;
    std::string body;
};

// The IL text of a program of these kernels, and the metadata the stand-in's compiler gives a kernel with
// one 32-bit integer buffer argument (resource 11).
std::string ProgramText(const std::vector<KernelText>& kernels);
std::string BufferKernelMetadata(const KernelText& kernel);

// The IL line (counting from 0) of the first line at or after `from` that starts with `prefix`.
unsigned LineOf(const std::string& text, const std::string& prefix, unsigned from = 0);

using SessionHandler = std::function<nebclDebugCommand(nebclDebugContext, nebclDebugEvent)>;

class Application
{
public:
    // The process's one application; empty `Error()` when it stands.
    static Application& Get();
    const std::string& Error() const { return m_Error; }

    // Packs the kernels into one image, builds it and creates the kernel `debugged` through the library;
    // the image's size goes to `imageBytes`. Null on failure, with `Error()` saying why.
    cl_kernel Build(const std::vector<KernelText>& kernels, const std::string& debugged,
                    std::size_t* imageBytes);
    cl_mem Buffer(std::size_t bytes);
    void Release(cl_kernel kernel);
    void Release(cl_mem mem);

    // Debugs one one-dimensional dispatch; the enqueue's result.
    cl_int Debug(cl_kernel kernel, std::size_t globalSize, std::size_t localSize,
                 const SessionHandler& handler);

    cl_command_queue Queue() const { return m_Queue; }

private:
    Application();
    std::string m_Error;
    cl_platform_id m_Platform = nullptr;
    cl_device_id m_Device = nullptr;
    cl_context m_Context = nullptr;
    cl_command_queue m_Queue = nullptr;
    std::vector<cl_program> m_Programs;
};

// The register locator of an IL register name.
nebclDebugRegisterLocator Locator(const char* name);

} // namespace QuillonBench
