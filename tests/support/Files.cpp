/*
 * Handles whole files in binary mode, so bytes pass through with no newline translation, and
 * shifts timestamps without rewriting content.
 */
#include "support/Files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

void WriteFile(const std::string& Path, const std::string& Bytes)
{
    std::ofstream File(Path, std::ios::binary | std::ios::trunc);
    File << Bytes;
    if (!File)
        throw std::runtime_error("cannot write " + Path);
}

std::string ReadFile(const std::string& Path)
{
    std::ifstream File(Path, std::ios::binary);
    std::ostringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

void Touch(const std::string& Path)
{
    struct stat Info{};
    ASSERT_EQ(stat(Path.c_str(), &Info), 0) << Path;
    // utimensat sets both times, so the access time goes back as read; a modification time of 100
    // s becomes 101 s.
    timespec Times[2] = {Info.st_atim, Info.st_mtim};
    Times[1].tv_sec += 1;
    ASSERT_EQ(utimensat(AT_FDCWD, Path.c_str(), Times, 0), 0) << Path;
}
