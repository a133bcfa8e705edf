// The feedback upload end to end against a server on 127.0.0.1 that undoes the packing the way
// the endpoint does, checks the report and answers with a packed FeedbackResponse.
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QSignalSpy>

#include "FeedbackServerSide.h"
#include "FinishesWithin.h"
#include "HttpServer.h"
#include "ImeGetMac.h"
#include "Lumo_Log.h"
#include "TempDir.h"
#include "UploadUserCallbackMsg.h"
#include "UserCallbackMsg.pb.h"

using lumo::test::HttpReply;
using lumo::test::HttpRequest;
using lumo::test::HttpServer;

namespace {

const char kFullConfig[] =
    "[usercallback]\n"
    "maxPkgSize=2048\n"
    "command=feedback-cmd\n"
    "pversion=7\n"
    "appid=app-1\n"
    "pkgName=lumoime-revidada\n"
    "version=1.0.0\n"
    "osid=os-9\n"
    "df=df-3\n";

// An answer packed for the request it answers: scrambled with that request's "t" value.
HttpServer::Handler answerWith(const std::string& retCode, const std::string& desc = "") {
    return [retCode, desc](const HttpRequest& request) {
        FeedbackResponse response;
        response.mutable_base()->set_retcode(retCode);
        response.mutable_base()->set_desc(desc);
        response.mutable_base()->add_serverhosts()->set_domain("ignored.invalid");
        HttpReply reply;
        reply.body = lumo::test::packAnswer(response, request.query("t"));
        return reply;
    };
}

HttpServer::Handler answerRaw(const std::string& body, int status = 200) {
    return [body, status](const HttpRequest&) {
        HttpReply reply;
        reply.status = status;
        reply.body = body;
        return reply;
    };
}

// Response bytes packed for the request they answer, whether or not they parse.
HttpServer::Handler answerPacked(const std::string& message) {
    return [message](const HttpRequest& request) {
        HttpReply reply;
        reply.body = lumo::test::scramble(lumo::test::gzip(message), request.query("t"));
        return reply;
    };
}

// Deterministic bytes that gzip cannot shrink.
std::string noise(size_t n, uint32_t seed = 12345) {
    std::string s(n, '\0');
    for (char& c : s) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return s;
}

// Bytes this process has taken in through read() and its kin so far.
long long bytesRead() {
    std::ifstream in("/proc/self/io");
    std::string key;
    long long value = 0;
    while (in >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

// What one upload reported, gathered on whichever thread it ran.
struct Report {
    int ret = 99;
    QStringList codes;
    QStringList leftOut;
};

void sendInto(Report* report, const QString& configFile, const QString& endpoint,
              const QStringList& append) {
    UploadUserCallbackMsg upload(nullptr, configFile, endpoint);
    QObject::connect(&upload, &UploadUserCallbackMsg::userCallbackCB,
                     [report](const QString& code) { report->codes << code; });
    QObject::connect(&upload, &UploadUserCallbackMsg::attachmentsLeftOut,
                     [report](const QStringList& paths) { report->leftOut << paths; });
    report->ret = upload.sendUserCallbackMsg("4", "", "", append);
}

class UploadTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = lumo::test::makeTempDir("lumo-upload"); }
    void TearDown() override { lumo::test::removeTree(dir_); }

    QString file(const std::string& name, const std::string& content) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return QString::fromStdString(path);
    }
    QString config(const std::string& text) { return file("config.ini", text); }

    struct Outcome {
        int ret = 99;
        QStringList codes;
    };
    Outcome send(const QString& configFile, const QString& endpoint, const QString& title,
                 const QString& desc, const QString& contact, const QStringList& append = {}) {
        UploadUserCallbackMsg upload(nullptr, configFile, endpoint);
        QSignalSpy spy(&upload, &UploadUserCallbackMsg::userCallbackCB);
        Outcome o;
        o.ret = upload.sendUserCallbackMsg(title, desc, contact, append);
        for (const QList<QVariant>& args : spy)
            o.codes << args.at(0).toString();
        return o;
    }

    // The single request the server received, unpacked.
    static FeedbackRequest unpacked(const HttpRequest& request) {
        FeedbackRequest report;
        EXPECT_TRUE(lumo::test::unpackRequest(request.body, request.query("t"), &report));
        return report;
    }

