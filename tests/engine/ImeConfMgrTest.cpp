/*
 * Tests the port file that getImeCfgPath places at .config/orvane/server.ini under HOME, read by
 * loadLocalPort and written by saveLocalPort on the ImeConfMgr singleton. PortFile gives each test
 * a scratch home, and write() makes the directories and replaces the file's whole content.
 * loadLocalPort answers 0 whenever no port can be read. saveLocalPort refuses to rewrite a file it
 * cannot parse whole. PortFileLog adds one logger shared by all its tests in the process and
 * counts the log lines that name server.ini, checking that each kind of failure is told once per
 * change rather than once per read.
 */
#include <cstdlib>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "FinishesWithin.h"
#include "ImeConfMgr.h"
#include "Lumo_Log.h"
#include "TempDir.h"

namespace {

class PortFile : public ::testing::Test {
protected:
    void write(const std::string& text) {
        // mkdir failing because the directory already exists is harmless here, so its result is
        // not checked.
        mkdir((home_.path() + "/.config").c_str(), 0755);
        mkdir((home_.path() + "/.config/orvane").c_str(), 0755);
        std::ofstream(home_.path() + "/.config/orvane/server.ini") << text;
    }
    lumo::test::TempHome home_;
};

TEST_F(PortFile, PathFollowsHome) {
    EXPECT_EQ(getImeCfgPath(), home_.path() + "/.config/orvane/server.ini");
}

TEST_F(PortFile, ReadsThePortValue) {
    struct Case {
        const char* name;
        const char* text;
        int port;
    };
    // The cases show the parse rules: blanks around key and value are trimmed, and only leading
    // digits count, so "80x" gives 80 and "abc" gives 0. Only the [ServerPort] section is read,
    // and reading stops at the first line that is not ini, so a key after it is never reached.
    const Case cases[] = {
        {"plain", "[ServerPort]\nport=41234\n", 41234},
        {"blanks around =", "[ServerPort]\n  port   =   800  \n", 800},
        {"not a number", "[ServerPort]\nport=abc\n", 0},
        {"trailing junk", "[ServerPort]\nport=80x\n", 80},
        {"no line end", "[ServerPort]\nport=5", 5},
        {"other section", "[Other]\nport=900\n", 0},
        {"no key", "[ServerPort]\nhost=127.0.0.1\n", 0},
        {"empty file", "", 0},
        {"key before a bad line", "[ServerPort]\nport=700\nthis is not ini\n", 700},
        {"key after a bad line", "[ServerPort]\nthis is not ini\nport=700\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.text);
        EXPECT_EQ(ImeConfMgr::instance()->loadLocalPort(), c.port);
    }
}

TEST_F(PortFile, MissingFileReadsZero) {
    EXPECT_EQ(ImeConfMgr::instance()->loadLocalPort(), 0);
}

TEST_F(PortFile, HomeUnsetReadsZero) {
    write("[ServerPort]\nport=41234\n");
    // With HOME unset the path keeps a literal "~", which is not expanded, so the file is not
    // found. Setting HOME back finds it again.
    unsetenv("HOME");
    EXPECT_EQ(getImeCfgPath(), "~/.config/orvane/server.ini");
    EXPECT_EQ(ImeConfMgr::instance()->loadLocalPort(), 0);
    setenv("HOME", home_.path().c_str(), 1);
    EXPECT_EQ(ImeConfMgr::instance()->loadLocalPort(), 41234);
}

TEST_F(PortFile, SaveCreatesAndUpdatesKeepingOtherContent) {
    write("");
    // write("") creates the directories and unlink then removes the file, so the save must create
    // the file itself.
    unlink(getImeCfgPath().c_str());
    EXPECT_EQ(ImeConfMgr::instance()->saveLocalPort(5555), 0);
    EXPECT_EQ(ImeConfMgr::instance()->loadLocalPort(), 5555);

    write("# engine settings\n[Other]\nkey=value\n[ServerPort]\nport=1\n");
    EXPECT_EQ(ImeConfMgr::instance()->saveLocalPort(6000), 0);
    EXPECT_EQ(ImeConfMgr::instance()->loadLocalPort(), 6000);
    std::ifstream in(getImeCfgPath());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("key=value"), std::string::npos);
    EXPECT_NE(text.find("# engine settings"), std::string::npos);
}

TEST_F(PortFile, SaveLeavesAFileThatDoesNotParseWholeUntouched) {
    // One case has a line that is not a key, the other a repeated section header. Both make the
    // save answer -1 and leave every byte as it was.
    const std::string cases[] = {
        "[ServerPort]\nport=1\nnot a key line\n[Other]\nkey=value\n",
        "[ServerPort]\nport=1\n[Other]\n[Other]\nkey=value\n",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        write(text);
        EXPECT_EQ(ImeConfMgr::instance()->saveLocalPort(6000), -1);
        std::ifstream in(getImeCfgPath());
        const std::string now((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        EXPECT_EQ(now, text);
    }
}

TEST_F(PortFile, FifoInPlaceOfTheFileIsNotWaitedOn) {
    write("");
    unlink(getImeCfgPath().c_str());
    ASSERT_EQ(mkfifo(getImeCfgPath().c_str(), 0644), 0);
    // The result sits in a shared_ptr captured by value, so the lambda never writes into this
    // test's stack, even if it is still running when the time limit expires.
    auto port = std::make_shared<int>(-1);
    ASSERT_TRUE(lumo::test::finishesWithin(3000, [port] {
        *port = ImeConfMgr::instance()->loadLocalPort();
        ImeConfMgr::instance()->saveLocalPort(6000);
    }));
    EXPECT_EQ(*port, 0);
}

TEST_F(PortFile, SaveToUnwritablePlaceStillAnswersZero) {
    // No .config/orvane directory: nothing can be written.
    EXPECT_EQ(ImeConfMgr::instance()->saveLocalPort(7000), 0);
    // The failed save left no file behind, so reading still finds nothing.
    EXPECT_EQ(ImeConfMgr::instance()->loadLocalPort(), 0);
}

// A scratch directory holding the process logger's file, removed at exit.
struct LogDir {
    // Configures the logger in code instead of a file: text mode, file output only, every level.
    // It is then opened with no configuration path.
    LogDir() : dir(lumo::test::makeTempDir("port-log")), log(dir + "/port-test.log") {
        DeraraRad_Cfg_T cfg(log, "port file test", LUMO_DERARARAD::lgm_text);
        cfg.output(LUMO_DERARARAD::lgo_file);
        cfg.level(LUMO_DERARARAD::lgl_all);
        DeraraRad_Singleton::open(nullptr, "logger", &cfg);
    }
    ~LogDir() { lumo::test::removeTree(dir); }
    const std::string dir;
    const std::string log;
};

// The port file is read on every connect attempt, about once a second while the engine is away:
// what goes wrong with it is told once, not once per attempt.
class PortFileLog : public PortFile {
protected:
    void SetUp() override {
        // One logger per process: the tests that share a process share its file.
        static const LogDir dir;
        log_ = dir.log;
        ASSERT_NE(DeraraRad_Singleton::logger(), nullptr);
        // A fresh start for the reader of the file: nothing failed before this test.
        ImeConfMgr::instance()->loadLocalPort();
        // Counts are taken relative to this baseline, because lines from earlier tests remain in
        // the shared file.
        base_ = countLines();
    }
    // Log lines that name the port file, since the test began.
    int portFileLines() { return countLines() - base_; }
    int countLines() {
        // Flushes first, so lines written just before are in the file when it is read.
        DeraraRad_Singleton::logger()->flush();
        std::ifstream in(log_);
        int n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.find("server.ini") != std::string::npos ? 1 : 0;
        return n;
    }
    int loadTimes(int times) {
        int port = -1;
        for (int i = 0; i < times; ++i)
            port = ImeConfMgr::instance()->loadLocalPort();
        return port;
    }
    std::string path() { return getImeCfgPath(); }
    // A readable port file of exactly `size` bytes.
    void writeOfSize(size_t size) {
        // The header plus "#" is 25 bytes, and the padding leaves room for the final newline. For
        // 65536 bytes that means 65510 'x' characters. A size below 26 would make the subtraction
        // wrap.
        std::string text = "[ServerPort]\nport=41234\n#";
        text += std::string(size - text.size() - 1, 'x');
        text += '\n';
        write(text);
    }

    std::string log_;
    int base_ = 0;
};

TEST_F(PortFileLog, OversizedFileIsRefusedWithOneWarning) {
    writeOfSize(64 * 1024);
    EXPECT_EQ(loadTimes(1), 41234) << "64 KiB is still read";
    EXPECT_EQ(portFileLines(), 0);

    // One byte past 64 KiB is refused, and three reads of it still produce a single warning.
    writeOfSize(64 * 1024 + 1);
    EXPECT_EQ(loadTimes(3), 0) << "a larger file is not read at all";
    EXPECT_EQ(portFileLines(), 1);
}

TEST_F(PortFileLog, MissingFileIsSilentAndFailuresAreToldOncePerChange) {
    EXPECT_EQ(loadTimes(3), 0);
    EXPECT_EQ(portFileLines(), 0) << "no engine yet is no error";

    write("");
    unlink(path().c_str());
    // A directory in the file's place is a failure distinct from a missing file, so it is logged.
    ASSERT_EQ(mkdir(path().c_str(), 0755), 0);  // something that cannot be read as a file
    EXPECT_EQ(loadTimes(3), 0);
    EXPECT_EQ(portFileLines(), 1);

    ASSERT_EQ(rmdir(path().c_str()), 0);
    // A different failure follows the previous one, so it is logged again, making two.
    writeOfSize(100 * 1024);
    EXPECT_EQ(loadTimes(3), 0);
    EXPECT_EQ(portFileLines(), 2);

    write("[ServerPort]\nport=41234\n");
    EXPECT_EQ(loadTimes(3), 41234);
    write("[ServerPort]\nport=41234\nnot ini\n");  // the key before the bad line still counts
    EXPECT_EQ(loadTimes(3), 41234);
    // The two files together add only one line, and it comes from the one with the bad line.
    EXPECT_EQ(portFileLines(), 3);

    writeOfSize(100 * 1024);
    EXPECT_EQ(loadTimes(3), 0);
    EXPECT_EQ(portFileLines(), 4) << "the same failure again after a good spell is told again";
}

}  // namespace
