// Byte helpers of the upload: scrambling, gzip in both directions, files, UTF-8, the hardware
// address, and the report schema's wire form.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

#include <dirent.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include "FeedbackServerSide.h"
#include "ImeGetMac.h"
#include "OrvaneHelpers.h"
#include "TempDir.h"
#include "UserCallbackMsg.pb.h"

using namespace ORVANE;

namespace {

// Its 17 characters plus the decimal length of the data make the scrambling key, so every size
// threshold in the xOrEncrypt tests below follows from this length.
const QString kStamp = QStringLiteral("20261212234501123");  // 17 digits

// Fills n bytes with i * 31 + 5 cut to a char. Because 31 is odd the pattern repeats only every
// 256 bytes, so a shifted or misplaced byte shows. For example, i = 9 gives 284, stored as 28.
QByteArray counting(int n) {
    QByteArray data(n, '\0');
    for (int i = 0; i < n; ++i)
        data[i] = static_cast<char>(i * 31 + 5);
    return data;
}

// Builds the string with an explicit size so embedded zero bytes stay in. Construction from
// constData() alone would stop at the first zero.
std::string str(const QByteArray& b) {
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

}  // namespace

// The key is the stamp plus the data's decimal length: 17 + 2 = 19 characters cannot cover
// 10 bytes, 17 + 3 = 20 cover exactly the first 20 of 100.
TEST(XorEncrypt, KeyOfStampAndLength) {
    // A 10-byte input needs a 19-character key ("…123" + "10"), which is longer than the data. The
    // call then returns empty and leaves the input unchanged.
    QByteArray ten = counting(10);
    const QByteArray tenBefore = ten;
    EXPECT_TRUE(xOrEncrypt(ten, kStamp).isEmpty());
    EXPECT_EQ(ten, tenBefore);

    QByteArray hundred = counting(100);
    const QByteArray before = hundred;
    // The key is used once and never repeats. Only the first key.size() bytes change, and the
    // bytes after them keep their values.
    const QByteArray result = xOrEncrypt(hundred, kStamp);
    EXPECT_EQ(result, hundred);  // in place, and returned
    // The 17 digits plus "100" give a 20-character key, which matches the 20 changed bytes checked
    // below.
    const QByteArray key = kStamp.toUtf8() + "100";
    for (int i = 0; i < 100; ++i) {
        if (i < 20)
            EXPECT_EQ(static_cast<char>(result[i]), static_cast<char>(before[i] ^ key[i])) << i;
        else
            EXPECT_EQ(result[i], before[i]) << i;
    }
    // The test helper must give the same bytes as the client, because the server side undoes the
    // scrambling with that helper.
    EXPECT_EQ(str(result), lumo::test::scramble(str(before), kStamp.toStdString()));

    // Its own inverse while the length stays.
    EXPECT_EQ(xOrEncrypt(hundred, kStamp), before);
}

TEST(XorEncrypt, BoundaryWhereKeyAndDataHaveEqualLength) {
    // The sizes sit on both sides of key length equals data length. 0 needs 17 + 1 = 18 characters
    // and 18 needs 17 + 2 = 19, so both are refused. 19 needs exactly 19 characters, so it is
    // scrambled, and 20 and 99 also fit a 19-character key.
    struct Case {
        int size;
        bool scrambled;
    } cases[] = {{0, false}, {18, false}, {19, true}, {20, true}, {99, true}};
    for (const Case& c : cases) {
        QByteArray data = counting(c.size);
        const QByteArray before = data;
        const QByteArray result = xOrEncrypt(data, kStamp);
        // A non-empty result is the only sign that scrambling took place. A refused input comes
        // back as an empty array.
        EXPECT_EQ(!result.isEmpty(), c.scrambled) << c.size;
        EXPECT_EQ(str(result), c.scrambled ? lumo::test::scramble(str(before), kStamp.toStdString())
                                           : std::string())
            << c.size;
    }
}

TEST(Gzip, RoundTripsSmallAndMultiChunkInputs) {
    // 1 byte is the smallest case. 4096 is one full inflate chunk, and the larger sizes force many
    // chunks in both directions.
    for (int size : {1, 100, 4096, 100000, 1000000}) {
        const QByteArray data = counting(size);
        const QByteArray packed = gZlibCompress(data);
        // A gzip stream is at least its 10-byte header plus its 8-byte trailer, so anything
        // shorter cannot be one.
        ASSERT_GE(packed.size(), 18) << size;
        EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1f);  // gzip magic
        EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8b);
        // Each size is checked both ways: the test helper reads the client's output here, and the
        // client reads the helper's output on the lines below.
        EXPECT_EQ(lumo::test::gunzip(str(packed)), str(data)) << size;
        // Inflating past the first 4096-byte chunk goes on to the end.
        EXPECT_EQ(gZlibUnCompress(packed), data) << size;
        EXPECT_EQ(gZlibUnCompress(QByteArray::fromStdString(lumo::test::gzip(str(data)))), data);
    }
}

