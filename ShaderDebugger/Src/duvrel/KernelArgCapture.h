#pragma once

// The kernel map: what the application set as each argument of every kernel created through the intercept
// functions, and each argument's kind, name and resource number from the kernel's metadata. OpenCL offers
// no way to read an argument back, so this record is the only source of a debug session's arguments.
//
// Locks: g_mutexKernelToInfo guards the map and every record in it. Whoever also needs the session
// registry's mutex takes that one first.

#include <boost/thread/mutex.hpp>

#include <CL/cl.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class KernelInfo
{
public:
    class ArgInfo
    {
    public:
        enum ArgType : std::uint32_t
        {
            ARG_UNKNOWN = 0,
            ARG_IMAGE = 1,
            ARG_VALUE = 2,
            ARG_GLOBAL_POINTER = 3,
            ARG_LOCAL_POINTER = 4,
            ARG_COUNTER = 5,
        };

        // Copies `nSize` bytes of the value when the pointer is not null and the size not 0; no name.
        ArgInfo(const void* pValue, std::size_t nSize, ArgType type, std::uint32_t nResourceId);
        ArgInfo(const ArgInfo& other);
        ArgInfo& operator=(const ArgInfo& other);
        ArgInfo(ArgInfo&&) noexcept = default;
        ArgInfo& operator=(ArgInfo&&) noexcept = default;
        ~ArgInfo() = default;

        // The recorded copy of the value (null when none was recorded), owned by this record: valid until
        // the next SetArgData or the record's end.
        const void* GetArgValue() const { return m_pArgValue.get(); }
        // The size passed with the last set, also when no bytes were copied (local memory).
        std::size_t GetArgSize() const { return m_nArgSize; }
        // Records the size and a new copy of the value by the constructor's rule.
        void SetArgData(const void* pValue, std::size_t nSize);
        ArgType GetArgType() const { return m_ArgType; }
        void SetArgType(ArgType type) { m_ArgType = type; }
        std::string GetArgName() const { return m_strArgName; }
        void SetArgName(const std::string& strName) { m_strArgName = strName; }
        std::uint32_t GetArgResourceId() const { return m_nResourceId; }
        void SetArgResourceId(std::uint32_t nResourceId) { m_nResourceId = nResourceId; }

    private:
        std::unique_ptr<std::uint8_t[]> m_pArgValue;
        std::size_t m_nArgSize = 0;
        ArgType m_ArgType = ARG_UNKNOWN;
        std::string m_strArgName;
        std::uint32_t m_nResourceId = 0;
    };

    using ArgInfoArrayType = std::vector<ArgInfo>;

    ArgInfoArrayType& GetArgInfo() { return m_ArgInfo; }
    const ArgInfoArrayType& GetArgInfo() const { return m_ArgInfo; }
    bool GetHasGPUDevice() const { return m_HasGPUDevice; }
    void SetHasGPUDevice(bool bHasGPUDevice) { m_HasGPUDevice = bHasGPUDevice; }

private:
    ArgInfoArrayType m_ArgInfo;
    bool m_HasGPUDevice = false;
};

// The parameter names of nebclGetKernelArgInfo. The first three are the runtime's own argument queries,
// which the record cannot answer.
enum KernelArgInfoParam : cl_uint
{
    KERNEL_ARG_INFO_ADDRESS_QUALIFIER = 0x21A0,
    KERNEL_ARG_INFO_ACCESS_QUALIFIER = 0x21A1,
    KERNEL_ARG_INFO_TYPE_NAME = 0x21A2,
    KERNEL_ARG_INFO_NAME = 0x21A3,
    KERNEL_ARG_INFO_KIND = 0x21A4,
    KERNEL_ARG_INFO_RESOURCE_ID = 0x21A5,
};

// What nebclGetKernelArgInfo answers for those three.
constexpr cl_int KERNEL_ARG_INFO_NOT_AVAILABLE = -2065;

extern std::map<cl_kernel, KernelInfo> g_mapKernelToInfo;
extern boost::mutex g_mutexKernelToInfo;

// The recorded value and size of an argument. CL_INVALID_KERNEL (-48) for a kernel without a record,
// CL_INVALID_ARG_INDEX (-49) for an index beyond its records. The value points into the record and stays
// valid until that argument is set again or the record goes; the caller does not free it.
cl_int nebclGetKernelArg(cl_kernel kernel, cl_uint nArgIndex, const void** ppArgValue, std::size_t* pArgSize);

