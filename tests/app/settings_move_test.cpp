// A user moving from a Qt 5 build of the panel to a Qt 6 build (and back) keeps the chosen skins
// and the orientation. settings/main-qt5.conf and settings/main-qt6.conf are the files the two
// builds write for the same choices; each build checks that it still writes its own file byte
// for byte, and that it reads and keeps the other's. settings/main-escaped.conf holds the same
// choices the way Qt 5 writes them without a codec set (non-Latin-1 text as \x escapes).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include "MainController.h"
#include "MainModel.h"
#include "QtCompat.h"

namespace {

const QString kSkin = QStringLiteral("深色");
const QString kLumoSkin = QStringLiteral("lumoime-blue");

QString settingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) +
           QStringLiteral("/lumoime-revidada/main.conf");
}

QString committedFile(const char* name) {
    return QStringLiteral(LUMO_SETTINGS_FILES "/%1.conf").arg(QLatin1String(name));
}

const char* thisBuildsFile() {
    return QT_VERSION_MAJOR == 5 ? "main-qt5" : "main-qt6";
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file in place must be what this build writes; when it is not, the new text is left in
// the build directory for a look (and for updating the committed file on purpose).
void expectThisBuildsFile() {
    const QByteArray written = readAll(settingsPath());
    const QByteArray committed = readAll(committedFile(thisBuildsFile()));
    if (written != committed) {
        const QString keep =
            QStringLiteral(LUMO_SETTINGS_WRITTEN "/main-qt%1.conf").arg(QT_VERSION_MAJOR);
        QFile::remove(keep);
        QFile::copy(settingsPath(), keep);
        ADD_FAILURE() << "Qt " << QT_VERSION_MAJOR << " wrote (kept in " << keep.toStdString()
                      << "):\n"
                      << written.toStdString() << "\ninstead of:\n"
                      << committed.toStdString();
    }
}

class SettingsMoveTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(settingsPath());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsPath()).path()));
    }
};

// The orientation is the user's own entry; the skins are stored by the panel at each pick.
TEST_F(SettingsMoveTest, ChoicesAreWrittenAsCommitted) {
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                           QStringLiteral("lumoime-revidada"), QStringLiteral("main"));
        QtCompat::useUtf8(settings);
        settings.setValue(QStringLiteral("base/VerticalList"), true);
    }
    MainController* ctrl = MainController::self();
    ctrl->setSkinName(kSkin);
    ctrl->setLumoSkinName(kLumoSkin);
    delete ctrl;  // the panel writes its picks a moment later, or when it ends
    expectThisBuildsFile();
}

// The file of either build is read whole, and what this build stores after the next skin
// pick loses nothing of it.
TEST_F(SettingsMoveTest, FileOfEitherBuildIsReadAndKept) {
    for (const char* from : {"main-qt5", "main-qt6", "main-escaped"}) {
        SCOPED_TRACE(from);
        QFile::remove(settingsPath());
        ASSERT_TRUE(QFile::copy(committedFile(from), settingsPath()));
        QFile::setPermissions(settingsPath(), QFile::ReadOwner | QFile::WriteOwner);

        MainController* ctrl = MainController::self();
        EXPECT_EQ(ctrl->getSkinName(), kSkin);
        EXPECT_EQ(ctrl->getLumoSkinName(), kLumoSkin);
        EXPECT_FALSE(MainModel::self()->isHorizontal());

        ctrl->setLumoSkinName(ctrl->getLumoSkinName());
        ctrl->setSkinName(ctrl->getSkinName());
        delete ctrl;  // the panel writes its picks a moment later, or when it ends
        expectThisBuildsFile();
    }
}

}  // namespace