    std::string dir_;
};

}  // namespace

// Every field the panel fills arrives as the endpoint reads it; those it never fills stay
// empty. The mixed attachment list gives one picture (a.png; b.PNG and c.jpg are not taken),
// the last archive and content codes "0,2".
TEST_F(UploadTest, AcceptedReportCarriesEveryField) {
    HttpServer server;
    ASSERT_TRUE(server.start(answerWith("000000")));
    const std::string png = noise(300, 1), bigPng = noise(200, 2), jpg = noise(50, 3),
                      zip = noise(120, 4), rar = noise(80, 5);
    const QStringList append{file("a.png", png),
                             file("b.PNG", bigPng),
                             file("c.jpg", jpg),
                             file("d.zip", zip),
                             file("e.rar", rar),
                             QString(),
                             QString::fromStdString(dir_ + "/missing.png")};
    const QString desc = QStringLiteral("候选窗口不见了 – é 😀");
    const Outcome o = send(config(kFullConfig), QString::fromStdString(server.url("/do")), "3",
                           desc, QStringLiteral("邮箱 a@b.c"), append);
    EXPECT_EQ(o.ret, 0);
    EXPECT_EQ(o.codes, QStringList{"000000"});

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const HttpRequest& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target.substr(0, r.target.find('?')), "/do");
    EXPECT_EQ(r.query("c"), "feedback-cmd");
    EXPECT_EQ(r.query("v"), "7");
    const QString t = QString::fromStdString(r.query("t"));
    EXPECT_TRUE(QRegularExpression("^\\d{17}$").match(t).hasMatch()) << t.toStdString();
    EXPECT_EQ(r.headerCount("Content-Type"), 1);
    EXPECT_EQ(r.header("Content-Type"), "application/protobuf");

    const FeedbackRequest report = unpacked(r);
    const CommonRequest& base = report.base();
    EXPECT_EQ(base.appid(), "app-1");
    EXPECT_EQ(base.pkgname(), "lumoime-revidada");
    EXPECT_EQ(base.version(), "1.0.0");
    EXPECT_EQ(base.osid(), "os-9");
    EXPECT_EQ(base.df(), "df-3");
    EXPECT_EQ(base.imei(), ime_getmac());
    // The same moment as the stamp, to the second.
    EXPECT_EQ(QString::fromStdString(base.time()),
              QDateTime::fromString(t, "yyyyMMddhhmmsszzz").toString("yyyy-MM-dd hh:mm:ss"));
    for (const std::string* unused :
         {&base.appkey(), &base.traceid(), &base.uid(), &base.imsi(), &base.mac(), &base.cpu(),
          &base.androidid(), &base.ua(), &base.ap(), &base.caller(), &base.userid(), &base.sid(),
          &base.cellid(), &base.state(), &base.bundleinfo(), &base.ip(), &base.uuid(),
          &base.callscene()})
        EXPECT_TRUE(unused->empty()) << *unused;
    EXPECT_EQ(base.extras_size(), 0);
    EXPECT_EQ(base.mimes_size(), 0);

    const Param& p = report.param();
    EXPECT_EQ(QString::fromStdString(p.info()), desc);
    EXPECT_EQ(p.type(), "3");
    EXPECT_EQ(QString::fromStdString(p.contact()), QStringLiteral("邮箱 a@b.c"));
    EXPECT_EQ(p.mode(), "0,2");
    ASSERT_EQ(p.appendimages_size(), 1);
    EXPECT_EQ(p.appendimages(0), png);
    EXPECT_EQ(p.extralogs(), rar);
    EXPECT_TRUE(p.voicecontent().empty());
}

