// lumoime-revidada's own options, seen as a user sees them: the exit status, what goes to
// standard output and to standard error, and that nothing of a panel started (no log, no lock).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <unistd.h>

#include "CommandLine.h"
#include "TempDir.h"
#include "lumo_config.h"

namespace {

struct Outcome {
    // Stays -1 when the process timed out or did not exit normally; out and err then stay empty as
    // well.
    int status = -1;
    std::string out;
    std::string err;
};

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = QString::fromStdString(lumo::test::makeTempDir("command-line"));
        // A display of our own, so that a lock file left behind is ours to see.
        display_ = 9900 + ::getpid() % 90;
    }
    void TearDown() override {
        // Removed in case a panel did start and took the lock.
        QFile::remove(lockPath());
        lumo::test::removeTree(home_.toStdString());
    }

    QString lockPath() const {
        return QStringLiteral("/tmp/lumoime-revidada:%1.pid").arg(display_);
    }

    Outcome run(const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // An empty temporary HOME, so anything a started panel writes there shows up in the check
        // below.
        env.insert(QStringLiteral("HOME"), home_);
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display_));
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(LUMO_PANEL_BINARY), args);
        Outcome result;
        // After 20 seconds the process is killed, and the outcome keeps status -1 with empty
        // output.
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        if (process.exitStatus() == QProcess::NormalExit)
            result.status = process.exitCode();
        result.out = process.readAllStandardOutput().toStdString();
        result.err = process.readAllStandardError().toStdString();
        return result;
    }

    QString home_;
    int display_ = 0;
};

enum class Answer { Usage, Version, Refusal };

struct Case {
    QStringList args;
    Answer answer;
    const char* refused;  // the argument named in the refusal
};

TEST_F(CommandLineTest, AnswersWithoutStartingAPanel) {
    const std::string usage = CommandLine::usage();
    const std::string version = "lumoime-revidada " LUMO_VERSION "\n";
    // Version wins over help when both are given, any unknown argument refuses even alongside
    // --help, and "--help=1" is not read as --help. A refusal names exactly the refused argument.
    const Case cases[] = {
        {{"--help"}, Answer::Usage, ""},           {{"-h"}, Answer::Usage, ""},
        {{"--version"}, Answer::Version, ""},      {{"--version", "--help"}, Answer::Version, ""},
        {{"--bogus"}, Answer::Refusal, "--bogus"}, {{"extra"}, Answer::Refusal, "extra"},
        {{"--help", "-x"}, Answer::Refusal, "-x"}, {{"--help=1"}, Answer::Refusal, "--help=1"},
    };
    // Checks the prefix once, so a wrong usage text fails here before any case runs.
    ASSERT_EQ(usage.rfind("Usage: lumoime-revidada ", 0), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Outcome r = run(c.args);
        switch (c.answer) {
            case Answer::Usage:
                EXPECT_EQ(r.status, 0);
                EXPECT_EQ(r.out, usage);
                EXPECT_EQ(r.err, "");
                break;
            case Answer::Version:
                EXPECT_EQ(r.status, 0);
                EXPECT_EQ(r.out, version);
                EXPECT_EQ(r.err, "");
                break;
            case Answer::Refusal:
                EXPECT_EQ(r.status, 2);
                EXPECT_EQ(r.out, "");
                EXPECT_EQ(r.err, std::string("lumoime-revidada: unknown option '") + c.refused +
                                     "'\n\n" + usage);
                break;
        }
        // A started panel would have opened its log under HOME and taken the display's lock.
        EXPECT_TRUE(QDir(home_).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        EXPECT_FALSE(QFile::exists(lockPath()));
    }
}

// Paths (from / or ~) and environment variables (upper-case names) a text names.
QSet<QString> namesIn(const QString& text) {
    QSet<QString> names;
    // Group 1 is a path starting with ~ or / after the start, a space, "(" or ",". It must end in
    // a word character or "/", so "(see ~/.x/y.ini.)" yields "~/.x/y.ini". Group 2 is an
    // upper-case word of four or more characters, so HOME matches and USB does not.
    static const QRegularExpression kName(
        QStringLiteral("(?:^|[\\s(,])([~/][\\w./:-]+[\\w/])|\\b([A-Z][A-Z0-9_]{3,})\\b"));
    auto it = kName.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Each match fills exactly one of the two groups.
        names.insert(m.captured(1).isEmpty() ? m.captured(2) : m.captured(1));
    }
    return names;
}

// The manual page as the words a reader sees: without section headings, font changes and
// the escapes of hyphens.
QString manualText(const QString& source) {
    QStringList lines;
    for (const QString& line : source.split(QLatin1Char('\n'))) {
        // Title and section heading lines are dropped, so their upper-case words are not taken for
        // variables.
        if (line.startsWith(QLatin1String(".SH")) || line.startsWith(QLatin1String(".TH")))
            continue;
        QString text = line;
        // Strips a leading request and one space, so ".B ~/.cache" becomes "~/.cache" and the path
        // is preceded by the start of the line.
        text.remove(QRegularExpression(QStringLiteral("^\\.[A-Z]+\\s?")));
        text.remove(QRegularExpression(QStringLiteral("\\\\f[BIRP]")));
        text.replace(QLatin1String("\\-"), QLatin1String("-"));
        // Quote marks are removed, so a quoted path still begins after a space.
        text.remove(QLatin1Char('"'));
        lines << text;
    }
    return lines.join(QLatin1Char('\n'));
}

TEST_F(CommandLineTest, HelpAndManualPageNameTheSameFilesAndEnvironment) {
    QFile page(QStringLiteral(LUMO_MANUAL_PAGE));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << LUMO_MANUAL_PAGE;
    const QSet<QString> manual = namesIn(manualText(QString::fromUtf8(page.readAll())));
    const Outcome help = run({QStringLiteral("--help")});
    ASSERT_EQ(help.status, 0);
    const QSet<QString> usage = namesIn(QString::fromStdString(help.out));

    // Names that --help must contain. The two loops below then require the two texts to name
    // exactly the same set, each direction reported separately.
    for (const char* expected : {LUMO_SHARE_DIR, "~/.cache/orvane/ime/lumoime-revidada.log",
                                 "~/.config/orvane/server.ini", "HOME", "LUMO_SKIN_DIRS"})
        EXPECT_TRUE(usage.contains(QString::fromUtf8(expected))) << expected;
    for (const QString& name : usage - manual)
        ADD_FAILURE() << "--help names " << name.toStdString() << ", the manual page does not";
    for (const QString& name : manual - usage)
        ADD_FAILURE() << "the manual page names " << name.toStdString() << ", --help does not";
}

}  // namespace
