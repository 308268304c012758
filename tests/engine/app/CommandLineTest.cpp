/*
 * Runs the built program as a separate process and judges it from outside, by exit code, printed
 * text and the files it leaves. Each test works in a temporary folder that holds its content,
 * inputs and player data. The codes checked here are 0 for a good run, 1 for a run that cannot go
 * on or a content check that found problems, 2 for a wrong command line and 3 for faulty content.
 * Refusals are mostly held to a single line of output, counted by its line breaks. Several tests
 * also make sure that stored progress or an input file is unchanged afterwards.
 */
#include "TestSupport.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Result = ShellRun;

/// Runs the program through the shell; `prefix` goes before it (a `cd`, an `env`). Every run is
/// bounded, so a hang shows as exit code 124 instead of a stuck test.
Result RunArcpark(const std::string& args, const std::string& prefix = "") {
    // The prefix stands in front of timeout, so a "cd ... &&" or a variable set there holds for
    // the program too. Arguments reach the shell as written, so a caller quotes what needs it,
    // such as '' for an empty value.
    return RunShell(prefix + " timeout 60 " + std::string(ARCPARK_EXE) + " " + args);
}

// The search goes on one character after each hit, so overlapping hits count: "aa" is found twice
// in "aaa". Callers count line breaks with it to get the number of lines.
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Reads the bytes as they are, without newline conversion. A file that cannot be opened gives an
// empty string, so comparing with known text also shows that the file is there.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(CommandLine, BrokenContentExitsNonZeroNamingTheFault) {
    TempDir dir;
    dir.Write("scenes/broken.json", R"({"objects": [{"components": [{"type": "NoSuchThing"}]}]})");
    Result r = RunArcpark("--headless --frames 1 --content " + dir.Path().string() + " --data-dir " +
                          dir.Path().string() + "/data --scene scenes/broken.json");
    // Content faults have a code of their own, 3, apart from the 2 of a wrong command line. The
    // message joins the file with a JSON pointer to the faulty value, here the type of the first
    // component of the first object.
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(
        r.output.find("scenes/broken.json:/objects/0/components/0/type: unknown component 'NoSuchThing'"),
        std::string::npos)
        << r.output;
}

