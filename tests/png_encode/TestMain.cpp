#include <gtest/gtest.h>

#include "EncodeTestSupport.h"

// Every test here needs the codec started (chunk registry, CRC table).
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new TCodecEnvironment);
  return RUN_ALL_TESTS();
}