// An argument's name (0x21A3) or kind text (0x21A4: "image", "value", "globalpointer", "localpointer",
// "counter", "unknown") as a NUL-terminated text cut to the buffer, with the stored size through
// pParamValueSizeRet (the whole length + 1 when pParamValue is null); or its resource number (0x21A5, exactly
// 4 bytes, else CL_INVALID_VALUE with 4 reported). -2065 for 0x21A0 to 0x21A2, CL_INVALID_VALUE for any
// other name; -48 and -49 as nebclGetKernelArg.
cl_int nebclGetKernelArgInfo(cl_kernel kernel, cl_uint nArgIndex, cl_uint paramName,
                             std::size_t nParamValueSize, void* pParamValue, std::size_t* pParamValueSizeRet);

namespace NEB_KernelArgs
{

// The same two queries on a record that the caller holds (a copy taken at an enqueue): -49 for an index
// beyond its records.
cl_int GetKernelArg(const KernelInfo& info, cl_uint nArgIndex, const void** ppArgValue,
                    std::size_t* pArgSize);
cl_int GetKernelArgInfo(const KernelInfo& info, cl_uint nArgIndex, cl_uint paramName,
                        std::size_t nParamValueSize, void* pParamValue, std::size_t* pParamValueSizeRet);

// The kind's text as nebclGetKernelArgInfo gives it.
const char* ArgTypeName(KernelInfo::ArgInfo::ArgType type);

// A copy of the kernel's record as it stands now, so that a later set does not change what a dispatch
// already enqueued is debugged with. False when the kernel has no record.
bool CopyKernelRecord(cl_kernel kernel, KernelInfo& copy);

// Sets every argument of `kernel` from the record (values and local-memory sizes as recorded), as the
// application set them on the kernel that the record was copied from, through the intercept (so that a
// recorded kernel's own record follows). An argument that was never set is left alone. The first refused set
// ends the call with its error; CL_SUCCESS when all were taken.
cl_int SetKernelArgsFromRecord(cl_kernel kernel, const KernelInfo& info);

// The bodies of the kernel intercept functions: each forwards to the runtime through the device layer's
// table (CL_INVALID_OPERATION when the runtime lacks the entry) and keeps the kernel map up to date.
cl_kernel InterceptCreateKernel(cl_program program, const char* pKernelName, cl_int* pErrcodeRet);
cl_int InterceptCreateKernelsInProgram(cl_program program, cl_uint nNumKernels, cl_kernel* pKernels,
                                       cl_uint* pNumKernelsRet);
cl_int InterceptRetainKernel(cl_kernel kernel);
cl_int InterceptReleaseKernel(cl_kernel kernel);

// Releases one reference to a kernel; the one that ends the kernel ends its record too, whoever drops it (the
// application through the intercept, or a debug session that held the application's kernel for its run), so
// that a later kernel that the runtime gives the same handle is never answered from it.
cl_int ReleaseRecordedKernel(cl_kernel kernel);
cl_int InterceptSetKernelArg(cl_kernel kernel, cl_uint nArgIndex, std::size_t nArgSize,
                             const void* pArgValue);

// The map's own operations, each under the map's mutex.
// Gives the kernel a new record (replacing one of a reused handle) with its argument count and, when its
// program is built for a GPU, the kinds from the metadata. Always true.
bool AddKernelToMap(cl_program program, cl_kernel kernel);
// False when the kernel has no record.
bool RemoveKernelFromMap(cl_kernel kernel);

// Whether one of the program's devices is exactly a GPU.
bool ProgramHasGPUDevice(cl_program program);
// Appends a copy of every GPU device's binary, in program order.
bool GetProgramBinaries(cl_program program, std::vector<std::vector<char>>& binaries);
// Fills kinds, names and resource numbers of the records from the kernel's metadata in the first binary.
// False when the metadata cannot be read or holds a pointer of an unknown memory type (records filled before
// it keep their values).
bool GetKernelArgTypes(const std::string& strKernelName, KernelInfo::ArgInfoArrayType& args,
                       const std::vector<std::vector<char>>& binaries);

} // namespace NEB_KernelArgs
