#include "TestEnvironment.h"

#include <cstdlib>

void SetTestEnvironmentVariable(const char* Name, const char* Value, bool Replace)
{
    // The C runtime's own copy is what getenv reads.
    if (Replace || std::getenv(Name) == nullptr)
        _putenv_s(Name, Value);
}