// Pictures keep their list order; a picture alone gives code "2".
TEST_F(UploadTest, PicturesInListOrderWithoutDescription) {
    HttpServer server;
    ASSERT_TRUE(server.start(answerWith("000000")));
    const std::string first = noise(40, 7), second = noise(60, 8), third = noise(20, 9);
    const QStringList append{file("x.bmp", first), file("y.jpeg", second), file("z.png", third),
                             file("only.zip", "zip")};
    EXPECT_EQ(
        send(config(kFullConfig), QString::fromStdString(server.url("/do")), "5", "", "", append)
            .codes,
        QStringList{"000000"});
    ASSERT_EQ(server.requests().size(), 1u);
    const Param p = unpacked(server.requests()[0]).param();
    ASSERT_EQ(p.appendimages_size(), 3);
    EXPECT_EQ(p.appendimages(0), first);
    EXPECT_EQ(p.appendimages(1), second);
    EXPECT_EQ(p.appendimages(2), third);
    EXPECT_EQ(p.extralogs(), "zip");
    EXPECT_EQ(p.mode(), "2");
    EXPECT_EQ(p.type(), "5");
    EXPECT_TRUE(p.info().empty());
    EXPECT_TRUE(p.contact().empty());
}

// Only the type set: still a gzip stream worth sending, with the time and no content codes.
TEST_F(UploadTest, ReportWithOnlyTheTypeIsSent) {
    HttpServer server;
    ASSERT_TRUE(server.start(answerWith("000000")));
    const Outcome o = send(config("[usercallback]\nmaxPkgSize=1\n"),
                           QString::fromStdString(server.url("/do")), "0", "", "");
    EXPECT_EQ(o.codes, QStringList{"000000"});
    ASSERT_EQ(server.requests().size(), 1u);
    const HttpRequest r = server.requests()[0];
    EXPECT_EQ(r.query("c"), "");
    EXPECT_EQ(r.query("v"), "");
    const FeedbackRequest report = unpacked(r);
    EXPECT_FALSE(report.base().time().empty());
    EXPECT_TRUE(report.base().appid().empty());
    EXPECT_TRUE(report.base().pkgname().empty());
    EXPECT_EQ(report.param().type(), "0");
    EXPECT_TRUE(report.param().mode().empty());
    EXPECT_EQ(report.param().appendimages_size(), 0);
}

// Whatever the answer, the dialog hears its result code once; without a usable answer the
// code is empty, which it shows as failure.
TEST_F(UploadTest, ResultCodeOfTheAnswer) {
    struct Case {
        const char* name;
        HttpServer::Handler handler;
        QString code;
    } cases[] = {
        {"accepted", answerWith("000000"), "000000"},
        {"refused", answerWith("100203", "bad appid"), "100203"},
        {"empty body", answerRaw(""), ""},
        {"not packed", answerRaw(std::string(200, 'x')), ""},
        {"gzip but not scrambled",
         answerRaw(lumo::test::gzip(std::string("\x0a\x08\x0a\x06") + "000000")), ""},
        {"error status, empty body", answerRaw("", 503), ""},
        // A code followed by a broken part: the answer as a whole is not one.
        {"accepted, then truncated",
         answerPacked(std::string("\x0a\x0d\x0a\x06", 4) + "000000" + "\x12\x05" + "ab"), ""},
        // A string running past the end is not read from whatever follows the answer.
        {"string past the end",
         answerPacked(std::string("\x0a\xfb\x16\x0a\x23", 5) + "100203" + "\x12\x0c" +
                      "appid 无效"),
         ""},
    };
    for (Case& c : cases) {
        HttpServer server;
        ASSERT_TRUE(server.start(c.handler));
        const Outcome o = send(config(kFullConfig), QString::fromStdString(server.url("/do")), "1",
                               "net down", "");
        EXPECT_EQ(o.ret, 0) << c.name;
        EXPECT_EQ(o.codes, QStringList{c.code}) << c.name;
        EXPECT_EQ(server.requests().size(), 1u) << c.name;
    }
}

TEST_F(UploadTest, UnreachableEndpointReportsEmptyCode) {
    const QString url = QString("http://127.0.0.1:%1/do").arg(HttpServer::unusedPort());
    const Outcome o = send(config(kFullConfig), url, "1", "x", "");
    EXPECT_EQ(o.ret, 0);
    EXPECT_EQ(o.codes, QStringList{""});
}

