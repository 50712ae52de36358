#pragma once
// Shared set-up of the prober tests: the engine's libraries bound once, and a
// capture of what a prober reports through the logger.
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "media/Loader.h"
#include "media/Logger.h"
#include "support/LogCapture.h"

namespace quorvia::test {

class ProbeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FFLoader().Load(EngineLibraries())) << FFLoader().LastError(); }
};

}  // namespace quorvia::test
