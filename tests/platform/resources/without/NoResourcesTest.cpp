#include <gtest/gtest.h>

#include "platform/resources/Resources.h"

// This program embeds nothing, so it links the library's empty default table.
TEST(FindResourceWithoutTable, FindsNothing)
{
    EXPECT_FALSE(FindResource("MAINICON").has_value());
    EXPECT_FALSE(FindResource("").has_value());
}