TEST(Gzip, EmptyAndInvalidInput) {
    // An empty input gives an empty result, not a gzip stream of nothing.
    EXPECT_TRUE(gZlibCompress(QByteArray()).isEmpty());
    EXPECT_TRUE(gZlibUnCompress(QByteArray()).isEmpty());
    EXPECT_TRUE(gZlibUnCompress(QByteArray("not a gzip stream")).isEmpty());
    // A zlib (not gzip) wrapper is refused.
    EXPECT_TRUE(gZlibUnCompress(QByteArray::fromHex("789c4b040000620062")).isEmpty());
}

// Dropping the last 20 bytes removes the 8-byte trailer and some deflate data. The data inflated
// before the cut must still come back, and it must be a prefix of the original.
TEST(Gzip, KeepsWhatInflatedBeforeATruncatedEnd) {
    const QByteArray data = counting(50000);
    const QByteArray packed = gZlibCompress(data);
    const QByteArray out = gZlibUnCompress(packed.left(packed.size() - 20));
    EXPECT_FALSE(out.isEmpty());
    EXPECT_TRUE(data.startsWith(out));
    EXPECT_LT(out.size(), data.size());
}

// 10,000,000 zero bytes compress very well, so a small stream could inflate to far more than the
// caller wants.
TEST(Gzip, StopsInflatingAtTheLimit) {
    const QByteArray zeros(10 * 1000 * 1000, '\0');  // packs to about 10 KB
    const QByteArray packed = gZlibCompress(zeros);
    EXPECT_LT(packed.size(), 20000);
    // The second argument caps the inflated size. Output stops at exactly 1 << 20 = 1,048,576
    // bytes instead of reaching 10,000,000.
    const QByteArray out = gZlibUnCompress(packed, 1 << 20);
    EXPECT_EQ(out.size(), 1 << 20);
}

TEST(Files, ReadsWholeBinaryFilesAndNothingForMissingOnes) {
    const std::string dir = lumo::test::makeTempDir("lumo-files");
    const QByteArray data = counting(70000);
    // The non-ASCII file name checks that the path survives conversion from QString to the file
    // system.
    const std::string path = dir + "/数据.bin";
    std::ofstream(path, std::ios::binary).write(data.constData(), data.size());
    EXPECT_EQ(getTextFromFile(QString::fromStdString(path)), data);
    EXPECT_TRUE(getTextFromFile(QString::fromStdString(dir + "/missing")).isEmpty());
    // Opening a directory must not give any content.
    EXPECT_TRUE(getTextFromFile(QString::fromStdString(dir)).isEmpty());  // a directory
    lumo::test::removeTree(dir);
}

// The four CJK characters take three UTF-8 bytes each, which with " ok" gives the 15 bytes
// expected below.
TEST(Utf8, ConvertsBothWays) {
    const QString text = QStringLiteral("用户反馈 ok");
    EXPECT_EQ(qStringToBytes(text),
              QByteArray("\xe7\x94\xa8\xe6\x88\xb7\xe5\x8f\x8d\xe9\xa6\x88 ok"));
    EXPECT_EQ(bytesToQString(qStringToBytes(text)), text);
    EXPECT_TRUE(qStringToBytes(QString()).isEmpty());
    EXPECT_TRUE(bytesToQString(QByteArray()).isEmpty());
}

// Names of the interfaces other than loopback that hold an IPv4 address: those the kernel lists
// for the probe.
std::set<std::string> addressedInterfaces() {
    // On failure of getifaddrs the set stays empty. The hardware-address test then drops its "must
    // not be empty" check instead of failing.
    std::set<std::string> names;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return names;
    // ifa_addr can be null for an entry with no address. It is checked before the family is read.
    for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next)
        if (a->ifa_addr != nullptr && a->ifa_addr->sa_family == AF_INET &&
            !(a->ifa_flags & IFF_LOOPBACK))
            names.insert(a->ifa_name);
    // getifaddrs allocates the list, so it must be freed once the names have been copied into the
    // set.
    freeifaddrs(list);
    return names;
}

