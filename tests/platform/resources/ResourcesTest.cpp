#include <gtest/gtest.h>

#include <string>

#include "platform/resources/Resources.h"
#include "SourceFile.h"

// The bytes must come back exactly as the files hold them: NUL, 0x80..0xFF, newlines, UTF-8.
TEST(FindResource, ReturnsTheEmbeddedBytesOfEachFile)
{
    struct TCase
    {
        const char* Name;
        const char* File;
    };
    const TCase Cases[] = {
        {"GREETING", "tests/platform/resources/data/Greeting.txt"},
        {"ALLBYTES", "tests/platform/resources/data/AllBytes.bin"},
        {"EMPTY", "tests/platform/resources/data/Empty.txt"},
    };
    for (const TCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        const std::string Expected = ReadSourceFile(Case.File);
        const auto Found = FindResource(Case.Name);
        ASSERT_TRUE(Found.has_value());
        EXPECT_EQ(std::string(*Found), Expected);
    }
    ASSERT_EQ(FindResource("ALLBYTES")->size(), 512u);
    EXPECT_EQ(FindResource("ALLBYTES")->front(), '\0');
}

// A text resource can be handed to C-string code: a NUL follows the bytes, outside the size.
TEST(FindResource, TextIsFollowedByANul)
{
    const auto Found = FindResource("GREETING");
    ASSERT_TRUE(Found.has_value());
    EXPECT_EQ(Found->data()[Found->size()], '\0');
}

TEST(FindResource, MissesNamesThatWereNotEmbedded)
{
    for (const char* Name : {"MAINICON", "", "GREETIN", "GREETINGS", "greeting", "EMPTY "})
    {
        SCOPED_TRACE(Name);
        EXPECT_FALSE(FindResource(Name).has_value());
    }
}
