// The configuration file as the build makes it: both sections with every key the panel reads,
// deployment values plainly marked as placeholders, and the product version filled in. Read
// with the panel's INI reader and with Qt's, so that either reader finds the same values.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSettings>
#include <QString>

#include "IniFile.h"
#include "QtCompat.h"
#include "ZkAboutDialog.h"

namespace {

struct Key {
    const char* section;
    const char* key;
    bool deployment;  // a value only a deployment can give
};

void PrintTo(const Key& k, std::ostream* os) {
    *os << k.section << "/" << k.key;
}

const Key kKeys[] = {
    {"usercallback", "maxPkgSize", false}, {"usercallback", "command", true},
    {"usercallback", "pversion", true},    {"usercallback", "appid", true},
    {"usercallback", "pkgName", false},    {"usercallback", "version", false},
    {"usercallback", "osid", true},        {"usercallback", "df", true},
    {"aboutime", "checkupdate", true},     {"aboutime", "userprotocol", true},
    {"aboutime", "privacypolicy", true},   {"aboutime", "inputmethodversion", false},
    {"aboutime", "pinyinversion", true},   {"aboutime", "wubiversion", true},
    {"aboutime", "visitus", true},
};

class ConfigKeyTest : public ::testing::TestWithParam<Key> {};

TEST_P(ConfigKeyTest, PresentAndMarkedWhenOnlyADeploymentCanFillIt) {
    inifile::IniFile ini;
    ASSERT_EQ(ini.Load(LUMO_CONFIG_INI), 0) << ini.GetErrMsg();
    std::string value;
    ASSERT_EQ(ini.GetStringValue(GetParam().section, GetParam().key, &value), 0);
    EXPECT_FALSE(value.empty());
    EXPECT_EQ(value.find("PLACEHOLDER") != std::string::npos, GetParam().deployment) << value;
    // Links go into rich text unquoted: a space would cut them short.
    EXPECT_EQ(
        value.find_first_of(" \t\"'<>"),
        QString::fromStdString(value).startsWith(QLatin1String("v ")) ? 1u : std::string::npos)
        << value;

    QSettings qt(QStringLiteral(LUMO_CONFIG_INI), QSettings::IniFormat);
    QtCompat::useUtf8(qt);
    EXPECT_EQ(qt.value(QStringLiteral("%1/%2").arg(GetParam().section, GetParam().key))
                  .toString()
                  .toStdString(),
              value);
}

INSTANTIATE_TEST_SUITE_P(Keys, ConfigKeyTest, ::testing::ValuesIn(kKeys),
                         [](const ::testing::TestParamInfo<Key>& info) {
                             return std::string(info.param.section) + "_" + info.param.key;
                         });

TEST(ConfigFile, LimitAndVersionsAreUsable) {
    inifile::IniFile ini;
    ASSERT_EQ(ini.Load(LUMO_CONFIG_INI), 0) << ini.GetErrMsg();
    int limit = 0;
    ASSERT_EQ(ini.GetIntValue("usercallback", "maxPkgSize", &limit), 0);
    EXPECT_GT(limit, 0);
    std::string version;
    ini.GetStringValue("usercallback", "version", &version);
    EXPECT_EQ(version, LUMO_PROJECT_VERSION);
    ini.GetStringValue("aboutime", "inputmethodversion", &version);
    EXPECT_EQ(version, std::string("v ") + LUMO_PROJECT_VERSION);
}

TEST(ConfigFile, AboutDialogShowsTheInstalledValues) {
    ZkAboutDialog about(nullptr, QStringLiteral(LUMO_CONFIG_INI));
    auto label = [&](const char* name) {
        QLabel* l = about.findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text().toStdString() : std::string("(missing)");
    };
    EXPECT_EQ(label("InputMethodVerCmt"), std::string("v ") + LUMO_PROJECT_VERSION);
    EXPECT_EQ(label("PinYinVerCmt"), "v PLACEHOLDER");
    EXPECT_NE(label("VisitUsUrl").find("https://lumoime.invalid/PLACEHOLDER/"), std::string::npos);
    EXPECT_NE(label("UserProtocolLabel").find("https://lumoime.invalid/PLACEHOLDER/agreement"),
              std::string::npos);
}

}  // namespace
