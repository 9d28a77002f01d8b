// Generated programs as Direct3D 10/11 shader containers, for the measure against the reference trace.
#pragma once

#include "DXXProgramEmitter.h"
#include "DXXTestPrograms.h"

namespace DXXTest
{

// The emitted program in a container with resource definitions and both signatures, its checksum computed.
Bytes GeneratedContainer(const QuillonTest::DXXShaderTokens& shader);

} // namespace DXXTest
