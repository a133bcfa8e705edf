#include <cstdlib>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "FinishesWithin.h"
#include "ImeConfMgr.h"
#include "TempDir.h"

namespace {

class PortFile : public ::testing::Test {
protected:
    void write(const std::string& text) {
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
    unsetenv("HOME");
    EXPECT_EQ(getImeCfgPath(), "~/.config/orvane/server.ini");
    EXPECT_EQ(ImeConfMgr::instance()->loadLocalPort(), 0);
    setenv("HOME", home_.path().c_str(), 1);
    EXPECT_EQ(ImeConfMgr::instance()->loadLocalPort(), 41234);
}

TEST_F(PortFile, SaveCreatesAndUpdatesKeepingOtherContent) {
    write("");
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
    EXPECT_EQ(ImeConfMgr::instance()->loadLocalPort(), 0);
}

}  // namespace