// The limit counts the packed bytes: exactly maxPkgSize x 1024 is sent, one byte more is
// refused with "111111" before any connection. Without the key nothing is ever sent.
TEST_F(UploadTest, SizeLimitOnThePackedReport) {
    HttpServer server;
    ASSERT_TRUE(server.start(answerWith("000000")));
    const QString url = QString::fromStdString(server.url("/do"));
    // Same report fields as below, only a larger limit.
    const QString roomy = config("[usercallback]\nmaxPkgSize=2\n");

    // An incompressible picture is stored, not deflated: the packed size grows byte for byte
    // with it. Measure once, then aim at the limit.
    const size_t probe = 600;
    ASSERT_EQ(send(roomy, url, "2", "", "", {file("p.png", noise(probe))}).codes,
              QStringList{"000000"});
    ASSERT_EQ(server.requests().size(), 1u);
    const size_t overhead = server.requests()[0].body.size() - probe;
    ASSERT_LT(overhead, 1024u);
    const size_t atLimit = 1024 - overhead;

    const QString oneK = config("[usercallback]\nmaxPkgSize=1\n");
    Outcome o = send(oneK, url, "2", "", "", {file("p.png", noise(atLimit))});
    EXPECT_EQ(o.ret, 0);
    EXPECT_EQ(o.codes, QStringList{"000000"});
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].body.size(), 1024u);

    const int connectionsBefore = server.connections();
    struct Case {
        const char* name;
        QString configFile;
        size_t pictureSize;
    } refused[] = {
        {"one byte over", oneK, atLimit + 1},
        {"no maxPkgSize", config("[usercallback]\ncommand=c\n"), 10},
        {"no config file", QString::fromStdString(dir_ + "/absent.ini"), 10},
        {"zero", config("[usercallback]\nmaxPkgSize=0\n"), 0},
    };
    for (const Case& c : refused) {
        o = send(c.configFile, url, "2", "", "", {file("p.png", noise(c.pictureSize))});
        EXPECT_EQ(o.ret, -1) << c.name;
        EXPECT_EQ(o.codes, QStringList{"111111"}) << c.name;
    }
    EXPECT_EQ(server.connections(), connectionsBefore);
    EXPECT_EQ(server.requests().size(), 2u);
}

// Files are measured before they are read: when the attachments alone pass the limit, the
// answer is "111111" at once and none of them is read (sparse files stand in for a huge log).
// Zeros would pack small enough to pass; the limit holds for what the user attached.
TEST_F(UploadTest, AttachmentsOverTheLimitAreNotRead) {
    HttpServer server;
    ASSERT_TRUE(server.start(answerWith("000000")));
    const QString oneMiB = config("[usercallback]\nmaxPkgSize=1024\n");
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, off_t>> files;
    } cases[] = {
        {"one huge archive", {{"log.zip", off_t(64) << 20}}},
        {"pictures over it together", {{"a.png", 600 << 10}, {"b.png", 600 << 10}}},
    };
    for (const Case& c : cases) {
        QStringList append;
        for (const auto& f : c.files) {
            append << file(f.first, "");
            ASSERT_EQ(truncate(append.last().toUtf8().constData(), f.second), 0);
        }
        const long long before = bytesRead();
        const Outcome o =
            send(oneMiB, QString::fromStdString(server.url("/do")), "4", "", "", append);
        EXPECT_EQ(o.ret, -1) << c.name;
        EXPECT_EQ(o.codes, QStringList{"111111"}) << c.name;
        EXPECT_LT(bytesRead() - before, 1 << 20) << c.name;
    }
    EXPECT_EQ(server.connections(), 0);
}

// Only regular files are read, a link only when it leads to one: a FIFO would hold open() for
// ever and a device would be read without end. The upload goes on without them.
TEST_F(UploadTest, OnlyRegularFilesAreRead) {
    auto server = std::make_shared<HttpServer>();
    ASSERT_TRUE(server->start(answerWith("000000")));
    const std::string picture = noise(100, 11);
    file("real.png", picture);
    ASSERT_EQ(mkfifo((dir_ + "/fifo.png").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir_ + "/zero.png").c_str()), 0);
    ASSERT_EQ(mkdir((dir_ + "/folder.png").c_str(), 0700), 0);
    ASSERT_EQ(symlink((dir_ + "/real.png").c_str(), (dir_ + "/link.png").c_str()), 0);
    ASSERT_EQ(symlink((dir_ + "/absent.png").c_str(), (dir_ + "/dangling.png").c_str()), 0);
    QStringList append, expectedLeftOut;
    for (const char* name : {"fifo.png", "zero.png", "folder.png", "link.png", "dangling.png"}) {
        append << QString::fromStdString(dir_ + "/" + name);
        if (std::string(name) != "link.png")
            expectedLeftOut << append.last();
    }

    auto report = std::make_shared<Report>();
    const QString configFile = config(kFullConfig);
    ASSERT_TRUE(lumo::test::finishesWithin(20000, [=] {
        sendInto(report.get(), configFile, QString::fromStdString(server->url("/do")), append);
    }));
    EXPECT_EQ(report->codes, QStringList{"000000"});
    EXPECT_EQ(report->leftOut, expectedLeftOut);
    ASSERT_EQ(server->requests().size(), 1u);
    const Param p = unpacked(server->requests()[0]).param();
    ASSERT_EQ(p.appendimages_size(), 1);
    EXPECT_EQ(p.appendimages(0), picture);
}

