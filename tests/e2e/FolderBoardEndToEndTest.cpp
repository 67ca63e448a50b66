// End to end: `soundboard --board DIR` on bad input. Each case gives a clear message or a working
// board, never a crash, and never a write into the person's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "E2eSupport.h"
#include "support/SoundFolder.h"

namespace {

namespace fs = std::filesystem;

// One shell word holding `text` exactly, whatever it holds.
std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct BoardCase {
  const char* what;
  std::function<fs::path(const fs::path& scratch)> make;  // answers the folder to give --board
  int exitCode;
  std::string logged;  // part of the output
  std::string shown;   // a text on the screen at the end, or empty
};

const BoardCase kBoardCases[] = {
    {"a folder that does not exist", [](const fs::path& s) { return s / "missing"; }, 2, "does not exist", ""},
    {"a file instead of a folder",
     [](const fs::path& s) {
       testsupport::WriteTone(s / "tone.wav", testsupport::kWav);
       return s / "tone.wav";
     },
     2, "tone.wav is not a folder", ""},
    {"an empty folder",
     [](const fs::path& s) {
       fs::create_directories(s / "empty");
       return s / "empty";
     },
     0, "0 sounds in 0 tabs", "No sounds in empty yet"},
    {"a file that is not audio",
     [](const fs::path& s) {
       testsupport::MakeSmallBoard(s / "board");
       testsupport::WriteText(s / "board" / "notes.txt", "a list of sounds");
       return s / "board";
     },
     0, "skipped notes.txt: cannot decode audio clip", "air horn"},
    {"names with any characters",
     [](const fs::path& s) {
       const fs::path folder = s / "-odd 'board' \"é\"";
       fs::create_directories(folder / "Sub 'tab'");
       for (const char* name : {"-dash.wav", "\"quoted\".wav", "it's here.wav", "ünïcödé.flac", "pipe|name.wav"})
         testsupport::WriteTone(folder / name, testsupport::kWav, 0.05);
       testsupport::WriteTone(folder / "Sub 'tab'" / "--.wav", testsupport::kWav, 0.05);
       return folder;
     },
     0, "6 sounds in 2 tabs", "ünïcödé"},
    {"a symbolic link loop",
     [](const fs::path& s) {
       testsupport::MakeSmallBoard(s / "board");
       fs::create_directory_symlink("loop", s / "board" / "loop");
       fs::create_directory_symlink("..", s / "board" / "Drums" / "up");
       return s / "board";
     },
     0, "skipped loop: cannot be read: Too many levels of symbolic links", "2 bell"},
};

// Runs the binary on the case's folder with a fresh user's folders; checks the exit code, the
// log and that the folder is as it was.
void RunCase(const BoardCase& c) {
  SCOPED_TRACE(c.what);
  const testsupport::TempDir dir;
  const auto& scratch = dir.path();
  fs::create_directories(scratch / "user");
  const auto folder = c.make(scratch / "user");
  const auto before = testsupport::FolderSnapshot(scratch / "user");
  const auto script = scratch / "run.txt";
  std::ofstream(script) << "wait 0.2\ntap \"Continue\"\nwait 0.5\n"
                        << (c.shown.empty() ? "" : "expect \"" + c.shown + "\"\n") << "quit\n";
  const auto run =
      e2e::Run(scratch, "--headless --seed 1 --ads-config none --data-dir " + ShellQuoted((scratch / "data").string()) +
                            " --script " + ShellQuoted(script.string()) + " --board=" + ShellQuoted(folder.string()));
  EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
  EXPECT_NE(run.output.find(c.logged), std::string::npos) << run.output;
  EXPECT_EQ(testsupport::FolderSnapshot(scratch / "user"), before);
}

TEST(FolderBoardEndToEndTest, BadInputGivesAMessageOrAWorkingBoardAndNothingIsWrittenIntoTheFolder) {
  for (const auto& c : kBoardCases) RunCase(c);
}

// Apart from the table, so that it runs beside the other tests.
TEST(FolderBoardEndToEndTest, TenThousandFilesGiveAWorkingBoard) {
  RunCase({"10,000 files",
           [](const fs::path& s) {
             fs::create_directories(s / "many");
             for (int i = 0; i < 10000; ++i)
               testsupport::WriteTone(s / "many" / ("clip " + std::to_string(i) + ".wav"), testsupport::kWav, 0.002);
             return s / "many";
           },
           0, "10000 sounds in 1 tab", "clip 0"});
}

}  // namespace
