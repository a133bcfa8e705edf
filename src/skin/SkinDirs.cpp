/*
 * Builds the roots the skin menus search. The user's directory always follows HOME. The product,
 * share and fcitx roots come from the colon-separated LUMO_SKIN_DIRS when it is set, and otherwise
 * from the install prefix and fcitx's XDG skin path.
 */
#include "SkinDirs.h"

#include <fcitx-config/xdg.h>

#include <QFile>

#include "lumo_config.h"

namespace {

QStringList fcitxSkinDirs() {
    QStringList dirs;
    size_t count = 0;
    // The returned array is released with FcitxXDGFreePath once copied; a null array adds no
    // directory.
    char** paths = FcitxXDGGetPathWithPrefix(&count, "skin");
    for (size_t i = 0; paths && i < count; ++i)
        dirs << QFile::decodeName(paths[i]);
    FcitxXDGFreePath(paths);
    return dirs;
}

}  // namespace

SkinDirs SkinDirs::installed() {
    SkinDirs dirs;
    // An unset HOME leaves the path at the file-system root, where nothing is found.
    dirs.user =
        QFile::decodeName(qgetenv("HOME")) + QStringLiteral("/.config/lumoime-revidada/skin/");
    if (qEnvironmentVariableIsSet("LUMO_SKIN_DIRS")) {
        QStringList fields = QFile::decodeName(qgetenv("LUMO_SKIN_DIRS")).split(QLatin1Char(':'));
        // value() gives an empty text for a missing field: "p" sets only product, and "p:s::f"
        // keeps just "f" among the fcitx directories.
        dirs.product = fields.value(0);
        dirs.share = fields.value(1);
        dirs.fcitx = fields.mid(2);
        dirs.fcitx.removeAll(QString());
        return dirs;
    }
    dirs.product = QStringLiteral(LUMO_SHARE_DIR "lumoime-skin");
    dirs.share = QStringLiteral(LUMO_SHARE_DIR "skin");
    dirs.fcitx = fcitxSkinDirs();
    return dirs;
}
