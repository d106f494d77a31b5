#pragma once
// Reads a file of the source tree; every test program points TUVELKA_SOURCE_DIR at it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

inline std::string SourcePath(const std::string& RelativePath)
{
    const char* Root = std::getenv("TUVELKA_SOURCE_DIR");
    return std::string(Root ? Root : ".") + "/" + RelativePath;
}

inline std::string ReadSourceFile(const std::string& RelativePath)
{
    std::ifstream In(SourcePath(RelativePath), std::ios::binary);
    EXPECT_TRUE(In.good()) << SourcePath(RelativePath) << " cannot be read (is TUVELKA_SOURCE_DIR set?)";
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}
