/*
 * Holds the process-wide switch in an atomic, on by default, which any thread may set or read.
 */
#include "media/FastConversion.h"

#include <atomic>

namespace quorvia {

namespace {
std::atomic<bool> gEnabled{true};
}  // namespace

void SetFastConversionEnabled(bool on) { gEnabled = on; }

bool FastConversionEnabled() { return gEnabled; }

}  // namespace quorvia
