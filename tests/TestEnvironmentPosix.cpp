/*
 * Sets the variable through setenv, with Replace as its overwrite flag.
 */
#include "TestEnvironment.h"

#include <cstdlib>

void SetTestEnvironmentVariable(const char* Name, const char* Value, bool Replace)
{
    setenv(Name, Value, Replace ? 1 : 0);
}
