// Cases of a parameterised suite carry their name first; it names the test
// and stands for the case in failure messages, instead of a byte dump.
//
//   struct OpenCase : NamedCase { const char* clip; unsigned status; };
//   INSTANTIATE_TEST_SUITE_P(Open, OpenTest, ::testing::Values(
//       OpenCase{{"Missing"}, "gone.avi", 3}), CaseName<OpenCase>);
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

struct NamedCase {
  const char* name;
};

// What GoogleTest prints for a case: its name.
inline std::ostream& operator<<(std::ostream& out, const NamedCase& c) { return out << c.name; }

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}
