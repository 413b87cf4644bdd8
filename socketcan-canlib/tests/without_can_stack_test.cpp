// What the library answers before any CAN socket is involved, as on a machine without CAN.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "canlib.h"

namespace {

TEST(WithoutCanStack, Answers) {
  // Before canInitializeLibrary, as CANlib.
  EXPECT_EQ(canERR_NOTINITIALIZED, canOpenChannel(0, 0));
  canInitializeLibrary();
  // Once initialised, the unknown flag 0x1 is refused with canERR_PARAM rather than
  // canERR_NOTFOUND.
  EXPECT_EQ(canERR_PARAM, canOpenChannel(0, 0x1));  // an unknown flag
  setenv("VELMORA_SOCKETCAN_INTERFACES", "nosuchcan9", 1);
  // Initialising again rereads the variable. Channel 0 names a missing interface and channel 1
  // lies past the one-entry list; both are not found.
  canInitializeLibrary();
  EXPECT_EQ(canERR_NOTFOUND, canOpenChannel(0, 0));
  EXPECT_EQ(canERR_NOTFOUND, canOpenChannel(1, 0));
  unsetenv("VELMORA_SOCKETCAN_INTERFACES");
  canInitializeLibrary();
  EXPECT_EQ(canERR_NOTFOUND, canOpenChannel(-1, 0));

  uint8_t data[1] = {};
  // No channel was ever opened, so every handle, in range or not, is invalid for each call.
  for (CanHandle handle : {-1, 0, 127, 128}) {
    SCOPED_TRACE(handle);
    EXPECT_EQ(canERR_INVHANDLE, canWrite(handle, 1, data, 1, canMSG_STD));
    EXPECT_EQ(canERR_INVHANDLE, canWriteSync(handle, 0));
    EXPECT_EQ(canERR_INVHANDLE, canRead(handle, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(canERR_INVHANDLE, canSetBusParams(handle, canBITRATE_500K, 0, 0, 0, 0, 0));
    EXPECT_EQ(canERR_INVHANDLE, canBusOn(handle));
    EXPECT_EQ(canERR_INVHANDLE, canClose(handle));
  }
  char text[64];
  // Error text needs no handle or initialised channel.
  EXPECT_EQ(canOK, canGetErrorText(canERR_TXBUFOFL, text, sizeof text));
  EXPECT_STREQ("Transmit buffer overflow", text);
}

}  // namespace
