/*
 * Checks that both exports resolve and that a lower-case request code comes back in upper case
 * with status 0.
 */
#include <gtest/gtest.h>

#include "wine_support.h"

TEST(Exports, EntryAndWindowProcedureByName) {
  const Module& module = LoadModule();
  EXPECT_NE(module.entry, nullptr);
  EXPECT_NE(module.windowProc, nullptr);
  Block block("resz");
  module.entry(nullptr, block.bytes, nullptr);
  EXPECT_EQ(block.code(), "RESZ");
  EXPECT_EQ(block.status(), 0u);
}
