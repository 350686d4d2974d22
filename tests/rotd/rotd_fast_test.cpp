#include <gtest/gtest.h>
TEST(RotdFast, Placeholder) { SUCCEED(); }
