#pragma once

#include <QMetaType>
#include <QString>

#include "lumo_config.h"

// Enumerations and paths shared by the status bar, its menu, the voice window and the dialogs.
namespace ORVANE {

// States exchanged between the status bar and its menu.
enum IME_SBST {
    IME_INPUT_WUBI = 0,
    IME_INPUT_PINYI = 1,
    IME_CHINA_INPUT = 2,
    IME_ENGISH_INPUT = 3,
    IME_QUAN_JAIO = 4,
    IME_BAN_JIAO = 5,
    IME_CHINA_TOKEN = 6,
    IME_ENGISH_TOKEN = 7,
    IME_QUAN_PIN_MOTHOD = 8,
    IME_SHUAN_PIN_METHOD = 9,
    IME_JIAN_METHOD = 10,
    IME_FAN_METHOD = 11,
    IME_STATUS_BAR_DISCVR = 12,
    IME_STATUS_BAR_SHOW = 13,
};

// Data carried by each entry of the status bar's menu.
enum MHD {
    MENU_HELP_DATA_HELP_CENTER = 0,
    MENU_HELP_DATA_FHANAGLE = 1,
    MENU_HELP_DATA_CECHANGE = 2,
    MENU_HELP_DATA_LANCHANGE = 3,
    MENU_HELP_DATA_STATUSBAR = 4,
    MENU_HELP_DATA_ATTRSETTTING = 5,
    MENU_HELP_DATA_SETTIP = 6,
    MENU_HELP_DATA_USRCALLBACK = 7,
    MENU_HELP_DATA_ABOUT = 8,
    MENU_HELP_DATA_SYMBOLS = 9,
    MENU_HELP_DATA_MAX = 1000,
};

// Kinds of version text shown by the about dialog.
enum ADV {
    INPUT_MOTHED_VERSION = 1,
    PINYIN_ENGINE_VERSION = 2,
    WUBI_ENGINE_VERSION = 4,
};

// Images of the default product skin; "%1" is the file name.
inline const QString icon_name = QStringLiteral(LUMO_SHARE_DIR "lumoime-skin/lumoime-default/%1");
// The panel's read-only configuration file.
inline const QString ime_config = QStringLiteral(LUMO_SHARE_DIR "config.ini");
// Where feedback reports are posted (deployment data, set when the program is configured).
inline const QString onlineUserCallbackURL = QStringLiteral(LUMO_FEEDBACK_URL);

inline QString iconPath(const QString& file) {
    return icon_name.arg(file);
}

// Style of the small image buttons (close, minimise) of the frameless windows: the image, and
// on hover and press a grey background with the hover image.
inline QString imageButtonStyle(const QString& image, const QString& hoverImage) {
    return QStringLiteral(
               "QPushButton{background-repeat: no-repeat;background-position:center;border:none;"
               "outline:none;background-image:url(%1);}"
               "QPushButton:hover{background-color: %2 ;background-image:url(%3);"
               "background-repeat: no-repeat;background-position:center;border:none;"
               "outline:none;color:%4;}"
               "QPushButton:pressed{background-color: %2;background-image:url(%3);"
               "background-repeat: no-repeat;background-position:center;border:none;"
               "outline:none;color:%4;}")
        .arg(iconPath(image), QStringLiteral("#C7CACF"), iconPath(hoverImage),
             QStringLiteral("#EFF3F5"));
}

}  // namespace ORVANE

Q_DECLARE_METATYPE(ORVANE::IME_SBST)
