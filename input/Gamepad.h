#pragma once
// Pad 0 read into the input record: its buttons, triggers and sticks become
// key states and the values every action carries.
//
// Only a new packet is read: without a pad, or with the packet already seen,
// every pad value and pad key stays as it was. A button, trigger or stick is
// pressed when it leaves rest and released when it returns to rest after it
// was seen held, so a press and release that both fall between two packets
// read by the system are not seen. Deltas are previous minus current.
#include <cstdint>

#include "platform/pad/XInput.h"

namespace Thornwick {

struct InputState;

// Triggers: byte x 1/255. Sticks: axis x 1/32767, each axis 0 within the
// left thumb's dead zone, 7849/32767, on either side (all four axes).
inline constexpr float kTriggerScale = 1.0f / 255.0f;
inline constexpr float kThumbScale = 1.0f / 32767.0f;
inline constexpr float kThumbDeadZone = 7849.0f / 32767.0f;
// A left-stick direction key is pressed when the stick leaves rest already
// past this on that axis.
inline constexpr float kStickDirection = 0.5f;

// Reads user 0 of `pad` into `input` when it has a packet other than
// `lastPacket`, which then becomes that packet. True when it read one.
bool readGamepad(pad::XInput& pad, std::uint32_t& lastPacket, InputState& input);

}  // namespace Thornwick
