// The virtual microphone's modules on a fake sound server that keeps a module table: what is
// loaded and in which order, what goes on removal and on a failed creation, which leftovers go
// (a gone owner's) and which stay (a running owner's, anything not ours), and the microphones
// refused because they would feed the board back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "engine/soundserver/VirtualMic.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace {

using engine::ServerDevice;
using engine::ServerModule;
using engine::VirtualMic;
using engine::VirtualMicError;
using engine::VirtualMicOptions;

// Modules as a server keeps them; the sink and source of a null sink or a remapped source appear
// and go with their module. `failOn` makes the load of that module fail.
class FakeServer : public engine::SoundServer {
 public:
  // These two stand for the person's own devices and take indexes 0 and 1, so whatever a test
  // loads later has index 2 or more.
  FakeServer() {
    Add("module-null-sink", "sink_name=speakers");
    Add("module-sine-source", "source_name=mic");
  }

  engine::ServerDefaults Defaults() override { return defaults; }
  std::vector<ServerModule> Modules() override { return modules; }
  std::vector<ServerDevice> Sinks() override {
    // Devices are worked out from the module table at each call, so unloading a module makes its
    // sink and sources vanish with no further bookkeeping.
    std::vector<ServerDevice> sinks;
    for (const auto& m : modules)
      if (m.name == "module-null-sink") sinks.push_back({Arg(m, "sink_name"), "", false, Props(m)});
    return sinks;
  }
  std::vector<ServerDevice> Sources() override {
    std::vector<ServerDevice> sources;
    for (const auto& m : modules) {
      // Only the monitor of a null sink is flagged as one. It carries no properties, so an owner
      // mark shows on the sink but not on its monitor.
      if (m.name == "module-null-sink") sources.push_back({Arg(m, "sink_name") + ".monitor", "", true, {}});
      if (m.name == "module-sine-source" || m.name == "module-remap-source")
        sources.push_back({Arg(m, "source_name"), "", false, Props(m)});
    }
    return sources;
  }
  std::uint32_t LoadModule(const std::string& name, const std::string& argument) override {
    // Thrown before anything is recorded, so a failed load leaves both the table and the load list
    // as they were.
    if (name == failOn) throw engine::SoundServerError(name + " did not load");
    loads.push_back(name);
    return Add(name, argument);
  }
  void UnloadModule(std::uint32_t index) override {
    // The name has to be noted before the erase, while the entry still exists. An unknown index
    // changes nothing.
    for (const auto& m : modules)
      if (m.index == index) unloads.push_back(m.name);
    std::erase_if(modules, [&](const ServerModule& m) { return m.index == index; });
  }

  std::uint32_t Add(const std::string& name, const std::string& argument) {
    modules.push_back({next, name, argument});
    // Indexes only count up and are not reused after an unload, so an old index cannot hit a newer
    // module.
    return next++;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& m : modules) names.push_back(m.name);
    return names;
  }
  // Matches any part of the argument, which is why callers end a value with a space:
  // "sink=speakers " cannot match a longer sink name that begins the same way. The pointer refers
  // into the table and is good only until a module is added or removed.
  const ServerModule* Find(const std::string& name, const std::string& part) const {
    for (const auto& m : modules)
      if (m.name == name && m.argument.find(part) != std::string::npos) return &m;
    return nullptr;
  }

  engine::ServerDefaults defaults{"speakers", "mic"};
  std::vector<ServerModule> modules;
  std::vector<std::string> loads, unloads;
  std::string failOn;

 private:
  static std::string Arg(const ServerModule& m, const std::string& key) {
    const auto at = m.argument.find(key + "=");
    if (at == std::string::npos) return "";
    const auto begin = at + key.size() + 1;
    // The value runs to the next space or to the end. For "sink_name=speakers" begin is 10 and no
    // space follows, so the length is a huge number that substr cuts to the remaining 8
    // characters.
    return m.argument.substr(begin, m.argument.find(' ', begin) - begin);
  }
  static std::map<std::string, std::string> Props(const ServerModule& m) {
    // The owner is taken from the module's argument and shown as a device property, so a board's
    // source can be recognised from the source list too.
    const auto owner = engine::ModuleOwner(m.argument);
    if (owner.empty()) return {};
    return {{VirtualMic::kOwnerProperty, owner}};
  }
  std::uint32_t next = 0;
};

// Owners "1:1" and "2:2" are running, any other has gone.
bool Running(const std::string& owner) { return owner == "1:1" || owner == "2:2"; }

// Running takes the place of a real process check, so tests decide which owners are alive. The
// server is held by the caller and must outlive the microphone, whose destructor unloads modules
// from it.
VirtualMic Make(FakeServer& server, VirtualMicOptions options = {}, const std::string& owner = "1:1") {
  return VirtualMic(server, options, owner, Running);
}

