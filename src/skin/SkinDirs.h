#pragma once

#include <QString>
#include <QStringList>

// The roots the skin menus search. Read afresh at every opening of a menu, since HOME and
// fcitx's data path may change while the panel runs.
//
// The environment variable LUMO_SKIN_DIRS, when set, stands in for the installed product,
// share and fcitx directories (the user's directory still follows HOME): its colon-separated
// fields are the product directory, the share directory and then any number of fcitx skin
// directories. Tests and the screenshot tool use it to run against skins of their own.
struct SkinDirs {
    QString product;    // the product's own skins ("LumoSkin")
    QString user;       // general skins of the user
    QString share;      // general skins shipped with the product
    QStringList fcitx;  // fcitx's skin directories, in fcitx's order

    static SkinDirs installed();
};
