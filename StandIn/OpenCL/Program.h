#pragma once

#include "Context.h"
#include "Entry.h"
#include "Object.h"

#include "KernelImage/KernelMetadata.h"
#include "Machine/Machine.h"

#include <CL/cl.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace StandIn::CL
{

// One kernel of a built program: its metadata and the IL that runs it, assembled once from the image's
// ".debugil" text with the kernel-entry placeholder turned into a call of this kernel's function.
struct KernelDefinition
{
    std::string name;
    KernelImage::KernelMetadata metadata;
    std::shared_ptr<const Machine::Program> program;
};

// A program from a kernel image (the same binary for each of its devices) or from source, which only the
// debugger's empty dummy kernel may be. It is built once; kernels are created from the built form.
class Program : public Object, public _cl_program
{
public:
    using Handle = cl_program;
    static constexpr Kind kind = Kind::Program;

    Program(std::shared_ptr<Context> pContext, std::vector<std::shared_ptr<Device>> devices,
            std::vector<std::uint8_t> binary, std::string strSource);

    const std::shared_ptr<Context>& GetContext() const { return m_pContext; }
    bool HasDevice(cl_device_id device) const;
    bool IsBuilt() const;

    // Builds with `strOptions`. Every device of the program has the same image, so one build serves them
    // all. CL_SUCCESS, or CL_BUILD_PROGRAM_FAILURE with the reasons in the build log, CL_INVALID_OPERATION
    // while kernels exist.
    cl_int Build(const std::string& strOptions);

    // The built kernel of that name, or null.
    std::shared_ptr<const KernelDefinition> FindKernel(const std::string& strName) const;
    std::vector<std::string> KernelNames() const;

    // Kernels created from the program; a program with kernels cannot be built again.
    void AttachKernel() { ++m_nKernels; }
    void DetachKernel() { --m_nKernels; }

    cl_int Answer(cl_program_info param, const InfoAnswer& answer) const;
    cl_int AnswerBuild(cl_device_id device, cl_program_build_info param, const InfoAnswer& answer) const;

private:
    cl_int BuildFromImage(const std::string& strOptions, std::string& strLog,
                          std::map<std::string, std::shared_ptr<const KernelDefinition>>& kernels) const;
    cl_int BuildFromSource(std::string& strLog,
                           std::map<std::string, std::shared_ptr<const KernelDefinition>>& kernels) const;

    std::shared_ptr<Context> m_pContext;
    std::vector<std::shared_ptr<Device>> m_Devices;
    std::vector<std::uint8_t> m_Binary;
    std::string m_strSource;
    std::atomic<int> m_nKernels{0};

    mutable std::mutex m_Mutex;
    cl_build_status m_Status = CL_BUILD_NONE;
    std::string m_strOptions;
    std::string m_strLog;
    std::map<std::string, std::shared_ptr<const KernelDefinition>> m_Kernels;
};

// Whether `bytes` look like a kernel image that this runtime can build (an ELF image with ".debugil").
bool IsBuildableImage(const std::vector<std::uint8_t>& bytes);

} // namespace StandIn::CL
