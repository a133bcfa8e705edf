// The Chinese translation as the build makes it. Its catalogue is complete, and under zh_CN the
// panel recognises fcitx's own text for "no input window": with Debian's fcitx 4 running in
// that locale, a focus leaving every window keeps the panel serving.
#include <QDBusConnection>
#include <QFile>
#include <QStandardPaths>
#include <QTranslator>
#include <QXmlStreamReader>

#include "ChildProcess.h"
#include "FcitxSession.h"
#include "TempDir.h"
#include "controller_fixture.h"
#include "engine_standin.h"

using lumo::test::ChildProcess;
using lumo::test::FcitxSession;
using lumo::test::qtWaitUntil;

namespace {

struct Message {
    QString context;
    QString source;
    QString translation;
    bool finished = true;
};

QList<Message> readCatalogue(const QString& path) {
    QList<Message> all;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return all;
    QXmlStreamReader xml(&file);
    QString context;
    Message msg;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            msg = Message{context, {}, {}, true};
        } else if (xml.name() == QLatin1String("source")) {
            msg.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            msg.finished = xml.attributes().value(QLatin1String("type")).isEmpty();
            msg.translation = xml.readElementText();
            all.append(msg);
        }
    }
    return all;
}

}  // namespace

TEST(TranslationCatalogue, EveryTextIsTranslatedAndTheBuiltFileCarriesIt) {
    const QList<Message> all = readCatalogue(QStringLiteral(LUMO_ZH_CN_TS));
    ASSERT_FALSE(all.isEmpty());
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(LUMO_ZH_CN_QM)));
    for (const Message& m : all) {
        SCOPED_TRACE((m.context + QStringLiteral("::") + m.source).toStdString());
        EXPECT_TRUE(m.finished);
        EXPECT_FALSE(m.translation.isEmpty());
        EXPECT_EQ(
            translator.translate(m.context.toUtf8().constData(), m.source.toUtf8().constData())
                .toStdString(),
            m.translation.toStdString());
    }
}

TEST(TranslationCatalogue, NoInputWindowIsFcitxsOwnText) {
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(LUMO_ZH_CN_QM)));
    EXPECT_EQ(translator.translate("FcitxDialect", "No input window").toStdString(),
              "无输入窗口");
}

namespace {

// Records the properties that fcitx updates on the bus, as their wire text.
class PropertyRecorder : public QObject {
    Q_OBJECT

public:
    PropertyRecorder() {
        QDBusConnection::sessionBus().connect(
            QString(), QString(), QStringLiteral("org.kde.kimpanel.inputmethod"),
            QStringLiteral("UpdateProperty"), this, SLOT(onUpdateProperty(QString)));
    }

    QStringList props;

public Q_SLOTS:
    void onUpdateProperty(const QString& prop) { props.append(prop); }
};

// A zh_CN.UTF-8 locale compiled into a directory of its own (LOCPATH), so that fcitx runs in
// that locale without the machine having it generated.
bool compileLocale(const std::string& dir) {
    if (QStandardPaths::findExecutable(QStringLiteral("localedef")).isEmpty() ||
        !QFile::exists(QStringLiteral("/usr/share/i18n/locales/zh_CN")))
        return false;
    ChildProcess localedef;
    return localedef.start({"localedef", "-i", "zh_CN", "-f", "UTF-8", dir + "/zh_CN.UTF-8"}) &&
           localedef.wait(60000) == 0;
}

}  // namespace

struct Translated {
    const char* name;
    bool installed;
    bool keepsServing;
};

void PrintTo(const Translated& t, std::ostream* os) {
    *os << t.name;
}

