// Checks of an incoming driver devmode's private part against this driver's
// model family, ahead of a merge.
#pragma once

#include <cstdint>

// 1 when the private part of the 1236-byte driver devmode carries this
// family's model id, private size, machine id and driver type (the data
// version is not compared); 0 otherwise and for no devmode.
int DevmodeIsPrivateUsable(const uint8_t* devmode);
