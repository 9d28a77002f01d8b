#include "Settings.h"

#include "Control/StandInControl.h"

#include <new>

using namespace StandIn::CL;

extern "C"
{

    int standinConfigure(const char* settings)
    {
        try
        {
            return settings != nullptr && ApplySettings(settings) ? 0 : -1;
        }
        catch (...)
        {
            return -1;
        }
    }

    void standinResetConfiguration(void)
    {
        try
        {
            ResetSettings();
        }
        catch (...)
        {
        }
    }

    unsigned long long standinCount(const char* counter)
    {
        try
        {
            return counter != nullptr ? ReadCounter(counter) : 0;
        }
        catch (...)
        {
            return 0;
        }
    }

} // extern "C"
