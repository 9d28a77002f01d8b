/*
 * Holds the single definition behind the dispatch table's extern declaration.
 */
#include "CLDispatchTableAPI.h"

namespace QuillonAPI
{
OpenCLModule g_CLDispatchTable(OpenCLModule::s_DefaultModuleName);
}
