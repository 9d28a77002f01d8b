// The check form of Common, which lies below the framework log: a failed check is written to standard error
// and the caller goes on with its failure result. Every check here guards input that can come from outside
// (device data, descriptions built from an application's arguments), so none of them stops a debug build.
#pragma once

namespace ShaderUtils
{

// Writes "Assert:   <function>(): <text>" and a line break to standard error; the text is data, not a format.
void ReportFailedCheck(const char* szFunction, const char* szText);

} // namespace ShaderUtils

// Evaluates to the condition; reports its source text when it is false.
#define SU_CHECK(cond) ((cond) ? true : (ShaderUtils::ReportFailedCheck(__func__, #cond), false))
