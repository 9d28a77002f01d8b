/*
 * Supplies the English texts that say why a shader can not be debugged or profiled, one constant
 * per reason. Two of them are printf formats with a %s for the name of an operation; the rest hold
 * no percent sign and read as they stand. A const pointer at namespace scope has internal linkage
 * unless an earlier declaration makes it extern, so the header has to come first.
 */
#include "ShaderDebuggerMessages.h"

namespace NEB_ShaderDebugger
{

const char* const ES_CanNotDebug_VertexShader = "Vertex shaders are not yet supported.";
const char* const ES_CanNotDebug_GeometryShader = "Geometry shaders are not yet supported.";
const char* const ES_CanNotDebug_HullShader = "Hull shaders are not yet supported.";
const char* const ES_CanNotDebug_DomainShader = "Domain shaders are not yet supported.";
// Takes one C string: with "foo" it becomes "IL instruction foo is not yet supported."
const char* const ES_CanNotDebug_UnsupportedOp = "IL instruction %s is not yet supported.";
const char* const ES_CanNotDebug_InvalidShader = "Invalid shader.";
const char* const ES_CanNotDebug_InsufficientFreeTempRegisters =
    "There are insufficient free temp registers.";
const char* const ES_CanNotDebug_InsufficientFreeUAVs = "There are insufficient free UAVs.";
const char* const ES_CanNotDebug_HLSLInstrumentation =
    "Can not debug this shader in HLSL mode - can not parse instrumentation.";
const char* const ES_CanNotDebug_DynamicLinkage = "Dynamic linkage is not supported.";
const char* const ES_CanNotDebug_PixelShaderUAVs =
    "Pixel shaders with Unordered Access Views are not supported.";
const char* const ES_CanNotDebug_AtomicOps = "Immediate atomic operations (%s) are not supported.";
const char* const ES_CanNotDebug_OutOfMemory = "Out of memory.";
const char* const ES_CanNotDebug_NullCLParameter =
    "Buffer or image parameters set to a NULL handle are not supported.\n"
    "Please replace (cl_mem)0 with a dummy buffer or image to proceed.";
// The four stage texts equal the debug ones word for word but are separate constants, so rewording
// one set leaves the other as it was.
const char* const ES_CanNotProfile_VertexShader = "Vertex shaders are not yet supported.";
const char* const ES_CanNotProfile_GeometryShader = "Geometry shaders are not yet supported.";
const char* const ES_CanNotProfile_HullShader = "Hull shaders are not yet supported.";
const char* const ES_CanNotProfile_DomainShader = "Domain shaders are not yet supported.";
const char* const ES_CanNotProfile_UnknownShader = "Unknown shader type.";

} // namespace NEB_ShaderDebugger
