#pragma once
// The switch of the fast picture converters (TYuv420ToBgr, TBgrToYuv420):
// on unless a test turns it off to compare them with the scaler's own work.
namespace quorvia {

void SetFastConversionEnabled(bool on);
bool FastConversionEnabled();

}  // namespace quorvia
