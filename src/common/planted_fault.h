#pragma once

// 1 only in the build that CI's fuzz canary makes (-DNMEACLOCK_PLANTED_FAULT
// with the fuzz targets): a few known faults are then built into the code,
// and each fuzz target must find one within its time budget, or it has
// stopped comparing what it should. 0 in every other build.
#ifdef NMEACLOCK_PLANTED_FAULT
inline constexpr int kPlantedFault = 1;
#else
inline constexpr int kPlantedFault = 0;
#endif
