#pragma once
// Whole-file reads and writes for tests that prepare or inspect files.
#include <string>

// Replaces the file's content with Bytes; throws when it cannot.
void WriteFile(const std::string& Path, const std::string& Bytes);
// The file's bytes, or "" when it cannot be read.
std::string ReadFile(const std::string& Path);
// Moves a file's modification time a second on, as an edit would (the size stays).
void Touch(const std::string& Path);
