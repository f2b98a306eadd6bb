/*
 * Sends a lower-case resize request and checks that set-up finishes.
 */
#include "module_fixture.h"

TEST_F(ModuleTest, ResizeCompletesTheSetUp) {
  Block block("resz");
  Call(block);
  EXPECT_EQ(block.code(), "RESZ");
  EXPECT_EQ(block.status(), 0u);
  EXPECT_EQ(qvp::player.setUpFlag, '1');
}