TEST(CommandLine, HeadlessRunOfASceneFileOutsideContent) {
    TempDir dir;
    dir.Write("mine.json", R"({"objects": [{"name": "A"}]})");
    // The scene is given by its full path and no content folder is named, so the file has to load
    // although it lies outside the one in use.
    Result r = RunArcpark("--headless --frames 3 --data-dir " + dir.Path().string() + "/data --scene " +
                          (dir.Path() / "mine.json").string());
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

// Each wrong command line is refused at once with one line naming the fault and exit code 2.
TEST(CommandLine, WrongCommandLinesAreRefusedWithOneLine) {
    TempDir dir;
    const std::string d = dir.Path().string();
    dir.Write("script.txt", "0.5 down 10 10\n");
    dir.Write("empty/readme.txt", "not content");
    std::filesystem::create_directories(dir.Path() / "folder");
    // Opening a pipe that nobody writes to blocks. A run that opened it before looking at its kind
    // would hang until the time limit and end with 124 instead of 2.
    ASSERT_EQ(::mkfifo((dir.Path() / "pipe").c_str(), 0600), 0);
    const std::string data = " --data-dir " + d + "/data";
    struct Case {
        const char* name;
        std::string args;
        // Part of the expected line, not all of it; the loop checks separately that there is just
        // one line.
        std::string expect;
    };
    const Case cases[] = {
        {"unknown flag", "--headless --no-such-flag",
         "arcpark: The following argument was not expected: --no-such-flag (arcpark --help lists the "
         "options)"},
        {"not a number", "--headless --frames abc", "arcpark: Could not convert: --frames = abc"},
        {"a stray argument", "--headless extra", "was not expected: extra"},
        {"bad window", "--window 12by34", "--window expects WxH"},
        {"level without solve", "--headless --level 2", "--level works only with --solve"},
        {"level zero", "--solve --level 0", "--level counts from 1"},
        {"screenshot headless", "--headless --frames 3 --screenshot " + d + "/a.png",
         "cannot go with --headless"},
        {"screenshot unbounded", "--screenshot " + d + "/a.png",
         "--screenshot needs --frames N or --seconds S"},
        {"seconds not a number", "--headless --seconds nan", "--seconds expects a number of seconds"},
        {"negative frames", "--headless --frames -3", "--frames expects a number of frames"},
        {"missing absolute scene", "--headless --frames 1 --scene /no/such/scene.json",
         "--scene /no/such/scene.json: cannot be read (no such file)"},
        {"empty content folder", "--headless --frames 1 --content " + d + "/empty",
         "holds no scenes/game.json: give the folder that holds scenes/"},
        {"record over the input",
         "--headless --frames 1 --input " + d + "/script.txt --record " + d + "/script.txt",
         "--record and --input name the same file"},
        {"input is a folder", "--headless --frames 1 --input " + d + "/folder",
         "folder: is a folder, not a file"},
        {"input is a device", "--headless --frames 1 --input /dev/zero", "/dev/zero: is a device"},
        {"input is a pipe", "--headless --frames 1 --input " + d + "/pipe",
         "pipe: is a pipe, not a regular file"},
        {"remote settings from a pipe", "--headless --frames 1 --remote-settings " + d + "/pipe",
         "--remote-settings " + d + "/pipe: is a pipe, not a regular file"},
        {"remote settings from a device", "--headless --frames 1 --remote-settings /dev/zero",
         "--remote-settings /dev/zero: is a device, not a regular file"},
        {"missing remote settings", "--headless --frames 1 --remote-settings " + d + "/none.json",
         "none.json: cannot be read (no such file)"},
        {"record to a pipe", "--headless --frames 1 --record " + d + "/pipe",
         "--record " + d + "/pipe: is a pipe, not a regular file"},
        {"record to a device", "--headless --frames 1 --record /dev/full",
         "--record /dev/full: is a device, not a regular file"},
        {"record to a folder", "--headless --frames 1 --record " + d + "/folder", "folder: is a folder"},
        {"two runs of their own", "--dump-prefs --solve", "--dump-prefs and --solve are separate runs"},
        {"check and simulate", "--check-content --simulate-players 2",
         "--check-content and --simulate-players are separate runs"},
        {"analytics address unclosed", "--headless --frames 1 --analytics-url 'http://[::1'",
         "--analytics-url (11 characters) has an IPv6 address without its closing ']'"},
        {"analytics address with a bad port", "--headless --frames 1 --analytics-url http://host:99999/",
         "has a port that is not a number from 0 to 65535"},
        {"analytics address with no host", "--headless --frames 1 --analytics-url http:///insert",
         "has no host"},
        {"frame times with the solver", "--solve --level 1 --frame-times " + d + "/t.txt",
         "--frame-times works only with a run of the game"},
        {"frame times over the input",
         "--headless --frames 1 --input " + d + "/script.txt --frame-times " + d + "/script.txt",
         "--frame-times names the file of --input or --record"},
        {"frame times in no folder", "--headless --frames 1 --frame-times /no/such/folder/t.txt",
         "--frame-times /no/such/folder/t.txt: cannot be written (No such file or directory)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets the temporary data folder as well, so a command line that was accepted by
        // mistake would not touch the player's own store.
        Result r = RunArcpark(c.args + data);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_NE(r.output.find(c.expect), std::string::npos) << r.output;
        EXPECT_EQ(Occurrences(r.output, "\n"), 1u) << r.output;
    }
    // Two rows name the script as an output file too. Opening it for writing empties a file, so
    // the clash has to be noticed before any output is opened.
    EXPECT_EQ(ReadFile(dir.Path() / "script.txt"), "0.5 down 10 10\n") << "the script is left as it was";
    // An empty folder would quietly be the player's own default one.
    Result empty = RunArcpark("--headless --frames 1 --data-dir ''");
    EXPECT_EQ(empty.exitCode, 2) << empty.output;
    EXPECT_EQ(empty.output, "arcpark: --data-dir needs a folder; leave the option out for the default one\n");
    // The screenshot rows name this file, and a refused run must not leave it behind.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "a.png"));
    Result v = RunArcpark("--version");
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_NE(v.output.find("arcpark "), std::string::npos);
}

// Headless and in a window, the file lists every frame the run stepped, in order, with the time
// its main thread took.
TEST(CommandLine, FrameTimesListEveryFrameWithItsTime) {
    TempDir dir;
    const std::string d = dir.Path().string();
    struct Case {
        const char* name;
        std::string args;
        std::string prefix;
        // Frames asked for in args, and so the number of lines the file must hold.
        int frames;
    };
    const Case cases[] = {
        {"headless", "--headless --frames 90", "", 90},
        {"window", "--frames 12 --window 270x480", "SDL_VIDEODRIVER=offscreen", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file for each case, so the second run cannot pass on the lines of the first.
        const auto file = dir.Path() / (std::string(c.name) + ".txt");
        Result r = RunArcpark(c.args + " --remote-settings '' --data-dir " + d + "/data --frame-times " +
                                  file.string(),
                              c.prefix);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        std::ifstream in(file);
        std::string header;
        std::getline(in, header);
        EXPECT_EQ(header, "# frame main-thread-microseconds");
        long long frame = 0, us = 0, total = 0;
        int lines = 0;
        // Stops at the first thing that is not a pair of numbers. Only reaching the end of the
        // file sets eof, so a stray word after the last frame is caught by the check after the
        // loop.
        while (in >> frame >> us) {
            EXPECT_EQ(frame, lines) << "one line a frame, in order";
            EXPECT_GE(us, 0);
            total += us;
            ++lines;
        }
        EXPECT_TRUE(in.eof()) << "nothing but frame lines";
        EXPECT_EQ(lines, c.frames);
        // A single frame may round down to 0 microseconds, so only the sum has to be above zero.
        EXPECT_GT(total, 0) << "the frames took some time";
    }
}

// Each kind of hostile content file ends the run with one line naming the file, the JSON pointer
// and the fault, exit code 3, and the player's stored progress as it was.
TEST(CommandLine, HostileContentEndsTheRunInOneLineAndKeepsTheSaves) {
    TempDir dir;
    const std::string d = dir.Path().string();
    const std::string data = d + "/data";
    // An ordinary run first, so that there is progress to lose. Its dump is the text that the last
    // check compares with.
    ASSERT_EQ(RunArcpark("--headless --frames 5 --remote-settings '' --data-dir " + data).exitCode, 0);
    const Result before = RunArcpark("--dump-prefs --data-dir " + data);
    ASSERT_EQ(before.exitCode, 0);
    // Without this, two empty dumps would be equal and the test would prove nothing.
    ASSERT_NE(before.output.find("\"first_start_day\""), std::string::npos) << before.output;

    dir.Write("content/config/build.json",
              ReadFile(std::filesystem::path(ARCPARK_SOURCE_CONTENT_DIR) / "config" / "build.json"));
    // Two sizes for two limits. Nine times 2^20 bytes make the whole file too large, while 100000
    // bytes pass the file limit and break the one of 65536 bytes for a string.
    dir.Write("content/prefabs/big_name.json", R"({"name": ")" + std::string(9 << 20, 'n') + R"("})");
    dir.Write("content/prefabs/long_name.json", R"({"name": ")" + std::string(100000, 'n') + R"("})");
    dir.Write("content/prefabs/kid.json", R"({"name": "Kid", "children": [{"name": "K"}]})");
    ASSERT_EQ(::mkfifo((dir.Path() / "content/prefabs/pipe.json").c_str(), 0600), 0);
    // A link to a device: its name and place look like an ordinary template, so the kind has to be
    // taken from what the link leads to.
    std::filesystem::create_symlink("/dev/zero", dir.Path() / "content/prefabs/zero.json");
    // Wrapped from the inside out. Each round adds an object and an array, so 15000 rounds nest
    // 30000 deep, far beyond the limit of 256.
    std::string deep = R"({"name": "x"})";
    for (int i = 0; i < 15000; ++i)
        deep = R"({"children": [)" + deep + "]}";

    struct Case {
        const char* name;
        std::string scene;
        std::string expect;
    };
    // A scene that is sound in itself and only refers to the template, so the fault is met while
    // the scene is being loaded.
    const auto prefab = [](const char* file) {
        return std::string(R"({"objects": [{"name": "A", "prefab": "prefabs/)") + file + R"("}]})";
    };
    // The first two rows separate the number ranges: 1e999 is beyond a double, whose largest value
    // is about 1.8e308, while 1e39 fits a double but not a float, which ends near 3.4e38. They are
    // reported with different words.
    const Case cases[] = {
        {"number no double holds", R"({"objects": [{"name": "A", "position": [1e999, 0, 0]}]})",
         "s.json:/objects/0/position/0: number overflow parsing '1e999'"},
        {"number no float holds", R"({"objects": [{"name": "A", "position": [1e39, 0, 0]}]})",
         "s.json:/objects/0/position/0: number out of the range of a float"},
        {"collider centre of the wrong type",
         R"({"objects": [{"components": [{"type": "BoxCollider", "center": [0, "up", 0]}]}]})",
         "s.json:/objects/0/components/0/center/1: expected a number"},
        {"override path not a string",
         R"({"objects": [{"prefab": "prefabs/kid.json", "overrides": [{"path": 5, "type": "Transform", "values": {}}]}]})",
         "s.json:/objects/0/overrides/0/path: expected a path"},
        {"curve property not a string",
         R"({"objects": [{"components": [{"type": "Animator", "states": [{"name": "s", "clip":
            {"length": 1, "curves": [{"path": "", "property": 7, "keys": [[0, 0, 0, 0]]}]}}]}]}]})",
         "s.json:/objects/0/components/0/states/0/clip/curves/0/property: expected"},
        {"children 15000 deep", R"({"objects": [)" + deep + "]}",
         ": nested deeper than 256 arrays and objects"},
        {"template over the size limit", prefab("big_name.json"),
         "s.json:/objects/0/prefab: prefabs/big_name.json: is larger than"},
        {"name over the string limit", prefab("long_name.json"),
         "prefabs/long_name.json:/name: a string longer than 65536 bytes"},
        {"template that is a pipe", prefab("pipe.json"), "prefabs/pipe.json: is a pipe, not a regular file"},
        {"template that is a device", prefab("zero.json"),
         "prefabs/zero.json: is a device, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same scene file is written anew for each case, so every run reads only its own
        // fault.
        dir.Write("content/scenes/s.json", c.scene);
        Result r = RunArcpark("--headless --frames 5 --remote-settings '' --content " + d +
                              "/content --scene scenes/s.json --data-dir " + data);
        // Output is cut to 400 characters in the failure text, as a message that quoted one of the
        // huge names would fill the log.
        EXPECT_EQ(r.exitCode, 3) << r.output.substr(0, 400);
        // The scene is named first even when the fault is in a template, so the line shows which
        // scene led to it.
        EXPECT_NE(r.output.find("arcpark: scenes/s.json:"), std::string::npos) << r.output.substr(0, 400);
        EXPECT_NE(r.output.find(c.expect), std::string::npos) << r.output.substr(0, 400);
        EXPECT_EQ(Occurrences(r.output, "\n"), 1u) << r.output.substr(0, 400);
    }
    // All the failed runs above used this data folder, so one comparison of the whole dump covers
    // them together.
    EXPECT_EQ(RunArcpark("--dump-prefs --data-dir " + data).output, before.output)
        << "nothing stored is lost";
}

