#pragma once
// Angle constants in single precision, and a 6x6 identity. The values are
// the float results of the original computations, so that anything built on
// them matches to the bit.

namespace Thornwick {

constexpr float kTwoPi = 6.2831855f;
constexpr float kDegreesToRadians = kTwoPi * (1.0f / 360.0f);  // 0.017453294
constexpr float kRadiansToDegrees = 360.0f / kTwoPi;           // 57.295776

// 1.0 on the diagonal (indices 0, 7, 14, 21, 28, 35), 0 elsewhere.
constexpr float kIdentity6x6[36] = {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                                    0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};

}  // namespace Thornwick
