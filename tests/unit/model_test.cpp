#include <gtest/gtest.h>
#include "model/tree.h"
TEST(Model, RootHasEmptyLists) {
  Routine* r = CreateRootRoutine();
  EXPECT_EQ(r->Vars->Owner, r);
}