// Run from the source tree (which has a content/ of its own), --content still picks the scene.
TEST(CommandLine, ContentFolderWinsOverTheWorkingFolder) {
    TempDir dir;
    // Both this folder and the source tree offer a scenes/game.json. The made-up type name exists
    // in this one alone, so an error that quotes it tells which file was read.
    dir.Write("scenes/game.json", R"({"objects": [{"components": [{"type": "OnlyInThisFolder"}]}]})");
    std::string source = std::filesystem::path(ARCPARK_SOURCE_CONTENT_DIR).parent_path().string();
    Result r = RunArcpark("--headless --frames 1 --content " + dir.Path().string() + " --data-dir " +
                              dir.Path().string() + "/data",
                          "cd " + source + " &&");
    EXPECT_EQ(r.exitCode, 3) << r.output;
    EXPECT_NE(
        r.output.find("scenes/game.json:/objects/0/components/0/type: unknown component 'OnlyInThisFolder'"),
        std::string::npos)
        << r.output;
}

TEST(CommandLine, UnusableDataFolderIsSaidOncePlainly) {
    TempDir dir;
    // A folder cannot be made below a regular file, whoever runs the test. Taking away write
    // permission would not stop an administrator.
    dir.Write("file", "x");
    Result r = RunArcpark("--headless --frames 5 --data-dir " + dir.Path().string() + "/file/data --scene " +
                          std::string(ARCPARK_SOURCE_CONTENT_DIR) + "/scenes/demo.json");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The game still plays and ends with 0; the warning comes once for the run, not once for each
    // of the 5 frames.
    EXPECT_EQ(Occurrences(r.output, "progress will not be kept"), 1u) << r.output;
}