// Up to three interfaces after the first, 12 upper-case hex digits each, every one the address
// of an interface of this machine; never nothing while an interface besides loopback holds an
// address.
TEST(ImeGetMac, ConcatenatesHardwareAddressesOfThisMachine) {
    // Reads every interface's address from sysfs, then strips the colons and upper-cases it so it
    // has the same 12-character form that ime_getmac produces. The entries "." and ".." have no
    // address file and are skipped when the read fails.
    std::set<std::string> known;
    if (DIR* d = opendir("/sys/class/net")) {
        while (dirent* e = readdir(d)) {
            std::ifstream in(std::string("/sys/class/net/") + e->d_name + "/address");
            std::string mac;
            if (in >> mac) {
                mac.erase(std::remove(mac.begin(), mac.end(), ':'), mac.end());
                std::transform(mac.begin(), mac.end(), mac.begin(), ::toupper);
                known.insert(mac);
            }
        }
        closedir(d);
    }
    const std::string macs = ime_getmac();
    const std::set<std::string> addressed = addressedInterfaces();
    // A machine with no addressed interface may give an empty string. The name of the first
    // addressed interface is printed to help diagnose a failure.
    if (!addressed.empty()) {
        EXPECT_FALSE(macs.empty()) << *addressed.begin();
    }
    EXPECT_EQ(macs.size() % 12, 0u);
    EXPECT_LE(macs.size(), 36u);
    for (char c : macs)
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << c;
    // Steps through the result 12 characters at a time. Each chunk must be one of the addresses
    // read from sysfs.
    for (size_t i = 0; i + 12 <= macs.size(); i += 12)
        EXPECT_TRUE(known.count(macs.substr(i, 12))) << macs.substr(i, 12);
}

// Field numbers are the endpoint's wire format, including the jump from 26 to 100.
TEST(Schema, FieldNumbersOnTheWire) {
    // One field is set in each nested place. Each then has a small, fixed encoding that can be
    // searched for in the output.
    FeedbackRequest request;
    request.mutable_base()->set_time("t");
    request.mutable_base()->add_mimes()->set_contenttype("c");
    request.mutable_param()->set_extralogs("x");
    const std::string wire = request.SerializeAsString();
    // base (1, length-delimited): time is field 19 (tag 0x9a 0x01), mimes field 100
    // (tag 0xa2 0x06).
    EXPECT_EQ(static_cast<unsigned char>(wire[0]), 0x0a);
    EXPECT_NE(wire.find("\x9a\x01\x01t"), std::string::npos);
    // The literal is split before "c" so the compiler does not read it as a further hex digit of
    // \x01. The explicit length 6 keeps the search to exactly these bytes.
    EXPECT_NE(wire.find(std::string("\xa2\x06\x03\x0a\x01"
                                    "c",
                                    6)),
              std::string::npos);
    // param (2): extralogs is field 7.
    EXPECT_NE(wire.find("\x12\x03\x3a\x01x"), std::string::npos);
}

