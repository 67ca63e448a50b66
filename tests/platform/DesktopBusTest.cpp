// The session bus as a source of the I/O loop, against a bus daemon of the test's own: a call's
// reply and another client's signal reach their handlers on the loop's thread, a proxy ends there
// too, and without a bus there is none, said once. The bus is found through the environment, so
// each test's client side runs in a child of this test binary.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/DesktopBus.h"
#include "support/LogCapture.h"
#include "support/PrivateSessionBus.h"
#include "support/TempDir.h"
#include "support/TestInChild.h"
#include "support/WaitFor.h"

namespace {

using testsupport::InTestChild;

constexpr const char* kPath = "/test/Pinger";
constexpr const char* kInterface = "test.Pinger";

void CallsAndSignalsReachTheLoopsThread() {
  engine::IoLoop loop;
  auto bus = engine::DesktopBus::ConnectSession(loop);
  ASSERT_NE(bus, nullptr);
  const std::string ours = bus->uniqueName();

  std::mutex mutex;
  std::vector<std::string> names;
  std::vector<std::string> pings;
  std::atomic<bool> replyOnLoop{false}, signalOnLoop{false};
  // Another client of the bus, used from this thread alone: it sends the signal below.
  auto other = sdbus::createSessionBusConnection();
  const std::string sender = other->getUniqueName();
  std::unique_ptr<sdbus::IProxy> daemon, pinger;
  bus->Run([&](sdbus::IConnection& connection) {
    daemon = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    daemon->callMethodAsync("ListNames")
        .onInterface("org.freedesktop.DBus")
        .uponReplyInvoke([&](const sdbus::Error* error, const std::vector<std::string>& listed) {
          replyOnLoop = loop.OnLoopThread();
          const std::lock_guard lock(mutex);
          if (!error) names = listed;
        });
    pinger = sdbus::createProxy(connection, sender, kPath);
    pinger->uponSignal("Ping").onInterface(kInterface).call([&](const std::string& text) {
      signalOnLoop = loop.OnLoopThread();
      const std::lock_guard lock(mutex);
      pings.push_back(text);
    });
    pinger->finishRegistration();
  });
  EXPECT_TRUE(testsupport::WaitFor(
      [&] {
        const std::lock_guard lock(mutex);
        return !names.empty();
      },
      30));
  {
    const std::lock_guard lock(mutex);
    EXPECT_NE(std::find(names.begin(), names.end(), ours), names.end()) << "the daemon does not list " << ours;
  }
  EXPECT_TRUE(replyOnLoop);

  auto object = sdbus::createObject(*other, kPath);
  object->registerSignal(kInterface, "Ping", "s");
  object->finishRegistration();
  // The first ping may go out before the match is in place; send until one arrives.
  EXPECT_TRUE(testsupport::WaitFor(
      [&] {
        object->emitSignal("Ping").onInterface(kInterface).withArguments(std::string("hello"));
        const std::lock_guard lock(mutex);
        return !pings.empty();
      },
      30));
  EXPECT_TRUE(signalOnLoop);
  {
    const std::lock_guard lock(mutex);
    ASSERT_FALSE(pings.empty());
    EXPECT_EQ(pings.front(), "hello");
  }
  bus->RunAndWait([&](sdbus::IConnection&) {
    daemon.reset();
    pinger.reset();
  });
  EXPECT_EQ(daemon, nullptr);
}

TEST(DesktopBusTest, CallsAndSignalsReachTheLoopsThread) {
  if (InTestChild()) return CallsAndSignalsReachTheLoopsThread();
  if (!testsupport::PrivateSessionBus::Installed()) GTEST_SKIP() << "dbus-daemon is needed (scripts/install-deps)";
  testsupport::TempDir dir(testsupport::TempName::Short);
  testsupport::PrivateSessionBus bus(dir.path() / "bus");
  ASSERT_FALSE(bus.address().empty()) << bus.log();
  testsupport::RunTestInChild(dir.path() / "client", bus.Env());
}

TEST(DesktopBusTest, WithoutABusThereIsNoneAndTheLogSaysSoOnce) {
  if (InTestChild()) {
    const testsupport::LogCapture capture;
    engine::IoLoop loop;
    EXPECT_EQ(engine::DesktopBus::ConnectSession(loop), nullptr);
    int said = 0;
    for (const auto& line : engine::Log::Captured()) said += line.text.find("desktop bus: no session bus") == 0;
    EXPECT_EQ(said, 1);
    return;
  }
  testsupport::TempDir dir(testsupport::TempName::Short);
  // A named socket that no daemon listens on, as after a session bus has gone.
  testsupport::RunTestInChild(dir.path(),
                              {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir.path() / "none").string()}});
}

}  // namespace