// Without OpenGL (SDL's dummy driver has none) the run fails in one plain exit, nothing drawn and
// no GL called without a context.
TEST(CommandLine, NoOpenGLIsAPlainFailure) {
    TempDir dir;
    Result r = RunArcpark("--frames 5 --remote-settings '' --data-dir " + dir.Path().string() + "/data",
                          "env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy");
    // A window that cannot be opened gives 1, not the 2 of a wrong command line: the options
    // themselves are fine.
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("arcpark: cannot open a window: "), std::string::npos) << r.output;
}

TEST(CommandLine, NoDisplayIsSaidInsteadOfRunningUnseen) {
    TempDir dir;
    // The SDL variable is removed along with both display variables, since a driver chosen around
    // the tests could open a window without a display.
    const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER";
    Result r = RunArcpark("--data-dir " + dir.Path().string() + "/data", env);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("arcpark: no display"), std::string::npos) << r.output;
    EXPECT_EQ(Occurrences(r.output, "\n"), 1u) << "said before any device is opened: " << r.output;
}

TEST(CommandLine, DumpPrefsReadsWithoutChangingAnything) {
    TempDir dir;
    const std::string data = dir.Path().string() + "/data";
    // The data folder does not exist yet. The dump has to answer with an empty object and must not
    // create the folder on the way.
    Result none = RunArcpark("--dump-prefs --data-dir " + data);
    EXPECT_EQ(none.exitCode, 0) << none.output;
    EXPECT_NE(none.output.find("{}"), std::string::npos) << none.output;
    EXPECT_FALSE(std::filesystem::exists(data)) << "a dump creates no store nor its folder";
    // A folder that cannot be made: the dump does not warn that progress will not be kept.
    dir.Write("file", "x");
    Result unwritable = RunArcpark("--dump-prefs --data-dir " + dir.Path().string() + "/file/data");
    EXPECT_EQ(unwritable.exitCode, 0) << unwritable.output;
    EXPECT_EQ(unwritable.output, "{}\n");

    ASSERT_EQ(RunArcpark("--headless --frames 2 --data-dir " + data).exitCode, 0);
    ASSERT_TRUE(std::filesystem::exists(data + "/prefs.db"));
    // The store becomes read-only, and the folder loses its write permission below, so no helper
    // file can be created beside the store either. The dump has to manage with reading alone.
    std::filesystem::permissions(data + "/prefs.db", std::filesystem::perms::owner_read);
    std::filesystem::permissions(data,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    Result dump = RunArcpark("--dump-prefs --data-dir " + data);
    // Given back right after the run and before the checks, so the temporary folder can be cleared
    // whatever they find.
    std::filesystem::permissions(data, std::filesystem::perms::owner_all);
    EXPECT_EQ(dump.exitCode, 0) << dump.output;
    EXPECT_NE(dump.output.find("\"first_start_day\""), std::string::npos) << dump.output;

    // A link in place of the store is not read through.
    const std::string linked = dir.Path().string() + "/linked";
    std::filesystem::create_directories(linked);
    // The link leads to the store that was dumped successfully just above, so a refusal here is
    // about the link and not about the data behind it.
    std::filesystem::create_symlink(data + "/prefs.db", linked + "/prefs.db");
    Result viaLink = RunArcpark("--dump-prefs --data-dir " + linked);
    EXPECT_EQ(viaLink.exitCode, 1) << viaLink.output;
    EXPECT_NE(viaLink.output.find(linked + "/prefs.db: a symbolic link"), std::string::npos)
        << viaLink.output;
}

TEST(CommandLine, CheckContentListsEveryProblemOnce) {
    TempDir dir;
    // Only level_02 is listed, so level_01 and the prefabs are reached by no scene; their faults
    // show that the check goes through the files of the folder themselves.
    dir.Write("scenes/game.json", R"({"objects": [{"name": "Game", "components": [
        {"type": "AssetContainer", "m_levels": ["levels/level_02.json"]}]}]})");
    // The column in the expected message counts from 1: the 1 of 1e999 is character 43 of this
    // text.
    dir.Write("levels/level_01.json", R"({"name": "L1", "children": [{"position": [1e999, 0, 0]}]})");
    dir.Write("levels/level_02.json", R"({"name": "L2"})");
    dir.Write("prefabs/orphan.json", R"({"components": [{"type": "Nope"}]})");
    // Refers to the faulty orphan, which is therefore loaded twice, once for itself and once
    // through this file. Its fault must still be listed once.
    dir.Write("prefabs/uses_orphan.json", R"({"children": [{"prefab": "prefabs/orphan.json"}]})");
    // Independent faults in one file are each reported, the loader reading on past the first.
    dir.Write("prefabs/two_faults.json",
              R"({"components": [{"type": "Nope"}, {"type": "Rigidbody", "mass": "heavy"}],
        "children": [{"name": "Ok"}, {"name": 5}]})");
    Result r = RunArcpark("--check-content --content " + dir.Path().string() + " --data-dir " +
                          dir.Path().string() + "/data");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    // Seven problems, three of them from two_faults.json. "(level 1)" is the place in m_levels,
    // not the number in the file name: level_02.json is the first and only entry. The line about
    // mass is given only up to its reason, the others to their line break.
    const char* expected[] = {
        "levels/level_01.json:/children/0/position/0: number overflow parsing '1e999' (line 1, column 43)\n",
        "prefabs/orphan.json:/components/0/type: unknown component 'Nope'\n",
        "AssetContainer on 'Game': m_hero: no car template\n",
        "levels/level_02.json: the root carries no LevelController (level 1)\n",
        "prefabs/two_faults.json:/components/0/type: unknown component 'Nope'\n",
        "prefabs/two_faults.json:/components/1/mass: ",
        "prefabs/two_faults.json:/children/1/name: expected a string\n",
    };
    for (const char* line : expected)
        EXPECT_EQ(Occurrences(r.output, line), 1u) << line << "\n" << r.output;
    EXPECT_EQ(Occurrences(r.output, "\n"), 8u) << "seven problems and a summary: " << r.output;
    EXPECT_NE(r.output.find("arcpark: 7 problems in the content folder"), std::string::npos) << r.output;

    // Without a content folder named, the check runs on the default one, which must have no
    // problems.
    Result shipped = RunArcpark("--check-content");
    EXPECT_EQ(shipped.exitCode, 0) << shipped.output;
}

