#pragma once

#include <QString>

#include "KimpanelProperty.h"

// Which fcitx serves the panel. Both speak kimpanel, each with its own property keys and string
// shapes; inside, the panel speaks fcitx 4's keys.
enum class FcitxKind { Fcitx4, Fcitx5 };

namespace FcitxDialect {

// The virtual keyboard's status, the same key from either fcitx.
inline constexpr char kVirtualKeyboardKey[] = "/Fcitx/vk";
// The file whose presence makes a directory an fcitx-style skin.
inline constexpr char kSkinFile[] = "fcitx_skin.conf";

// The bus name only fcitx5 owns ("org.fcitx.Fcitx-N" is owned by both: fcitx5's fcitx 4
// front end takes it too).
QString fcitx5Service();

// One property string of `peer` as the panel's record. fcitx 4's strings parse as ever. fcitx5
// does not escape ":" in labels, and always sends five fields, so the fields beyond five belong
// to the label; its keys are renamed to the panel's: "/Fcitx/punctuation" to "/Fcitx/punc",
// "/Fcitx/im/keyboard-<layout>" to "/Fcitx/im/fcitx-keyboard-<layout>".
KimpanelProperty parseProperty(const QString& wire, FcitxKind peer);

// The panel's key as `peer` names it: the way back for triggers.
QString peerKey(const QString& key, FcitxKind peer);

// Whether the input method property `prop` says that no client has the focus. fcitx 4 says
// "No input window" in its own translation, the session's language: looked up in fcitx's own
// catalogue (and in the panel's, which carries the zh_CN text word for word).
// fcitx5 sends the keyboard's generic icon with no short label
// ("/Fcitx/im:Not available:input-keyboard-symbolic::menu,label=", its label translated);
// keyboard layouts carry their layout as the short label, so they never match.
bool isNoClient(const KimpanelProperty& prop, FcitxKind peer);

// The property that names the current input method ("/Fcitx/im" from either fcitx). Only it
// tells which input method is current; the others are states of that input method.
bool isInputMethod(const KimpanelProperty& prop);

// The input method property of this product's own input method.
bool isOwnInputMethod(const KimpanelProperty& prop);

// fcitx's toggles (width, punctuation, conversion) name their state in the icon, in every
// language and from either fcitx: "<icon>-active" when on, "<icon>-inactive" when off.
// 1 on, 0 off, -1 neither.
int toggleState(const KimpanelProperty& prop);

// Whether the toggle `prop` (full width, Chinese punctuation, traditional output) is on: from
// its icon; only an icon without either suffix leaves it to the label, where fcitx 4's Chinese
// words for the off state ("半角字符", "英文标点", "简体中文", "切换为繁体中文") mean off and any
// other label on.
bool toggleOn(const KimpanelProperty& prop);

}  // namespace FcitxDialect
