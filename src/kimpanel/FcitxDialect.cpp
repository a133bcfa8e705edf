#include "FcitxDialect.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>

#include <libintl.h>

#include "KimpanelParsers.h"

namespace {

const char kFcitx5Service[] = "org.fcitx.Fcitx5";
const char kFcitx5Punc[] = "/Fcitx/punctuation";
const char kPanelPunc[] = "/Fcitx/punc";
const char kFcitx5Keyboard[] = "/Fcitx/im/keyboard-";
const char kPanelKeyboard[] = "/Fcitx/im/fcitx-keyboard-";
const char kImKey[] = "/Fcitx/im";
const char kOwnIcon[] = "fcitx-lumoime";
const char kNoClientIcon[] = "input-keyboard-symbolic";
const char kNoShortLabel[] = "menu,label=";
constexpr int kFcitx5Fields = 5;

// `key` with its leading `from` replaced by `to` (the whole key when `whole`).
QString renamed(const QString& key, const char* from, const char* to, bool whole) {
    const QLatin1String f(from);
    if (whole ? key == f : key.startsWith(f))
        return QLatin1String(to) + key.mid(f.size());
    return key;
}

}  // namespace

namespace FcitxDialect {

QString fcitx5Service() {
    return QLatin1String(kFcitx5Service);
}

KimpanelProperty parseProperty(const QString& wire, FcitxKind peer) {
    if (peer == FcitxKind::Fcitx4)
        return String2Property(wire);
    const QStringList fields = wire.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (fields.size() < kFcitx5Fields)
        return String2Property(wire);
    const int n = fields.size();
    KimpanelProperty prop;
    prop.key = fields[0];
    prop.label = fields.mid(1, n - 4).join(QLatin1Char(':'));
    prop.icon = fields[n - 3];
    prop.tip = fields[n - 2];
    prop.menu = fields[n - 1];
    prop.key = renamed(prop.key, kFcitx5Punc, kPanelPunc, true);
    prop.key = renamed(prop.key, kFcitx5Keyboard, kPanelKeyboard, false);
    return prop;
}

QString peerKey(const QString& key, FcitxKind peer) {
    if (peer == FcitxKind::Fcitx4)
        return key;
    return renamed(renamed(key, kPanelPunc, kFcitx5Punc, true), kPanelKeyboard, kFcitx5Keyboard,
                   false);
}

bool isNoClient(const KimpanelProperty& prop, FcitxKind peer) {
    // Checked whichever fcitx serves: fcitx5 never sends this label. fcitx 4 sends it in its own
    // language, which is the session's: its own catalogue knows every translation of it (the
    // panel's knows zh_CN only), and the panel's translation stays for a fcitx without one.
    static const bool utf8 = bind_textdomain_codeset("fcitx", "UTF-8") != nullptr;
    if ((utf8 && prop.label == QString::fromUtf8(dgettext("fcitx", "No input window"))) ||
        prop.label == QCoreApplication::translate("FcitxDialect", "No input window"))
        return true;
    return peer == FcitxKind::Fcitx5 && prop.key == QLatin1String(kImKey) &&
           prop.icon == QLatin1String(kNoClientIcon) && prop.menu == QLatin1String(kNoShortLabel);
}

bool isInputMethod(const KimpanelProperty& prop) {
    return prop.key == QLatin1String(kImKey);
}

bool isOwnInputMethod(const KimpanelProperty& prop) {
    return isInputMethod(prop) && prop.icon == QLatin1String(kOwnIcon);
}

int toggleState(const KimpanelProperty& prop) {
    if (prop.icon.endsWith(QLatin1String("-inactive")))
        return 0;
    if (prop.icon.endsWith(QLatin1String("-active")))
        return 1;
    return -1;
}

bool toggleOn(const KimpanelProperty& prop) {
    const int state = toggleState(prop);
    if (state >= 0)
        return state == 1;
    // The labels that mean "off", by the panel's key; fcitx 4's conversion add-on names the
    // action it offers, so "切换为繁体中文" is shown while the output is still simplified.
    static const QHash<QString, QStringList> offLabels{
        {QStringLiteral("/Fcitx/fullwidth"), {QStringLiteral("半角字符")}},
        {QString::fromLatin1(kPanelPunc), {QStringLiteral("英文标点")}},
        {QStringLiteral("/Fcitx/chttrans"),
         {QStringLiteral("简体中文"), QStringLiteral("切换为繁体中文")}},
    };
    return !offLabels.value(prop.key).contains(prop.label);
}

}  // namespace FcitxDialect