// With the microphone mixed in by the board, the sink takes its four channels: the call's source
// is the second pair, the person's loopback the first, and no loopback carries the microphone.
TEST(VirtualMicTest, MakesTheSinkTheSoundboardSourceAndTheLoopbackAndRemovesThemNewestFirst) {
  struct Case {
    bool micThrough;
    const char* channelMap;  // the board stream's four channels
    const char* sink;
    const char* source;
    const char* loopback;
  } const cases[] = {
      {false, "", "sink_name=soundboard_board rate=48000 channels=2 ",
       "master=soundboard_board.monitor source_name=Soundboard source_properties=",
       "source=soundboard_board.monitor latency_msec=20 source_dont_move=true sink_input_properties="},
      {true, "front-left,front-right,front-center,lfe",
       "channels=4 channel_map=front-left,front-right,front-center,lfe ",
       "master=soundboard_board.monitor source_name=Soundboard master_channel_map=front-center,lfe "
       "channel_map=front-left,front-right remix=no ",
       "source=soundboard_board.monitor channels=2 channel_map=front-left,front-right remix=no latency_msec=20 "},
      {true, "front-left,front-right,rear-left,rear-right",
       "channels=4 channel_map=front-left,front-right,rear-left,rear-right ",
       "master_channel_map=rear-left,rear-right channel_map=front-left,front-right remix=no ",
       "source=soundboard_board.monitor channels=2 channel_map=front-left,front-right remix=no latency_msec=20 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channelMap);
    FakeServer server;
    {
      VirtualMicOptions options;
      options.micThrough = c.micThrough;
      if (c.micThrough) options.boardChannelMap = c.channelMap;
      auto mic = Make(server, options);
      EXPECT_EQ(server.loads, (std::vector<std::string>{"module-null-sink", "module-remap-source", "module-loopback"}));
      EXPECT_NE(server.Find("module-null-sink", c.sink), nullptr);
      EXPECT_NE(server.Find("module-remap-source", c.source), nullptr);
      EXPECT_NE(server.Find("module-loopback", c.loopback), nullptr);
      for (const auto& m : server.modules)
        if (m.index >= 2) {
          EXPECT_EQ(engine::ModuleOwner(m.argument), "1:1") << m.argument;
        }
      EXPECT_EQ(mic.microphone(), c.micThrough ? "mic" : "");
      EXPECT_EQ(mic.boardChannels(), c.micThrough ? 4 : 2);
      EXPECT_EQ(mic.monitorSink(), "speakers");
    }
    EXPECT_EQ(server.unloads, (std::vector<std::string>{"module-loopback", "module-remap-source", "module-null-sink"}));
    EXPECT_EQ(server.Names(), (std::vector<std::string>{"module-null-sink", "module-sine-source"}));
  }
}

// Without a chosen output the monitor names no sink, so that the server keeps it on its default
// as that changes; a chosen one it names and stays on.
TEST(VirtualMicTest, TheMonitorFollowsTheChosenOutputOrTheDefaultOrIsLeftOut) {
  struct Case {
    bool monitor;
    std::string chosen;
    std::string loopback;  // empty: none to the person's output
  };
  const Case cases[] = {{true, "", "source=soundboard_board.monitor latency_msec=20 "},
                        {true, "headphones", "source=soundboard_board.monitor sink=headphones sink_dont_move=true "},
                        {false, "headphones", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen + (c.monitor ? " monitored" : " not monitored"));
    FakeServer server;
    VirtualMicOptions options;
    options.monitor = c.monitor;
    options.monitorSink = c.chosen;
    auto mic = Make(server, options);
    const bool any = std::count(server.loads.begin(), server.loads.end(), "module-loopback") > 0;
    EXPECT_EQ(any, !c.loopback.empty());
    if (!c.loopback.empty()) {
      EXPECT_NE(server.Find("module-loopback", c.loopback), nullptr);
    }
  }
}

// A move makes the monitor again on the new output (none named for the default), one at a time, and
// it still goes with the rest.
TEST(VirtualMicTest, MovingTheMonitorReplacesItsLoopback) {
  FakeServer server;
  {
    auto mic = Make(server);
    const struct {
      std::string to;
      std::string loopback;
      std::string heardOn;
    } moves[] = {{"headphones", "source=soundboard_board.monitor sink=headphones sink_dont_move=true ", "headphones"},
                 {"", "source=soundboard_board.monitor latency_msec=20 ", "speakers"}};
    for (const auto& move : moves) {
      SCOPED_TRACE(move.to);
      mic.MoveMonitor(move.to);
      const auto names = server.Names();
      EXPECT_EQ(std::count(names.begin(), names.end(), "module-loopback"), 1);
      EXPECT_NE(server.Find("module-loopback", move.loopback), nullptr);
      EXPECT_EQ(mic.monitorSink(), move.heardOn);
      EXPECT_EQ(mic.monitorFollowsDefault(), move.to.empty());
    }
  }
  EXPECT_EQ(server.Names(), (std::vector<std::string>{"module-null-sink", "module-sine-source"}));
}

TEST(VirtualMicTest, AGoneOwnersLeftoversGoLoopbacksFirstAndNothingElseIsTouched) {
  FakeServer server;
  // A crashed run's modules (owner 9:9 has gone), oldest first, beside a stranger's loopback.
  server.Add("module-null-sink", "sink_name=soundboard_board sink_properties='soundboard.owner=9:9'");
  server.Add("module-remap-source", "source_name=Soundboard source_properties='soundboard.owner=9:9'");
  server.Add("module-loopback",
             "source=soundboard_board.monitor sink=speakers sink_input_properties='soundboard.owner=9:9'");
  server.Add("module-loopback", "source=mic sink=speakers");

  auto mic = Make(server);
  EXPECT_EQ(mic.leftoversRemoved(), 3);
  EXPECT_EQ(server.unloads, (std::vector<std::string>{"module-loopback", "module-remap-source", "module-null-sink"}));
  EXPECT_NE(server.Find("module-loopback", "source=mic sink=speakers"), nullptr) << "a stranger's module went";
  const auto sources = server.Sources();
  EXPECT_EQ(std::count_if(sources.begin(), sources.end(), [](const ServerDevice& s) { return s.name == "Soundboard"; }),
            1);
}

TEST(VirtualMicTest, ARunningBoardsMicrophoneIsLeftAloneAndRefused) {
  FakeServer server;
  // Kept in a variable so its modules stay loaded during the second attempt; owner 2:2 counts as
  // running.
  auto first = Make(server, {}, "2:2");
  const auto before = server.Names();
  EXPECT_THROW(Make(server, {}, "1:1"), VirtualMicError);
  // The refused attempt must neither clear away the running board's modules nor leave some of its
  // own.
  EXPECT_EQ(server.Names(), before);
}

TEST(VirtualMicTest, RefusesWhatWouldFeedBackOrClashAndLeavesNothingBehind) {
  struct Case {
    const char* what;
    void (*setUp)(FakeServer&);
    bool micThrough;
  };
  const Case cases[] = {
      {"the default source is an output's monitor", [](FakeServer& s) { s.defaults.source = "speakers.monitor"; },
       true},
      {"no default source", [](FakeServer& s) { s.defaults.source = ""; }, true},
      {"the default source is a board's own",
       [](FakeServer& s) {
         s.Add("module-remap-source", "source_name=board2 source_properties='soundboard.owner=2:2'");
         s.defaults.source = "board2";
       },
       true},
      {"a stranger's source is named Soundboard",
       [](FakeServer& s) { s.Add("module-remap-source", "source_name=Soundboard"); }, false},
      {"a module does not load", [](FakeServer& s) { s.failOn = "module-loopback"; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeServer server;
    c.setUp(server);
    const auto before = server.Names();
    VirtualMicOptions options;
    options.micThrough = c.micThrough;
    EXPECT_THROW(Make(server, options), VirtualMicError);
    EXPECT_EQ(server.Names(), before);
  }
}

TEST(VirtualMicTest, OwnerMarksNameTheProcessAndItsStart) {
  struct Case {
    const char* argument;
    const char* owner;
  };
  const Case cases[] = {
      {"sink_name=x sink_properties='device.description=\"A\" soundboard.owner=12:345'", "12:345"},
      {"source_properties='soundboard.owner=7:8 device.class=sound'", "7:8"},
      {"sink_name=speakers", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::ModuleOwner(c.argument), c.owner) << c.argument;

  const auto self = engine::ThisProcessOwner();
  EXPECT_EQ(self.substr(0, self.find(':')), std::to_string(getpid()));
  EXPECT_TRUE(engine::OwnerIsRunning(self));
  // The same id with another start time is another process that got the id later.
  EXPECT_FALSE(engine::OwnerIsRunning(std::to_string(getpid()) + ":1"));
  testsupport::TempDir dir;
  testsupport::ChildProcess child("true", {.scratch = dir.path()});
  ASSERT_EQ(child.Wait(30), 0) << child.Describe();
  EXPECT_FALSE(engine::OwnerIsRunning(std::to_string(child.pid()) + ":1"));
  EXPECT_FALSE(engine::OwnerIsRunning("not-a-process"));
}

}  // namespace
