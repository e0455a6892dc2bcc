#include "race/schema.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace korax::base;
using namespace korax::race;

TEST(Schema, KeyValuesTakeTheFormOfTheVersion) {
    EXPECT_EQ(keyValue(2, 17), Value::int32(17));
    EXPECT_EQ(keyValue(2, -3), Value::int32(-3));
    EXPECT_EQ(keyValue(2, 5'000'000'000), Value::int64(5'000'000'000));
    EXPECT_EQ(keyValue(1, 17), Value::text(QStringLiteral(" 17")));
    EXPECT_EQ(keyValue(1, 0), Value::text(QStringLiteral(" 0")));
    EXPECT_EQ(keyValue(1, -3), Value::text(QStringLiteral("-3")));
}
