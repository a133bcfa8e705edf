// Byte helpers of the upload: scrambling, gzip in both directions, files, UTF-8, the hardware
// address, and the report schema's wire form.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>

#include <dirent.h>

#include "FeedbackServerSide.h"
#include "ImeGetMac.h"
#include "OrvaneHelpers.h"
#include "TempDir.h"
#include "UserCallbackMsg.pb.h"

using namespace ORVANE;

namespace {

const QString kStamp = QStringLiteral("20261212234501123");  // 17 digits

QByteArray counting(int n) {
    QByteArray data(n, '\0');
    for (int i = 0; i < n; ++i)
        data[i] = static_cast<char>(i * 31 + 5);
    return data;
}

std::string str(const QByteArray& b) {
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

}  // namespace

// The key is the stamp plus the data's decimal length: 17 + 2 = 19 characters cannot cover
// 10 bytes, 17 + 3 = 20 cover exactly the first 20 of 100.
TEST(XorEncrypt, KeyOfStampAndLength) {
    QByteArray ten = counting(10);
    const QByteArray tenBefore = ten;
    EXPECT_TRUE(xOrEncrypt(ten, kStamp).isEmpty());
    EXPECT_EQ(ten, tenBefore);

    QByteArray hundred = counting(100);
    const QByteArray before = hundred;
    const QByteArray result = xOrEncrypt(hundred, kStamp);
    EXPECT_EQ(result, hundred);  // in place, and returned
    const QByteArray key = kStamp.toUtf8() + "100";
    for (int i = 0; i < 100; ++i) {
        if (i < 20)
            EXPECT_EQ(static_cast<char>(result[i]), static_cast<char>(before[i] ^ key[i])) << i;
        else
            EXPECT_EQ(result[i], before[i]) << i;
    }
    EXPECT_EQ(str(result), lumo::test::scramble(str(before), kStamp.toStdString()));

    // Its own inverse while the length stays.
    EXPECT_EQ(xOrEncrypt(hundred, kStamp), before);
}

TEST(XorEncrypt, BoundaryWhereKeyAndDataHaveEqualLength) {
    struct Case {
        int size;
        bool scrambled;
    } cases[] = {{0, false}, {18, false}, {19, true}, {20, true}, {99, true}};
    for (const Case& c : cases) {
        QByteArray data = counting(c.size);
        const QByteArray before = data;
        const QByteArray result = xOrEncrypt(data, kStamp);
        EXPECT_EQ(!result.isEmpty(), c.scrambled) << c.size;
        EXPECT_EQ(str(result), c.scrambled ? lumo::test::scramble(str(before), kStamp.toStdString())
                                           : std::string())
            << c.size;
    }
}

TEST(Gzip, RoundTripsSmallAndMultiChunkInputs) {
    for (int size : {1, 100, 4096, 100000, 1000000}) {
        const QByteArray data = counting(size);
        const QByteArray packed = gZlibCompress(data);
        ASSERT_GE(packed.size(), 18) << size;
        EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1f);  // gzip magic
        EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8b);
        EXPECT_EQ(lumo::test::gunzip(str(packed)), str(data)) << size;
        // Inflating past the first 4096-byte chunk goes on to the end.
        EXPECT_EQ(gZlibUnCompress(packed), data) << size;
        EXPECT_EQ(gZlibUnCompress(QByteArray::fromStdString(lumo::test::gzip(str(data)))), data);
    }
}

TEST(Gzip, EmptyAndInvalidInput) {
    EXPECT_TRUE(gZlibCompress(QByteArray()).isEmpty());
    EXPECT_TRUE(gZlibUnCompress(QByteArray()).isEmpty());
    EXPECT_TRUE(gZlibUnCompress(QByteArray("not a gzip stream")).isEmpty());
    // A zlib (not gzip) wrapper is refused.
    EXPECT_TRUE(gZlibUnCompress(QByteArray::fromHex("789c4b040000620062")).isEmpty());
}

TEST(Gzip, KeepsWhatInflatedBeforeATruncatedEnd) {
    const QByteArray data = counting(50000);
    const QByteArray packed = gZlibCompress(data);
    const QByteArray out = gZlibUnCompress(packed.left(packed.size() - 20));
    EXPECT_FALSE(out.isEmpty());
    EXPECT_TRUE(data.startsWith(out));
    EXPECT_LT(out.size(), data.size());
}

