#pragma once
// Pins a settings table to rows written out in a test: keys, defaults, ranges and rules as the
// settings file has always had them, so that a change to a table shows as a failing row.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "common/setting_table.h"

namespace settingtest {

struct Row {
  std::string key;
  int default_value, min, max;
  SettingRule rule;
};

template <class Record, class Value, size_t N>
void expect_rows(const SettingKey<Record, Value> (&table)[N], const std::vector<Row>& rows) {
  ASSERT_EQ(N, rows.size());
  for (size_t i = 0; i < N; ++i) {
    SCOPED_TRACE(rows[i].key);
    EXPECT_EQ(table[i].key, rows[i].key);
    EXPECT_EQ(table[i].default_value, rows[i].default_value);
    EXPECT_EQ(table[i].min, rows[i].min);
    EXPECT_EQ(table[i].max, rows[i].max);
    EXPECT_EQ(table[i].rule, rows[i].rule);
  }
}

// The record's own initial values are the table's defaults.
template <class Record, class Value, size_t N>
void expect_record_defaults(const SettingKey<Record, Value> (&table)[N]) {
  const Record fresh{};
  for (const SettingKey<Record, Value>& k : table) EXPECT_EQ(fresh.*k.member, k.default_value) << k.key;
}

}  // namespace settingtest
