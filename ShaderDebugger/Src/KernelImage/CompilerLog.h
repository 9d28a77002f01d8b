#pragma once

// Where the compiler library's messages go during a compilation. The Windows build shows them on standard
// output; the Linux builds pass no log function (null).

#include "DynamicLibraryModule/PXCInterface.h"

pxcLogFunction CompilerLogFunction();
