// The D-Bus messages the accessibility switch makes ahead of time, read
// back by GLib's D-Bus implementation, and the bus addresses it connects to.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

#include "platform/desktop/DBusWire.h"

namespace {

struct TUnref {
  void operator()(void* object) const { g_object_unref(object); }
};

std::unique_ptr<GDBusMessage, TUnref> Read(const std::string& bytes) {
  GError* error = nullptr;
  GDBusMessage* message = g_dbus_message_new_from_blob(reinterpret_cast<guchar*>(const_cast<char*>(bytes.data())),
                                                       bytes.size(), G_DBUS_CAPABILITY_FLAGS_NONE, &error);
  if (error) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
  }
  return std::unique_ptr<GDBusMessage, TUnref>(message);
}

TEST(DBusWire, MethodCallsReadBackAsMade) {
  for (bool value : {false, true}) {
    std::string call = DBusMethodCall(7, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                                      "ssv", DBusSetBooleanBody("org.a11y.Status", "IsEnabled", value));
    auto message = Read(call);
    ASSERT_TRUE(message);
    EXPECT_EQ(g_dbus_message_get_message_type(message.get()), G_DBUS_MESSAGE_TYPE_METHOD_CALL);
    EXPECT_EQ(g_dbus_message_get_serial(message.get()), 7u);
    EXPECT_STREQ(g_dbus_message_get_destination(message.get()), "org.a11y.Bus");
    EXPECT_STREQ(g_dbus_message_get_path(message.get()), "/org/a11y/bus");
    EXPECT_STREQ(g_dbus_message_get_interface(message.get()), "org.freedesktop.DBus.Properties");
    EXPECT_STREQ(g_dbus_message_get_member(message.get()), "Set");
    GVariant* body = g_dbus_message_get_body(message.get());
    ASSERT_NE(body, nullptr);
    const gchar *interface = nullptr, *property = nullptr;
    GVariant* boxed = nullptr;
    g_variant_get(body, "(&s&sv)", &interface, &property, &boxed);
    EXPECT_STREQ(interface, "org.a11y.Status");
    EXPECT_STREQ(property, "IsEnabled");
    ASSERT_TRUE(g_variant_is_of_type(boxed, G_VARIANT_TYPE_BOOLEAN));
    EXPECT_EQ(g_variant_get_boolean(boxed) != FALSE, value);
    g_variant_unref(boxed);
  }
  auto hello =
      Read(DBusMethodCall(1, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello"));
  ASSERT_TRUE(hello);
  EXPECT_STREQ(g_dbus_message_get_member(hello.get()), "Hello");
  EXPECT_EQ(g_dbus_message_get_body(hello.get()), nullptr);
}

TEST(DBusWire, UnixAddressesAreParsed) {
  struct {
    const char* Address;
    std::optional<std::string> Path;  // an abstract name with its leading zero byte
  } cases[] = {
      {"unix:path=/run/user/1000/bus", "/run/user/1000/bus"},
      {"unix:path=/tmp/dbus-pGov,guid=fc26", "/tmp/dbus-pGov"},
      {"unix:abstract=/tmp/dbus-x,guid=1", std::string("\0/tmp/dbus-x", 12)},
      {"unix:guid=1,path=/tmp/a%2cb", "/tmp/a,b"},
      {"tcp:host=localhost,port=1;unix:path=/tmp/second", "/tmp/second"},
      {"unix:path=/tmp/bad%zz", std::nullopt},
      {"unix:path=/tmp/cut%2", std::nullopt},
      {"unix:tmpdir=/tmp", std::nullopt},
      {"tcp:host=localhost,port=1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto parsed = ParseDBusUnixAddress(c.Address);
    ASSERT_EQ(parsed.has_value(), c.Path.has_value()) << c.Address;
    if (!parsed) continue;
    EXPECT_EQ(parsed->Address.sun_family, AF_UNIX);
    const size_t length = parsed->Length - offsetof(sockaddr_un, sun_path);
    std::string path(parsed->Address.sun_path, length);
    if (!path.empty() && path[0] != '\0') path.pop_back();  // the terminating zero of a file's path
    EXPECT_EQ(path, *c.Path) << c.Address;
  }
  EXPECT_FALSE(ParseDBusUnixAddress("unix:path=/" + std::string(200, 'a'))) << "longer than a socket's path";
}

}  // namespace
