// Generated programs as Direct3D 10/11 shader containers, for the measure against the reference trace.
#pragma once

#include "DXXProgramEmitter.h"
#include "DXXTestPrograms.h"

namespace DXXTest
{

// The emitted program in a container with resource definitions and both signatures, its checksum computed.
// A program whose version token names model 4 (for Direct3D 10) is in the older program chunk.
Bytes GeneratedContainer(const QuillonTest::DXXShaderTokens& shader);

} // namespace DXXTest
