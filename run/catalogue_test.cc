/*
 * Guards the length of MSG_MONTHS: twelve abbreviations of three characters.
 */
#include "run/catalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(Catalogue, MonthsHoldTwelveAbbreviations) { EXPECT_EQ(std::strlen(MSG_MONTHS), 36u); }
