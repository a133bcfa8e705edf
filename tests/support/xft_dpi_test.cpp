// Xft.dpi as a desktop leaves it in the root window's resources: the panel's scale follows it
// only when it is there and readable.
#include <gtest/gtest.h>

#include "XftDpi.h"

TEST(XftDpiTest, ValueOfTheResources) {
    struct Case {
        const char* resources;
        int dpi;
    };
    const Case cases[] = {
        {"", 0},
        {"Xft.dpi:\t192\n", 192},
        {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144},
        {"Xft.dpi: 120", 120},                    // no line feed at the end
        {"Xft.dpi:\t96 \n", 96},                  // trailing blank
        {"Xft.dpi:\t96\nXft.dpi:\t192\n", 192},   // the last one counts
        {"Xft.dpi:\t192\nXft.dpi:\tlarge\n", 0},  // the last one is unreadable
        {"*Xft.dpi:\t192\n", 0},                  // another resource's name
        {"Xft.dpix:\t192\n", 0},
        {"Xft.dpi:\t\n", 0},
        {"Xft.dpi:\t0\n", 0},
        {"Xft.dpi:\t-96\n", 0},
        {"Xft.dpi:\t1.5x\n", 0},
        {"Xft.dpi:\t99999999999999999999\n", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xftDpiOf(c.resources), c.dpi) << '"' << c.resources << '"';
}
