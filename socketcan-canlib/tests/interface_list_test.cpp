// The channel list from VELMORA_SOCKETCAN_INTERFACES.
#include "interface_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(InterfaceList, Parsing) {
  struct Case {
    const char* text;
    bool valid;
    std::vector<std::string> names;
  };
  // Blanks around a name are trimmed and the order is kept. Fifteen characters is the limit
  // because IF_NAMESIZE also counts the terminator. Any empty element fails, and a failure leaves
  // count at 0.
  const Case cases[] = {
      {"can0", true, {"can0"}},
      {"can0,vcan1", true, {"can0", "vcan1"}},
      {" can0 ,\tvcan1 ", true, {"can0", "vcan1"}},
      {"vcan1,can0", true, {"vcan1", "can0"}},
      {"abcdefghijklmno", true, {"abcdefghijklmno"}},  // 15 characters: the longest name
      {"abcdefghijklmnop", false, {}},
      {"", false, {}},
      {"can0,", false, {}},
      {",can0", false, {}},
      {"can0,,can1", false, {}},
      {"   ", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    socketcan::InterfaceList list;
    EXPECT_EQ(c.valid, socketcan::parseInterfaceList(c.text, &list));
    ASSERT_EQ(static_cast<int>(c.names.size()), list.count);
    for (int i = 0; i < list.count; ++i) EXPECT_EQ(c.names[i], list.names[i]);
  }
}

TEST(InterfaceList, AtMostTheLimit) {
  std::string text = "c0";
  // Builds "c0,c1,...,c31", exactly kMaxListedInterfaces names. Appending one more must fail and
  // empty the list.
  for (int i = 1; i < socketcan::kMaxListedInterfaces; ++i) text += ",c" + std::to_string(i);
  socketcan::InterfaceList list;
  EXPECT_TRUE(socketcan::parseInterfaceList(text.c_str(), &list));
  EXPECT_EQ(socketcan::kMaxListedInterfaces, list.count);
  text += ",one-more";
  EXPECT_FALSE(socketcan::parseInterfaceList(text.c_str(), &list));
  EXPECT_EQ(0, list.count);
}

}  // namespace
