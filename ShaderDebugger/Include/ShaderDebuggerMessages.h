// The framework's table of user-facing error texts. Two are printf formats with one "%s" each
// (ES_CanNotDebug_UnsupportedOp: the IL instruction; ES_CanNotDebug_AtomicOps: the atomic operation).
#pragma once

namespace NEB_ShaderDebugger
{

extern const char* const ES_CanNotDebug_VertexShader;
extern const char* const ES_CanNotDebug_GeometryShader;
extern const char* const ES_CanNotDebug_HullShader;
extern const char* const ES_CanNotDebug_DomainShader;
extern const char* const ES_CanNotDebug_UnsupportedOp;
extern const char* const ES_CanNotDebug_InvalidShader;
extern const char* const ES_CanNotDebug_InsufficientFreeTempRegisters;
extern const char* const ES_CanNotDebug_InsufficientFreeUAVs;
extern const char* const ES_CanNotDebug_HLSLInstrumentation;
extern const char* const ES_CanNotDebug_DynamicLinkage;
extern const char* const ES_CanNotDebug_PixelShaderUAVs;
extern const char* const ES_CanNotDebug_AtomicOps;
extern const char* const ES_CanNotDebug_OutOfMemory;
extern const char* const ES_CanNotDebug_NullCLParameter;
extern const char* const ES_CanNotProfile_VertexShader;
extern const char* const ES_CanNotProfile_GeometryShader;
extern const char* const ES_CanNotProfile_HullShader;
extern const char* const ES_CanNotProfile_DomainShader;
extern const char* const ES_CanNotProfile_UnknownShader;

} // namespace NEB_ShaderDebugger