// Two copies of the game on one data folder would each write over the other's progress: the
// second is refused in one line while the first runs, and starts once it is gone. What reads the
// folder without playing (--dump-prefs) and what keeps folders of its own (--solve) still run.
TEST(CommandLine, ASecondCopyOnTheSameDataFolderIsRefusedWhileTheFirstRuns) {
    TempDir dir;
    const fs::path data = dir.Path() / "data";
    const std::string common = " --remote-settings '' --data-dir " + data.string();
    // This run makes the data folder and shows that these options work, so a refusal later on
    // comes from the second copy alone.
    ASSERT_EQ(RunArcpark("--headless --frames 5" + common).exitCode, 0);

    // The first copy plays until it is stopped.
    const pid_t first = ::fork();
    // The child becomes the game directly, without a shell or timeout between, so the pid is the
    // game's own and the kill reaches it. If that fails, _exit leaves at once and does not run the
    // test program's cleanup a second time.
    if (first == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(ARCPARK_EXE, ARCPARK_EXE, "--headless", "--remote-settings", "", "--data-dir", data.c_str(),
                nullptr);
        ::_exit(127);
    }
    ASSERT_GT(first, 0);
    // Ends the first copy on every way out of the test, also when an ASSERT returns early. Waiting
    // after the kill makes sure the process is gone before anything else runs.
    struct Stop {
        pid_t pid;
        void Now() {
            // Now may be called by hand and again by the destructor; after the first call pid is 0
            // and the second does nothing. Passing 0 on to kill would signal the whole process
            // group of the tests.
            if (pid <= 0) return;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = 0;
        }
        ~Stop() { Now(); }
    } stop{first};
    // Wait until it holds the folder: the lock file cannot be taken any more.
    bool held = false;
    // At most 3000 tries with 10 ms between them, so about 30 s before the test gives up.
    for (int tries = 0; !held && tries < 3000; ++tries) {
        const int fd = ::open((data / "arcpark.lock").c_str(), O_RDONLY);
        // Does not wait for the lock. EWOULDBLOCK means another process holds it; a file that is
        // not there yet or a lock that is still free counts as not held, and the loop goes on.
        held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        // Closing also drops the lock if this probe got it, so that the first copy can take it.
        if (fd >= 0) ::close(fd);
        if (!held) ::usleep(10000);
    }
    ASSERT_TRUE(held) << "the first copy never took its data folder";

    const Result second = RunArcpark("--headless --frames 5" + common);
    EXPECT_EQ(second.exitCode, 1) << second.output;
    // The whole output is compared, so nothing may be printed before or after the refusal.
    EXPECT_EQ(second.output,
              "arcpark: Arc Park is already running with this data folder (" + data.string() + ")\n");
    const Result dump = RunArcpark("--dump-prefs --data-dir " + data.string());
    EXPECT_EQ(dump.exitCode, 0) << dump.output;
    const Result solve = RunArcpark("--solve --level 1 --jobs 2" + common);
    EXPECT_EQ(solve.exitCode, 0) << solve.output;

    // The kernel drops the lock when its holder ends, even by SIGKILL, so the lock file left
    // behind must not stop the next run.
    stop.Now();
    const Result after = RunArcpark("--headless --frames 5" + common);
    EXPECT_EQ(after.exitCode, 0) << after.output;
}
