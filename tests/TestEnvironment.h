#pragma once
// Sets a variable of the test process's environment; an existing value stays unless Replace.
void SetTestEnvironmentVariable(const char* Name, const char* Value, bool Replace);