// Every field of every message, as the endpoint reads them: a renumbered, retyped, renamed or
// added field fails here.
TEST(Schema, EveryFieldOfEveryMessage) {
    using google::protobuf::FieldDescriptor;
    constexpr auto kOne = FieldDescriptor::LABEL_OPTIONAL;
    constexpr auto kMany = FieldDescriptor::LABEL_REPEATED;
    // One row per expected field. The type is either a scalar type name or the bare name of a
    // message.
    struct Field {
        const char* message;
        const char* name;
        int number;
        const char* type;  // "string", "bytes", or the name of a message
        FieldDescriptor::Label label;
    };
    const Field fields[] = {
        {"FeedbackRequest", "base", 1, "CommonRequest", kOne},
        {"FeedbackRequest", "param", 2, "Param", kOne},
        {"CommonRequest", "appId", 1, "string", kOne},
        {"CommonRequest", "appKey", 2, "string", kOne},
        {"CommonRequest", "pkgName", 3, "string", kOne},
        {"CommonRequest", "traceId", 4, "string", kOne},
        {"CommonRequest", "uid", 5, "string", kOne},
        {"CommonRequest", "imsi", 6, "string", kOne},
        {"CommonRequest", "imei", 7, "string", kOne},
        {"CommonRequest", "mac", 8, "string", kOne},
        {"CommonRequest", "cpu", 9, "string", kOne},
        {"CommonRequest", "androidId", 10, "string", kOne},
        {"CommonRequest", "osid", 11, "string", kOne},
        {"CommonRequest", "ua", 12, "string", kOne},
        {"CommonRequest", "ap", 13, "string", kOne},
        {"CommonRequest", "version", 14, "string", kOne},
        {"CommonRequest", "df", 15, "string", kOne},
        {"CommonRequest", "caller", 16, "string", kOne},
        {"CommonRequest", "userId", 17, "string", kOne},
        {"CommonRequest", "sid", 18, "string", kOne},
        {"CommonRequest", "time", 19, "string", kOne},
        {"CommonRequest", "extras", 20, "Entry", kMany},
        {"CommonRequest", "cellid", 21, "string", kOne},
        {"CommonRequest", "state", 22, "string", kOne},
        {"CommonRequest", "bundleInfo", 23, "string", kOne},
        {"CommonRequest", "ip", 24, "string", kOne},
        {"CommonRequest", "uuid", 25, "string", kOne},
        {"CommonRequest", "callScene", 26, "string", kOne},
        {"CommonRequest", "mimes", 100, "MimePart", kMany},
        {"Param", "info", 1, "string", kOne},
        {"Param", "type", 2, "string", kOne},
        {"Param", "contact", 3, "string", kOne},
        {"Param", "mode", 4, "string", kOne},
        {"Param", "voiceContent", 5, "bytes", kOne},
        {"Param", "appendImages", 6, "bytes", kMany},
        {"Param", "extralogs", 7, "bytes", kOne},
        {"Entry", "key", 1, "string", kOne},
        {"Entry", "value", 2, "string", kOne},
        {"MimePart", "contentType", 1, "string", kOne},
        {"MimePart", "contentLength", 2, "string", kOne},
        {"MimePart", "data", 3, "bytes", kOne},
        {"FeedbackResponse", "base", 1, "CommonResponse", kOne},
        {"CommonResponse", "retCode", 1, "string", kOne},
        {"CommonResponse", "desc", 2, "string", kOne},
        {"CommonResponse", "promptDesc", 3, "string", kOne},
        {"CommonResponse", "extras", 4, "Entry", kMany},
        {"CommonResponse", "serverHosts", 5, "ServerHosts", kMany},
        {"CommonResponse", "mimes", 100, "MimePart", kMany},
        {"ServerHosts", "domain", 1, "string", kOne},
        {"ServerHosts", "ipList", 2, "string", kOne},
    };
    // Looks messages up by bare name. This only works because the schema declares no package.
    const auto* pool = google::protobuf::DescriptorPool::generated_pool();
    std::map<std::string, int> perMessage;
    for (const Field& f : fields) {
        SCOPED_TRACE(std::string(f.message) + "." + f.name);
        // Counts the rows for each message. After the loop, that count must equal the message's
        // real field count, so a field added to the schema but missing from the table fails.
        ++perMessage[f.message];
        const auto* message = pool->FindMessageTypeByName(f.message);
        ASSERT_NE(message, nullptr);
        const FieldDescriptor* field = message->FindFieldByName(f.name);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->number(), f.number);
        EXPECT_EQ(field->label(), f.label);
        const std::string type = f.type;
        // For scalar fields, type_name() gives "string" or "bytes", which is compared directly
        // with the table entry.
        if (type == "string" || type == "bytes") {
            EXPECT_EQ(field->type_name(), type);
        } else {
            ASSERT_EQ(field->type(), FieldDescriptor::TYPE_MESSAGE);
            // The full name must equal the bare table name, which again requires a schema without
            // a package.
            EXPECT_EQ(field->message_type()->full_name(), type);
        }
    }
    // Nothing beyond the table: no further field, and no further message in the file.
    for (const auto& [message, count] : perMessage)
        EXPECT_EQ(pool->FindMessageTypeByName(message)->field_count(), count) << message;
    // The table names 8 distinct messages, so the file must declare exactly 8 messages.
    EXPECT_EQ(FeedbackRequest::descriptor()->file()->message_type_count(),
              static_cast<int>(perMessage.size()));
}

// The response carries parts the client never reads (server hosts, extras, mimes). They must not
// stop it from parsing or from reaching the result code.
TEST(Schema, ResponseWithUnreadPartsAndWithoutBase) {
    FeedbackResponse full;
    full.mutable_base()->set_retcode("000000");
    full.mutable_base()->set_desc("fine");
    full.mutable_base()->add_serverhosts()->set_domain("example.invalid");
    full.mutable_base()->add_extras()->set_key("k");
    full.mutable_base()->add_mimes()->set_data("d");
    FeedbackResponse parsed;
    ASSERT_TRUE(parsed.ParseFromString(full.SerializeAsString()));
    EXPECT_EQ(parsed.base().retcode(), "000000");

    FeedbackResponse empty;
    // An empty body is a valid message with no base. Reading base() then gives default values, so
    // the result code is an empty string rather than a crash.
    ASSERT_TRUE(empty.ParseFromString(std::string()));
    EXPECT_EQ(empty.base().retcode(), "");
}