class TranslationFcitxTest : public ControllerFixture,
                             public ::testing::WithParamInterface<Translated> {
protected:
    void SetUp() override {
        if (!FcitxSession::available())
            GTEST_SKIP() << "fcitx is not installed";
        locales_ = lumo::test::makeTempDir("locale");
        if (!compileLocale(locales_))
            GTEST_SKIP() << "no zh_CN locale source to compile";
        if (GetParam().installed) {
            ASSERT_TRUE(translator_.load(QStringLiteral(LUMO_ZH_CN_QM)));
            QCoreApplication::installTranslator(&translator_);
        }
        ControllerFixture::SetUp();
        fcitx.setEnvironment({{"LOCPATH", locales_},
                              {"LANG", "zh_CN.UTF-8"},
                              {"LC_ALL", ""},
                              {"LC_MESSAGES", ""},
                              {"LANGUAGE", ""}});
        ASSERT_TRUE(fcitx.start("pinyin",
                                "[InputMethod]\nUniqueName=pinyin\nName=络墨输入法\n"
                                "IconName=lumoime\nPriority=5\nLangCode=zh_CN\n"
                                "Parent=fcitx-pinyin\n"))
            << fcitx.output();
        ASSERT_TRUE(fcitx.waitForKimpanelUi());
        ASSERT_TRUE(serve());
    }

    void TearDown() override {
        if (ctrl)
            ControllerFixture::TearDown();
        fcitx.stop();
        QCoreApplication::removeTranslator(&translator_);
        if (!locales_.empty())
            lumo::test::removeTree(locales_);
    }

    bool serving() { return !owner("org.kde.impanel").isEmpty() && trayIcons() == 1; }

    FcitxSession fcitx;
    QTranslator translator_;
    std::string locales_;
};

TEST_P(TranslationFcitxTest, FocusLeavingEveryWindowKeepsThePanelServingOnlyWhenTranslated) {
    PropertyRecorder recorder;
    EngineStandIn engine(ctrl);
    const QString ic = fcitx.createInputContext();
    ASSERT_FALSE(ic.isEmpty());
    fcitx.callInputContext(ic, QStringLiteral("FocusIn"));
    // This product's input method on in the focused context. fcitx's reports on the way there
    // may name another input method and withdraw the panel; the engine then serves it again.
    fcitx.callInputMethod(QStringLiteral("ActivateIM"));
    ASSERT_TRUE(qtWaitUntil(
        [&] {
            return fcitx.callInputMethod(QStringLiteral("GetCurrentState")).arguments().value(0) ==
                   2;
        },
        5000));
    lumo::test::qtSpin(500);
    if (!serving()) {
        ASSERT_TRUE(serve());
    }
    lumo::test::qtSpin(500);
    ASSERT_TRUE(serving()) << recorder.props.join('\n').toStdString();

    // fcitx reports the input method of no window, in its own language.
    const QString noWindow = QStringLiteral("/Fcitx/im:无输入窗口:");
    recorder.props.clear();
    fcitx.callInputContext(ic, QStringLiteral("FocusOut"));
    ASSERT_TRUE(qtWaitUntil(
        [&] {
            for (const QString& p : recorder.props)
                if (p.startsWith(noWindow))
                    return true;
            return false;
        },
        10000))
        << recorder.props.join('\n').toStdString();
    // The controller has seen it once the agent's queued delivery ran.
    lumo::test::qtSpin(300);
    if (GetParam().keepsServing)
        EXPECT_TRUE(serving());
    else
        EXPECT_TRUE(qtWaitUntil([&] { return !serving(); }, 5000));

    // Focus back: the panel serves (again) and the window follows typing.
    EXPECT_TRUE(GetParam().keepsServing || serve());
    fcitx.callInputContext(ic, QStringLiteral("FocusIn"));
    fcitx.callInputContext(ic, QStringLiteral("SetCursorRect"), {300, 400, 2, 20});
    for (char c : std::string("ni"))
        ASSERT_TRUE(fcitx.key(ic, uint(c)));
    EXPECT_TRUE(qtWaitUntil(
        [&] { return top->isVisible() && !model->candidateWordList().isEmpty(); }, 10000));
}

INSTANTIATE_TEST_SUITE_P(ZhCN, TranslationFcitxTest,
                         ::testing::Values(Translated{"translated", true, true},
                                           Translated{"untranslated", false, false}),
                         [](const ::testing::TestParamInfo<Translated>& info) {
                             return std::string(info.param.name);
                         });

#include "translation_test.moc"