TEST(Gzip, StopsInflatingAtTheLimit) {
    const QByteArray zeros(10 * 1000 * 1000, '\0');  // packs to about 10 KB
    const QByteArray packed = gZlibCompress(zeros);
    EXPECT_LT(packed.size(), 20000);
    const QByteArray out = gZlibUnCompress(packed, 1 << 20);
    EXPECT_EQ(out.size(), 1 << 20);
}

TEST(Files, ReadsWholeBinaryFilesAndNothingForMissingOnes) {
    const std::string dir = lumo::test::makeTempDir("lumo-files");
    const QByteArray data = counting(70000);
    const std::string path = dir + "/数据.bin";
    std::ofstream(path, std::ios::binary).write(data.constData(), data.size());
    EXPECT_EQ(getTextFromFile(QString::fromStdString(path)), data);
    EXPECT_TRUE(getTextFromFile(QString::fromStdString(dir + "/missing")).isEmpty());
    EXPECT_TRUE(getTextFromFile(QString::fromStdString(dir)).isEmpty());  // a directory
    lumo::test::removeTree(dir);
}

TEST(Utf8, ConvertsBothWays) {
    const QString text = QStringLiteral("用户反馈 ok");
    EXPECT_EQ(qStringToBytes(text),
              QByteArray("\xe7\x94\xa8\xe6\x88\xb7\xe5\x8f\x8d\xe9\xa6\x88 ok"));
    EXPECT_EQ(bytesToQString(qStringToBytes(text)), text);
    EXPECT_TRUE(qStringToBytes(QString()).isEmpty());
    EXPECT_TRUE(bytesToQString(QByteArray()).isEmpty());
}

// Up to three interfaces after the first, 12 upper-case hex digits each, every one the address
// of an interface of this machine.
TEST(ImeGetMac, ConcatenatesHardwareAddressesOfThisMachine) {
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
    EXPECT_EQ(macs.size() % 12, 0u);
    EXPECT_LE(macs.size(), 36u);
    for (char c : macs)
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << c;
    for (size_t i = 0; i + 12 <= macs.size(); i += 12)
        EXPECT_TRUE(known.count(macs.substr(i, 12))) << macs.substr(i, 12);
}

// Field numbers are the endpoint's wire format, including the jump from 26 to 100.
TEST(Schema, FieldNumbersOnTheWire) {
    FeedbackRequest request;
    request.mutable_base()->set_time("t");
    request.mutable_base()->add_mimes()->set_contenttype("c");
    request.mutable_param()->set_extralogs("x");
    const std::string wire = request.SerializeAsString();
    // base (1, length-delimited): time is field 19 (tag 0x9a 0x01), mimes field 100
    // (tag 0xa2 0x06).
    EXPECT_EQ(static_cast<unsigned char>(wire[0]), 0x0a);
    EXPECT_NE(wire.find("\x9a\x01\x01t"), std::string::npos);
    EXPECT_NE(wire.find(std::string("\xa2\x06\x03\x0a\x01"
                                    "c",
                                    6)),
              std::string::npos);
    // param (2): extralogs is field 7.
    EXPECT_NE(wire.find("\x12\x03\x3a\x01x"), std::string::npos);

    const auto* d = CommonRequest::descriptor();
    EXPECT_EQ(d->FindFieldByName("imei")->number(), 7);
    EXPECT_EQ(d->FindFieldByName("callScene")->number(), 26);
    EXPECT_EQ(d->FindFieldByName("mimes")->number(), 100);
    EXPECT_EQ(d->field_count(), 27);
    EXPECT_EQ(Param::descriptor()->FindFieldByName("appendImages")->number(), 6);
    EXPECT_TRUE(Param::descriptor()->FindFieldByName("appendImages")->is_repeated());
    EXPECT_EQ(Param::descriptor()->FindFieldByName("voiceContent")->type(),
              google::protobuf::FieldDescriptor::TYPE_BYTES);
    EXPECT_EQ(CommonResponse::descriptor()->FindFieldByName("serverHosts")->number(), 5);
    EXPECT_EQ(CommonResponse::descriptor()->FindFieldByName("mimes")->number(), 100);
}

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
    ASSERT_TRUE(empty.ParseFromString(std::string()));
    EXPECT_EQ(empty.base().retcode(), "");
}