// Every listed file either goes out or is named as left out: ".gif" goes as a picture like
// the others; a name of no sent kind, a missing file, a file that cannot be read (never an
// empty picture) and an archive replaced by a later one are named.
TEST_F(UploadTest, FilesLeftOutAreNamed) {
    HttpServer server;
    ASSERT_TRUE(server.start(answerWith("000000")));
    ASSERT_EQ(symlink("/proc/self/mem", (dir_ + "/unreadable.png").c_str()), 0);
    struct Entry {
        const char* name;
        const char* content;  // nullptr: made by the test itself, or missing
        bool sent;
    } entries[] = {
        {"a.gif", "GIF", true},
        {"b.PNG", "PNG", false},
        {"c.jpg", "JPG", false},
        {"d.zip", "ZIP", false},
        {"e.png", "png", true},
        {"missing.bmp", nullptr, false},
        {"unreadable.png", nullptr, false},
        {"f.rar", "RAR", true},
    };
    QStringList append, expectedLeftOut;
    for (const Entry& e : entries) {
        append << (e.content ? file(e.name, e.content)
                             : QString::fromStdString(dir_ + "/" + e.name));
        if (!e.sent)
            expectedLeftOut << append.last();
    }
    Report report;
    sendInto(&report, config(kFullConfig), QString::fromStdString(server.url("/do")), append);
    EXPECT_EQ(report.codes, QStringList{"000000"});
    std::sort(report.leftOut.begin(), report.leftOut.end());
    std::sort(expectedLeftOut.begin(), expectedLeftOut.end());
    EXPECT_EQ(report.leftOut, expectedLeftOut);
    ASSERT_EQ(server.requests().size(), 1u);
    const Param p = unpacked(server.requests()[0]).param();
    ASSERT_EQ(p.appendimages_size(), 2);
    EXPECT_EQ(p.appendimages(0), "GIF");
    EXPECT_EQ(p.appendimages(1), "png");
    EXPECT_EQ(p.extralogs(), "RAR");
    EXPECT_EQ(p.mode(), "2");
}

// The server's result code and description reach the log quoted: a line break in them cannot
// start a line of its own, and a long text is cut.
TEST_F(UploadTest, ServerTextsCannotForgeLogLines) {
    const std::string log = dir_ + "/panel.log";
    std::ofstream(dir_ + "/log.conf") << "[logger]\nlevel=error\nflush=1\nfile=" << log << "\n";
    ASSERT_GE(DeraraRad_Singleton::open((dir_ + "/log.conf").c_str(), "logger"), 0);
    HttpServer server;
    const std::string forged = "\n2026-01-01 00:00:00 [CRT] forged\r\n";
    ASSERT_TRUE(server.start(answerWith("9" + forged, "d" + forged + std::string(5000, 'x'))));
    EXPECT_EQ(send(config(kFullConfig), QString::fromStdString(server.url("/do")), "1", "x", "")
                  .codes.size(),
              1);

    std::ifstream in(log);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        if (line.find("forged") == std::string::npos)
            continue;
        ++lines;
        EXPECT_NE(line.find("UploadUserCallbackMsg::requestFinished | retcode : 9"),
                  std::string::npos)
            << line;
        EXPECT_EQ(line.find('\r'), std::string::npos);
        EXPECT_LT(line.size(), 1000u);
    }
    EXPECT_EQ(lines, 1);
}
