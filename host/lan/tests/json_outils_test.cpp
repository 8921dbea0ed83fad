/*
 * Checks that isoDepuisMs turns epoch milliseconds into UTC ISO text, including a negative offset,
 * a leap day, 2100 and the last millisecond of 9999.
 */
#include <gtest/gtest.h>

#include "lan/json_outils.h"

TEST(IsoDepuisMs, CalendrierUtc) {
  struct Cas {
    std::int64_t ms;
    const char* iso;
  };
  for (const auto& c :
       {Cas{0, "1970-01-01T00:00:00.000Z"}, Cas{1700000000123, "2023-11-14T22:13:20.123Z"},
        Cas{-1, "1969-12-31T23:59:59.999Z"}, Cas{951782400000, "2000-02-29T00:00:00.000Z"},
        Cas{4102444800000, "2100-01-01T00:00:00.000Z"}, Cas{253402300799999, "9999-12-31T23:59:59.999Z"}}) {
    EXPECT_EQ(vestra::lan::isoDepuisMs(c.ms), c.iso) << c.ms;
  }
}
